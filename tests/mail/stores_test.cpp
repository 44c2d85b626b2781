// Whole stores of mail programs read as one mailbox (an Outlook Express
// store, a Thunderbird profile, Apple Mail's messages, an Outlook data
// file), each message with the name of the folder it lies in, and the files
// those programs write read as they write them.

#include "mail/dbxfolders.hpp"
#include "mail/foldersource.hpp"
#include "mail/mboxsource.hpp"
#include "mail/messagereader.hpp"
#include "mail/source.hpp"
#include "support/dbxwriter.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pellacot::mail {
namespace {

using testing::TempFolder;

struct Got {
    std::string folder;
    std::string text;
    bool recovered = false;
    bool damaged = false;
    // The addresses, for a message its source read itself.
    std::vector<std::string> addresses;
};

struct Read {
    ContainerKind kind = ContainerKind::unknown;
    std::vector<Got> messages;
    std::vector<std::string> failures;
    std::int64_t skipped = 0;
};

Read readpath(const std::string& path, const SourceOptions& options = {}) {
    Read r;
    OpenedSource opened = opensource(path, options);
    EXPECT_TRUE(opened.ok()) << opened.error;
    r.kind = opened.kind;
    if (!opened.ok()) return r;
    for (int guard = 0; guard < 10000; ++guard) {
        const Pulled p = opened.source->next();
        if (p.kind == Pulled::Kind::end) break;
        if (p.kind == Pulled::Kind::failure) {
            r.failures.push_back(p.error);
            continue;
        }
        Got g{std::string(p.folder), std::string(p.text), p.recovered, p.damaged, {}};
        if (p.parsed != nullptr)
            for (const FoundAddress& a : p.parsed->addresses) g.addresses.push_back(a.address);
        r.messages.push_back(std::move(g));
    }
    EXPECT_EQ(opened.source->consumed(), opened.source->total());
    if (auto* folder = dynamic_cast<FolderSource*>(opened.source.get())) r.skipped = folder->skippedfiles();
    return r;
}

std::string message(const std::string& who) { return "From: " + who + "@example.com\nSubject: hi\n\nbody\n"; }

std::vector<std::pair<std::string, std::string>> folderandtext(const Read& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Got& g : r.messages) out.emplace_back(g.folder, g.text);
    return out;
}

// Outlook Express keeps a store as one folder: Folders.dbx names the mail
// folders and says which file holds each; the program's own files there
// hold no mail and are passed over without a word.
TEST(OutlookExpressStore, EveryMailFolderNamedAsTheFolderListNamesIt) {
    TempFolder store;
    // Windows names the files as the folders were first named, in the
    // language of the installation; the list has the names shown now.
    store.write("Posteingang.dbx", testing::makedbx({{message("inbox")}}).bytes);
    store.write("Gesendete Objekte.dbx", testing::makedbx({{message("sent")}}).bytes);
    store.write("Debian.dbx", testing::makedbx({{message("list")}}).bytes);
    store.write("Orphan.dbx", testing::makedbx({{message("orphan")}}).bytes);
    store.write("Folders.dbx", testing::makefolderlist({{1, 0xFFFFFFFF, "Outlook Express", ""},
                                                        {2, 1, "Lokale Ordner", ""},
                                                        {3, 2, "Posteingang", "Posteingang.dbx"},
                                                        {4, 2, "Gesendete Objekte", "gesendete objekte.dbx"},
                                                        {5, 3, "Debian", "Debian.dbx"}})
                                   .bytes);
    store.write("Offline.dbx", testing::makedbx({{message("offline")}}).bytes);
    store.write("Pop3uidl.dbx", testing::makedbx({{message("pop3")}}).bytes);
    store.write("Cleanup.log", "compacted\n");
    const Read r = readpath(store.path());
    EXPECT_EQ(r.kind, ContainerKind::oestore);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.skipped, 0);
    // In file name order; a file the list does not name keeps its own name.
    EXPECT_EQ(folderandtext(r), (std::vector<std::pair<std::string, std::string>>{
                                    {"Lokale Ordner/Posteingang/Debian", message("list")},
                                    {"Lokale Ordner/Gesendete Objekte", message("sent")},
                                    {"Orphan", message("orphan")},
                                    {"Lokale Ordner/Posteingang", message("inbox")}}));
}

// A '/' in a folder's own name is no step of its path (a people-mode Sent
// folder is told by the path's last step): it shows as the division slash.
TEST(OutlookExpressStore, ASlashInAFolderNameIsNoStepOfThePath) {
    const auto paths = dbxfolderpaths({{1, 0xFFFFFFFF, "Outlook Express", ""},
                                       {2, 1, "Local/Folders", ""},
                                       {3, 2, "Sent", "Sent.dbx"},
                                       {4, 2, "2019/Sent", "Old.dbx"}});
    EXPECT_EQ(paths, (std::map<std::string, std::string>{{"sent.dbx", "Local\u2215Folders/Sent"},
                                                         {"old.dbx", "Local\u2215Folders/2019\u2215Sent"}}));
}

// A folder list that cannot be read loses no mail: the folders are named by
// their files, and why is told once.
TEST(OutlookExpressStore, AnUnreadableFolderListNamesTheFoldersByTheirFiles) {
    TempFolder store;
    store.write("Inbox.dbx", testing::makedbx({{message("inbox")}}).bytes);
    store.write("Folders.dbx", "not a folder list at all, too short");
    const Read r = readpath(store.path());
    EXPECT_EQ(r.kind, ContainerKind::oestore);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("Folders.dbx"), std::string::npos) << r.failures[0];
    EXPECT_EQ(folderandtext(r),
              (std::vector<std::pair<std::string, std::string>>{{"Inbox", message("inbox")}}));
}

// A Thunderbird profile: mbox files with their .msf indexes, subfolders in
// .sbd folders, and many files of the program's own that hold no mail.
TEST(ThunderbirdProfile, EveryMboxWithItsFolderNameAndNothingElse) {
    TempFolder profile;
    const std::string mail = "Mail/pop.example.com";
    std::filesystem::create_directories(profile / (mail + "/Inbox.sbd/Lists.sbd"));
    std::filesystem::create_directories(profile / "ImapMail/imap.example.com");
    auto mbox = [](const std::string& who, const std::string& status) {
        return "From - Mon Jan  1 00:00:00 2024\nX-Mozilla-Status: " + status + "\n" + message(who) + "\n";
    };
    profile.write(mail + "/Inbox", mbox("inbox", "0001") + mbox("deleted", "0009"));
    profile.write(mail + "/Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    profile.write(mail + "/Inbox.sbd/Lists", mbox("lists", "0000"));
    profile.write(mail + "/Inbox.sbd/Lists.sbd/Debian", mbox("debian", "0000"));
    profile.write(mail + "/Sent", mbox("sent", "0000"));
    profile.write(mail + "/msgFilterRules.dat", "version=\"9\"\nname=\"To: x@example.com\"\n");
    profile.write(mail + "/popstate.dat", "# POP3 State File\n");
    profile.write(mail + "/folderTree.json", "{\"a@example.com\": 1}\n");
    profile.write(mail + "/filterlog.html", "<p>moved from a@example.com</p>\n");
    std::filesystem::create_directories(profile / (mail + "/Inbox.mozmsgs"));
    profile.write(mail + "/Inbox.mozmsgs/1.wdseml", message("inbox"));
    profile.write("ImapMail/imap.example.com/INBOX", mbox("imap", "0000"));
    // A message saved into the profile by hand is mail all the same.
    profile.write(mail + "/Inbox.sbd/saved.eml", "X-Mozilla-Status: 0000\n" + message("saved"));
    profile.write("ImapMail/imap.example.com/INBOX.msf", "");
    profile.write("prefs.js", "user_pref(\"mail.identity.id1.useremail\", \"me@example.com\");\n");
    profile.write("global-messages-db.sqlite", "SQLite format 3");
    const Read r = readpath(profile.path());
    EXPECT_EQ(r.kind, ContainerKind::profile);
    EXPECT_TRUE(r.failures.empty());
    std::vector<std::pair<std::string, std::string>> got;
    std::set<std::string> recovered;
    for (const Got& g : r.messages) {
        got.emplace_back(g.folder, g.text.substr(0, g.text.find('\n', g.text.find("From: "))));
        if (g.recovered) recovered.insert(g.folder);
    }
    const auto line = [](const std::string& who) {
        return "X-Mozilla-Status: " +
               std::string(who == "deleted" ? "0009"
                           : who == "inbox" ? "0001"
                                            : "0000") +
               "\nFrom: " + who + "@example.com";
    };
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, std::string>>{{"INBOX", line("imap")},
                                                                {"Inbox", line("inbox")},
                                                                {"Inbox", line("deleted")},
                                                                {"Sent", line("sent")},
                                                                {"Inbox/Lists", line("lists")},
                                                                {"Inbox", line("saved")},
                                                                {"Inbox/Lists/Debian", line("debian")}}));
    // The message marked deleted counts, as one the folder still holds.
    EXPECT_EQ(recovered, (std::set<std::string>{"Inbox"}));
}

// Detection: what makes a folder a profile, and what does not.
TEST(ThunderbirdProfile, DetectedByIndexesOrSbdFoldersOnly) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        ContainerKind kind;
    } cases[] = {
        {"index beside an mbox",
         {{"Inbox", "From a\nFrom: a@example.com\n\n"}, {"Inbox.msf", ""}},
         ContainerKind::profile},
        {"subfolder folder",
         {{"Local Folders/Trash.sbd/Old", "From a\nFrom: a@example.com\n\n"}},
         ContainerKind::profile},
        {"index without its mbox",
         {{"a.eml", "From: a@example.com\n\n"}, {"Inbox.msf", ""}},
         ContainerKind::emlfolder},
        {"plain mbox files", {{"Inbox", "From a\nFrom: a@example.com\n\n"}}, ContainerKind::emlfolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const auto& [name, bytes] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
            folder.write(name, bytes);
        }
        EXPECT_EQ(detectcontainer(folder.path()).kind, c.kind);
    }
}

// Apple Mail: each message an .emlx file (its length, the message, the
// flags in a property list), mailboxes as Name.mbox folders with their
// messages some folders further down.
TEST(AppleMail, MailboxFoldersNameTheMessagesAndThePropertyListIsNoText) {
    TempFolder mail;
    const std::string plist =
        "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>flags</key>\n<integer>%</integer>\n"
        "</dict>\n</plist>\n";
    auto emlx = [&](const std::string& who, int flags) {
        const std::string text = message(who);
        std::string tail = plist;
        tail.replace(tail.find('%'), 1, std::to_string(flags));
        return std::to_string(text.size()) + "      \n" + text + tail;
    };
    const std::string messages = "V10/ACCOUNT/INBOX.mbox/STORE/Data/Messages/";
    std::filesystem::create_directories(mail / messages);
    std::filesystem::create_directories(mail / "V10/ACCOUNT/INBOX.mbox/Work.mbox/Data/Messages");
    mail.write(messages + "1.emlx", emlx("one", 0));
    mail.write(messages + "2.emlx", emlx("deleted", 2));
    mail.write("V10/ACCOUNT/INBOX.mbox/Work.mbox/Data/Messages/3.partial.emlx", emlx("work", 0));
    mail.write("V10/ACCOUNT/INBOX.mbox/Info.plist", "<plist></plist>\n");
    const Read r = readpath(mail / "V10/ACCOUNT");
    // A mailbox's own messages, then the mailboxes inside it.
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[0].folder, "INBOX");
    EXPECT_EQ(r.messages[0].text, message("one"));
    EXPECT_FALSE(r.messages[0].recovered);
    EXPECT_EQ(r.messages[1].folder, "INBOX");
    EXPECT_EQ(r.messages[1].text, message("deleted"));
    EXPECT_TRUE(r.messages[1].recovered);
    EXPECT_EQ(r.messages[2].folder, "INBOX/Work");
    EXPECT_EQ(r.messages[2].text, message("work"));
}

// The length line decides where the message ends; a file that ends before
// it is read as far as it goes and counted as damaged.
TEST(AppleMail, TheLengthLineDelimitsTheMessage) {
    const std::string text = "From: a@example.com\r\nTo: b@example.com\r\n\r\nbody\r\n";
    const struct {
        const char* name;
        std::string file;
        std::string text;
        bool damaged;
    } cases[] = {
        {"exact", std::to_string(text.size()) + "\n" + text + "<?xml?><plist/>", text, false},
        {"padded length", std::to_string(text.size()) + "   \r\n" + text + "<plist/>", text, false},
        {"cut short", std::to_string(text.size() + 100) + "\n" + text, text, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectbytes(c.file), ContainerKind::emlx);
        MboxSource source(std::make_unique<MemoryBytes>(c.file), {}, MboxSource::Layout::emlx);
        const Pulled p = source.next();
        ASSERT_EQ(p.kind, Pulled::Kind::message) << p.error;
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.damaged, c.damaged);
        EXPECT_EQ(source.next().kind, Pulled::Kind::end);
    }
}

// An mbox written with CR LF or CR-only line ends reads like one with LF:
// the same messages, the same addresses.
TEST(MboxLineEnds, CrAndCrLfFilesReadLikeLfOnes) {
    const std::string lf =
        "From a Mon Jan  1 00:00:00 2024\nFrom: One <one@example.com>\nTo: two@example.com\n\nbody\n>From "
        "here\n\n"
        "From b Mon Jan  1 00:00:00 2024\nFrom: three@example.com\n\nbody\n";
    auto withends = [&](const std::string& end) {
        std::string out;
        for (const char c : lf) out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    auto addresses = [](const std::string& bytes) {
        MboxSource source(std::make_unique<MemoryBytes>(bytes), {}, MboxSource::Layout::mbox);
        MessageReader reader;
        MessageAddresses found;
        std::vector<std::vector<std::string>> out;
        for (Pulled p = source.next(); p.kind == Pulled::Kind::message; p = source.next()) {
            reader.read(p.text, found);
            out.emplace_back();
            for (const FoundAddress& a : found.addresses) out.back().push_back(a.name + " " + a.address);
        }
        return out;
    };
    const auto expected = addresses(lf);
    ASSERT_EQ(expected.size(), 2u);
    for (const char* end : {"\r\n", "\r"}) {
        SCOPED_TRACE(end[1] == '\0' ? "CR" : "CR LF");
        EXPECT_EQ(detectbytes(withends(end)), ContainerKind::mbox);
        EXPECT_EQ(addresses(withends(end)), expected);
    }
}

// An Outlook data file in contacts mode: every item with the folder path
// Outlook shows, in the language of the Outlook that wrote the file; an item
// recovered from the file's free space knows none.
TEST(OutlookArchive, ItemsComeWithTheirFolderPaths) {
    const struct {
        const char* file;
        std::set<std::string> folders;
    } cases[] = {
        {"testPST.pst", {"Début du fichier de données Outlook"}},
        {"testPST_variousBodyTypes.pst", {"Top of Outlook data file/Inbox/tmp"}},
        {"dist-list.pst",
         {"Top of Personal Folders/Calendar", "Top of Personal Folders/Contacts", "Freebusy Data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Read r = readpath(std::string(PELLACOT_ARCHIVES) + "/" + c.file);
        EXPECT_EQ(r.kind, ContainerKind::pst);
        std::set<std::string> folders;
        for (const Got& g : r.messages) {
            if (g.recovered)
                EXPECT_EQ(g.folder, "");
            else
                folders.insert(g.folder);
        }
        EXPECT_EQ(folders, c.folders);
    }
}

}  // namespace
}  // namespace pellacot::mail
