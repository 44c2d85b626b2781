// The readers on real archives written by Outlook and Outlook Express,
// measured against what other tools read in the same files
// (tests/data/archives/reference, made by scripts/archive_reference.py).

#include "mail/addressrule.hpp"
#include "mail/messagereader.hpp"
#include "mail/msgsource.hpp"
#include "mail/pstsource.hpp"
#include "mail/source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pellacot::mail {
namespace {

// Root folder of the test archives, from the `PELLACOT_ARCHIVES` macro. Every path below is
// relative to it.
const std::string archives = PELLACOT_ARCHIVES;

// address -> the names given with it (none for an address only ever given
// bare).
using Reading = std::map<std::string, std::set<std::string>>;

// The reference of "emlx/1.emlx" is reference/emlx_1.emlx.tsv.
Reading readreference(std::string file) {
    Reading reading;
    // Slashes become underscores, so a file in a subfolder maps to one flat reference name.
    std::replace(file.begin(), file.end(), '/', '_');
    std::ifstream in(archives + "/reference/" + file + ".tsv");
    // A missing file fails here but still returns an empty reading, and the test's count check
    // then fails as well.
    EXPECT_TRUE(in) << file;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string address, name;
        // The address is the first tab-separated field and the name the second. A line with no
        // second field leaves `name` empty.
        std::getline(fields, address, '\t');
        std::getline(fields, name, '\t');
        // `operator[]` records the address even with no name, so a bare address still counts.
        // Repeated lines merge into one name set.
        auto& names = reading[address];
        if (!name.empty()) names.insert(name);
    }
    return reading;
}

// Builds our reading the way `readreference` builds the reference, so the two compare directly.
// Addresses that fail `isvalidaddress` are skipped, so they count neither as found nor as extra.
void add(Reading& reading, const MessageAddresses& found) {
    for (const FoundAddress& a : found.addresses) {
        if (!isvalidaddress(a.address)) continue;
        auto& names = reading[a.address];
        if (!a.name.empty()) names.insert(a.name);
    }
}

// Chooses the reader by extension: ".msg" goes to `MsgSource`, and any other file to `PstSource`
// with empty options. `why` receives the reason when opening fails.
std::unique_ptr<ArchiveSource> openarchive(const std::string& file, std::string& why) {
    const std::string path = archives + "/" + file;
    if (file.ends_with(".msg")) return MsgSource::open(path, why);
    return PstSource::open(path, {}, why);
}

// Reads through the archive reader alone. A pull that is not an item is reported and ends the
// loop, so the reading holds only the items before it.
Reading readarchive(const std::string& file) {
    Reading reading;
    std::string why;
    const auto source = openarchive(file, why);
    EXPECT_TRUE(source) << why;
    if (!source) return reading;
    // Pulls until `end`. `item` is dereferenced only after the kind check below.
    for (PulledItem p = source->next(); p.kind != PulledItem::Kind::end; p = source->next()) {
        EXPECT_EQ(p.kind, PulledItem::Kind::item) << p.error;
        if (p.kind != PulledItem::Kind::item) break;
        add(reading, p.item->addresses);
    }
    return reading;
}

// A mailbox read as contacts mode reads it, detected by its content: each
// message, the deleted ones too, through the message reader unless its
// source read its addresses itself.
Reading readmessages(const std::string& file) {
    Reading reading;
    OpenedSource opened = opensource(archives + "/" + file);
    EXPECT_TRUE(opened.ok()) << opened.error;
    if (!opened.ok()) return reading;
    MessageReader reader;
    MessageAddresses found;
    for (Pulled p = opened.source->next(); p.kind != Pulled::Kind::end; p = opened.source->next()) {
        EXPECT_EQ(p.kind, Pulled::Kind::message) << p.error;
        if (p.kind != Pulled::Kind::message) break;
        // A source that parsed the addresses itself hands them over in `parsed`. Only the other
        // messages go through the shared `MessageReader`.
        if (p.parsed != nullptr) {
            add(reading, *p.parsed);
            continue;
        }
        reader.read(p.text, found);
        add(reading, found);
    }
    return reading;
}

// Three fractions from 0 to 1, plus one text listing every difference, for the failure messages.
struct Score {
    double recall = 0, precision = 0, names = 0;
    std::string misses;
};

// Recall is the share of reference addresses we found, precision the share of our addresses in the
// reference, and names the share of reference names we also gave. For reference {a:{A}, b:{}} and
// ours {a:{A,X}, c:{}}, that is 1/2, 1/2 and 1/1: an extra name is not counted against us. An
// empty side scores 1.
Score score(const Reading& reference, const Reading& ours) {
    Score s;
    std::size_t found = 0, right = 0, named = 0, ourstrue = 0;
    for (const auto& [address, names] : reference) {
        const auto it = ours.find(address);
        if (it == ours.end()) {
            s.misses += " missed " + address + ";";
        } else {
            ++found;
        }
        for (const std::string& name : names) {
            ++named;
            // A name whose address was missed counts as a missed name too.
            if (it != ours.end() && it->second.count(name)) {
                ++right;
            } else {
                s.misses += " name of " + address + " not \"" + name + "\";";
            }
        }
    }
    for (const auto& [address, names] : ours) {
        if (reference.count(address)) {
            ++ourstrue;
        } else {
            s.misses += " extra " + address + ";";
        }
    }
    // Doubles, so that integer division does not round 9/10 down to 0.
    s.recall = reference.empty() ? 1 : double(found) / double(reference.size());
    s.precision = ours.empty() ? 1 : double(ourstrue) / double(ours.size());
    s.names = named == 0 ? 1 : double(right) / double(named);
    return s;
}

// `outlook` files are read both ways; `messages` files only through the mail-source interface.
enum class Reader { outlook, messages };

struct ArchiveCase {
    const char* file;
    Reader reader;
    std::size_t addresses;  // in the reference: a guard against an empty or lost reference file
};

// Makes gtest print just the file name for a failing parameter.
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.file; }

class RealArchives : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(RealArchives, FindWhatTheOtherToolsFind) {
    const ArchiveCase& c = GetParam();
    const Reading reference = readreference(c.file);
    // The reference must hold exactly the listed number of addresses, so an empty or swapped
    // reference file cannot pass on ratios alone.
    ASSERT_EQ(reference.size(), c.addresses);
    // An Outlook archive is read by its own reader and as contacts mode
    // opens it (by its content, through the mail-source interface): both
    // must find the same.
    std::vector<std::pair<const char*, Reading>> readings{{"contacts mode", readmessages(c.file)}};
    if (c.reader == Reader::outlook) readings.push_back({"archive reader", readarchive(c.file)});
    for (const auto& [how, ours] : readings) {
        SCOPED_TRACE(how);
        const Score s = score(reference, ours);
        EXPECT_GE(s.recall, 0.98) << s.misses;
        EXPECT_GE(s.precision, 0.95) << s.misses;
        EXPECT_GE(s.names, 0.95) << s.misses;
        // `how` is compared by pointer with the first entry's label, which is enough here since
        // both point at the same literal. The contacts-mode reading records plain property names
        // and the archive reader's are prefixed "archive_".
        RecordProperty(std::string(how == readings[0].first ? "" : "archive_") + "recall",
                       std::to_string(s.recall));
        RecordProperty(std::string(how == readings[0].first ? "" : "archive_") + "precision",
                       std::to_string(s.precision));
        RecordProperty(std::string(how == readings[0].first ? "" : "archive_") + "names",
                       std::to_string(s.names));
    }
}

// Each case gives the file, which readings to take and how many addresses its reference holds.
INSTANTIATE_TEST_SUITE_P(Files, RealArchives,
                         ::testing::Values(ArchiveCase{"testPST.pst", Reader::outlook, 10},
                                           ArchiveCase{"testPST_variousBodyTypes.pst", Reader::outlook, 1},
                                           ArchiveCase{"dist-list.pst", Reader::outlook, 3},
                                           ArchiveCase{"passworded.pst", Reader::outlook, 3},
                                           ArchiveCase{"200-recipients.pst", Reader::outlook, 200},
                                           ArchiveCase{"testMSG.msg", Reader::outlook, 2},
                                           ArchiveCase{"testMSG_chinese.msg", Reader::outlook, 1},
                                           ArchiveCase{"testMSG_forwarded.msg", Reader::outlook, 1},
                                           ArchiveCase{"testMSG_att_doc.msg", Reader::outlook, 1},
                                           ArchiveCase{"qwerty_2-with_custom_properties.msg", Reader::outlook,
                                                       2},
                                           ArchiveCase{"test_Blammo.msg", Reader::outlook, 1},
                                           ArchiveCase{"test.dbx", Reader::messages, 3},
                                           ArchiveCase{"emlx/testEMLX.emlx", Reader::messages, 2},
                                           ArchiveCase{"emlx/114862.emlx", Reader::messages, 1},
                                           ArchiveCase{"emlx/11507.emlx", Reader::messages, 1},
                                           ArchiveCase{"emlx/136153.partial.emlx", Reader::messages, 2},
                                           ArchiveCase{"emlx/207046.partial.emlx", Reader::messages, 2},
                                           ArchiveCase{"emlx/229417.partial.emlx", Reader::messages, 2},
                                           ArchiveCase{"emlx/465622.partial.emlx", Reader::messages, 4}),
                         [](const auto& info) {
                             // Test names allow only letters, digits and '_', so every other byte
                             // becomes '_': "emlx/114862.emlx" becomes "emlx_114862_emlx".
                             std::string name;
                             for (const char c : std::string(info.param.file))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Apple Mail's Messages folder, picked as a whole: every message of its
// .emlx and .partial.emlx files, as each file's reading finds them.
TEST(RealAppleMail, AMessagesFolderReadsAsItsFilesDo) {
    // The expected reading is the union of the per-file references, with names merged for an
    // address that appears in several files.
    Reading reference;
    for (const char* file : {"testEMLX.emlx", "114862.emlx", "11507.emlx", "136153.partial.emlx",
                             "207046.partial.emlx", "229417.partial.emlx", "465622.partial.emlx"})
        for (const auto& [address, names] : readreference(std::string("emlx/") + file))
            reference[address].insert(names.begin(), names.end());
    // The folder path itself is opened, and the scores must be exact, not just above the
    // thresholds.
    const Score s = score(reference, readmessages("emlx"));
    EXPECT_EQ(s.recall, 1.0) << s.misses;
    EXPECT_EQ(s.precision, 1.0) << s.misses;
    EXPECT_EQ(s.names, 1.0) << s.misses;
}

// test.dbx holds one message and, in its free space, one deleted message
// that undbx --recover finds: a chain the program moved as a whole, so that
// every block names an offset other than its own.
TEST(RealDbx, ReadsTheMessageOfTheFolder) {
    // Both the live and the recovered message must give their addresses.
    const Reading ours = readmessages("test.dbx");
    EXPECT_EQ(ours.count("off_1@webstation.com"), 1u);
    EXPECT_EQ(ours.count("tassilo.parseval@post.rwth-aachen.de"), 1u);
}

// The folder's name, as the file keeps it, goes with each of its messages,
// the recovered one too.
TEST(RealDbx, EveryMessageComesWithTheFolderName) {
    // Pulls while messages come, recording each folder name and recovered flag in order.
    OpenedSource opened = opensource(archives + "/test.dbx");
    ASSERT_TRUE(opened.ok()) << opened.error;
    std::vector<std::pair<std::string, bool>> got;
    for (Pulled p = opened.source->next(); p.kind == Pulled::Kind::message; p = opened.source->next())
        got.emplace_back(std::string(p.folder), p.recovered);
    // Exactly two messages, the live one first and then the recovered one, both under the folder
    // "test".
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"test", false}, {"test", true}}));
}

// Collects every item. A failure is reported but the reading goes on to `end`, unlike
// `readarchive`.
std::vector<ArchiveItem> readitems(ArchiveSource& source) {
    std::vector<ArchiveItem> items;
    for (PulledItem p = source.next(); p.kind != PulledItem::Kind::end; p = source.next()) {
        EXPECT_EQ(p.kind, PulledItem::Kind::item) << p.error;
        if (p.kind == PulledItem::Kind::item) items.push_back(*p.item);
    }
    return items;
}

// Gives an empty list when the file cannot be opened, after reporting why.
std::vector<ArchiveItem> readpst(const std::string& file) {
    std::string why;
    const auto source = PstSource::open(archives + "/" + file, {}, why);
    EXPECT_TRUE(source) << why;
    return source ? readitems(*source) : std::vector<ArchiveItem>{};
}

// An unresolvable sender is dropped from the item's addresses and counted, both on the item and on
// the source. The file itself is not counted as damaged.
TEST(PstSource, LeavesOutAndCountsAnExchangeSenderWithNoSmtpAddress) {
    std::string why;
    const auto source = PstSource::open(archives + "/testPST.pst", {}, why);
    ASSERT_TRUE(source) << why;
    const std::vector<ArchiveItem> items = readitems(*source);
    // The sent message "FW: First email": its sender is known only by an
    // Exchange name, and the message kept no transport headers.
    const auto sent = std::find_if(items.begin(), items.end(), [](const ArchiveItem& i) {
        return i.headers.empty() && !i.addresses.addresses.empty() &&
               i.addresses.addresses[0].address == "lfcnassif@gmail.com";
    });
    ASSERT_NE(sent, items.end());
    EXPECT_EQ(sent->unresolved, 1);
    ASSERT_EQ(sent->addresses.addresses.size(), 1u);
    // Only the To recipient remains, so the dropped address was the sender.
    EXPECT_EQ(sent->addresses.addresses[0].field, Field::to);
    EXPECT_EQ(source->unresolved(), 1);
    EXPECT_EQ(source->damaged(), 0);
}

struct FolderCase {
    const char* file;
    // Expected full folder path, joined with '/'.
    const char* folder;  // of the first item with addresses
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.file; }

class PstFolders : public ::testing::TestWithParam<FolderCase> {};

// Only the first item with addresses is checked, and it must be a live item, not a recovered one.
TEST_P(PstFolders, NameTheFolderOfEachItemAsOutlookShowsIt) {
    const std::vector<ArchiveItem> items = readpst(GetParam().file);
    const auto first = std::find_if(items.begin(), items.end(),
                                    [](const ArchiveItem& i) { return !i.addresses.addresses.empty(); });
    ASSERT_NE(first, items.end());
    EXPECT_EQ(first->folder, GetParam().folder);
    EXPECT_FALSE(first->recovered);
}

// Non-ASCII folder names are spelt as UTF-8 byte escapes. The literals are split so that a hex
// escape does not run on into a following letter that is also a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Files, PstFolders,
    ::testing::Values(FolderCase{"testPST.pst",
                                 "D\xc3\xa9"
                                 "but du fichier de donn\xc3\xa9"
                                 "es Outlook"},
                      FolderCase{"testPST_variousBodyTypes.pst", "Top of Outlook data file/Inbox/tmp"},
                      FolderCase{"dist-list.pst", "Top of Personal Folders/Contacts"},
                      FolderCase{
                          "200-recipients.pst",
                          "Outlook \xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf \xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4"
                          "\xe3\x83\xab\xe3\x81\xae\xe3\x83\x88\xe3\x83\x83\xe3\x83\x97"}));

// A contact's address appears once among the contacts, and again as a member of the distribution
// list alongside the list's own members.
TEST(PstSource, ReadsTheMembersOfADistributionListAndTheContact) {
    // passworded.pst holds the same contact behind a password, which only
    // Outlook checks.
    for (const char* file : {"dist-list.pst", "passworded.pst"}) {
        const std::vector<ArchiveItem> items = readpst(file);
        std::vector<std::string> contacts, members;
        for (const ArchiveItem& i : items)
            for (const FoundAddress& a : i.addresses.addresses) {
                // An item's kind decides which list its addresses go to, so the same address can
                // appear in both.
                if (i.kind == ArchiveItem::Kind::contact) contacts.push_back(a.address + " " + a.name);
                if (i.kind == ArchiveItem::Kind::distlist) members.push_back(a.address + " " + a.name);
            }
        EXPECT_EQ(contacts, std::vector<std::string>{"contact1@rjohnson.id.au contact name 1"}) << file;
        EXPECT_EQ(members, (std::vector<std::string>{"contact1@rjohnson.id.au contact name 1",
                                                     "dist1@rjohnson.id.au dist name 1",
                                                     "dist2@rjohnson.id.au dist name 2"}))
            << file;
    }
}

struct DateCase {
    const char* file;
    const char* firstaddress;  // of the item
    std::int64_t date;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.file << " " << c.firstaddress; }

class ItemDates : public ::testing::TestWithParam<DateCase> {};

// The item is picked by its first address, and its `addresses.date` must match.
TEST_P(ItemDates, ComeFromTheHeadersElseFromTheTimeOutlookSentIt) {
    const DateCase& c = GetParam();
    std::string why;
    const auto source = openarchive(c.file, why);
    ASSERT_TRUE(source) << why;
    const std::vector<ArchiveItem> items = readitems(*source);
    const auto item = std::find_if(items.begin(), items.end(), [&](const ArchiveItem& i) {
        return !i.addresses.addresses.empty() && i.addresses.addresses[0].address == c.firstaddress;
    });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->addresses.date, c.date);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ItemDates,
    ::testing::Values(
        // Date: Thu, 29 Jan 2009 20:16:40 +0100 in the transport headers.
        DateCase{"testMSG.msg", "tika-dev@lucene.apache.org", 1233256600},
        // No headers: the time the message was sent, 26 Nov 2020 22:18:29 UTC.
        DateCase{"testPST.pst", "lfcnassif@gmail.com", 1606429109},
        // No headers, never sent: what Outlook gives as its delivery time, 3 Nov 2006 00:58:26 UTC.
        DateCase{"qwerty_2-with_custom_properties.msg", "johnno@nowhere.com", 1162515506}));

// Reads two single-message files, one that keeps its transport headers and one that does not.
TEST(MsgSource, KeepsTheTransportHeadersAndDecodesNamesInTheMessagesCodePage) {
    std::string why;
    auto source = MsgSource::open(archives + "/testMSG.msg", why);
    ASSERT_TRUE(source) << why;
    PulledItem p = source->next();
    ASSERT_EQ(p.kind, PulledItem::Kind::item);
    // `rfind` from position 0 returns 0 only when the headers start with "Received: ".
    EXPECT_EQ(p.item->headers.rfind("Received: ", 0), 0u) << p.item->headers.substr(0, 80);
    // A message file yields one item and then `end`, after which progress must have reached the
    // total.
    EXPECT_EQ(source->next().kind, PulledItem::Kind::end);
    EXPECT_EQ(source->consumed(), source->total());

    // Big5 (code page 950) strings; the sender has only an Exchange name.
    source = MsgSource::open(archives + "/testMSG_chinese.msg", why);
    ASSERT_TRUE(source) << why;
    p = source->next();
    ASSERT_EQ(p.kind, PulledItem::Kind::item);
    // No transport headers, so the name below comes from the message's own properties in its code
    // page, decoded to UTF-8.
    EXPECT_TRUE(p.item->headers.empty());
    ASSERT_EQ(p.item->addresses.addresses.size(), 1u);
    EXPECT_EQ(p.item->addresses.addresses[0].name, "Tests Chang@FT (\xe5\xbc\xb5\xe6\xaf\x93\xe5\x80\xab)");
    EXPECT_EQ(p.item->unresolved, 1);
}

// Reads the whole file in binary mode. A missing file gives an empty string.
std::string filebytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One line per item: folder, a recovered mark, then field, address and name for each address. Two
// readings can then be compared whole, including order.
std::vector<std::string> summary(const std::vector<ArchiveItem>& items) {
    std::vector<std::string> lines;
    for (const ArchiveItem& i : items) {
        std::string line = i.folder + (i.recovered ? " (recovered)" : "") + ":";
        for (const FoundAddress& a : i.addresses.addresses)
            line += " " + std::string(fieldname(a.field)) + " " + a.address + " " + a.name;
        lines.push_back(line);
    }
    return lines;
}

// Opening from bytes in memory, with a name for messages, must read the same items in the same
// order as opening the file. The total must be the number of bytes given.
TEST(ArchiveSources, ReadTheSameFromMemoryAsFromTheFile) {
    for (const char* file : {"testPST.pst", "testMSG.msg"}) {
        const std::string bytes = filebytes(archives + "/" + file);
        std::string why;
        std::unique_ptr<ArchiveSource> frommemory;
        if (std::string(file).ends_with(".msg")) {
            frommemory = MsgSource::open(bytes, why, file);
        } else {
            frommemory = PstSource::open(bytes, {}, why, file);
        }
        ASSERT_TRUE(frommemory) << why;
        const auto fromfile = openarchive(file, why);
        ASSERT_TRUE(fromfile) << why;
        const auto memoryitems = summary(readitems(*frommemory));
        EXPECT_FALSE(memoryitems.empty());
        EXPECT_EQ(memoryitems, summary(readitems(*fromfile))) << file;
        EXPECT_EQ(frommemory->total(), static_cast<std::int64_t>(bytes.size()));
    }
}

struct NotArchiveCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const NotArchiveCase& c, std::ostream* os) { *os << c.name; }

class NotAnArchive : public ::testing::TestWithParam<NotArchiveCase> {};

// A PST that opens must fail on its very first pull with the folder reason naming the file, and
// then end. An MSG with these bytes must always be refused when it is opened.
TEST_P(NotAnArchive, IsRefusedWithItsNameInTheReason) {
    std::string why;
    // libpff opens a file whose header is whole; that its folders are gone
    // is the first thing read from it.
    const auto pst = PstSource::open(GetParam().bytes, {}, why, "given.pst");
    if (pst) {
        const PulledItem p = pst->next();
        EXPECT_EQ(p.kind, PulledItem::Kind::failure);
        why = p.error;
        EXPECT_EQ(pst->next().kind, PulledItem::Kind::end);
        EXPECT_NE(why.find("Cannot read the folders of given.pst: "), std::string::npos) << why;
    } else {
        EXPECT_NE(why.find("Cannot read given.pst as an Outlook data file: "), std::string::npos) << why;
    }
    why.clear();
    EXPECT_FALSE(MsgSource::open(GetParam().bytes, why, "given.msg"));
    EXPECT_NE(why.find("Cannot read given.msg as an Outlook message: "), std::string::npos) << why;
}

// The cases are empty bytes, a plain text message, and the first 600 bytes of each real file. The
// bytes are read when the cases are built.
INSTANTIATE_TEST_SUITE_P(
    Bytes, NotAnArchive,
    ::testing::Values(NotArchiveCase{"empty", ""},
                      NotArchiveCase{"text", "From: a@example.com\r\n\r\nhello\r\n"},
                      NotArchiveCase{"pst_header_only", filebytes(archives + "/testPST.pst").substr(0, 600)},
                      NotArchiveCase{"msg_header_only", filebytes(archives + "/testMSG.msg").substr(0, 600)}),
    [](const auto& info) { return std::string(info.param.name); });

// A header claiming sector tables larger than the file would have libolecf
// allocate what it claims, gigabytes from a few hundred bytes.
TEST(MsgSource, RefusesAHeaderThatCountsMoreSectorsThanTheFileHolds) {
    const std::string whole = filebytes(archives + "/testMSG.msg");
    // More than 0x50 bytes means both four-byte overwrites below, the last ending at 0x4c, fall
    // inside the file.
    ASSERT_GT(whole.size(), 0x50u);
    for (const std::size_t field : {0x2c, 0x48}) {
        std::string bytes = whole;
        // Each of the two offsets is overwritten with four bytes on its own. Either change must be
        // refused with the same exact reason.
        bytes.replace(field, 4, "dddd");
        std::string why;
        EXPECT_FALSE(MsgSource::open(bytes, why, "claims.msg"));
        EXPECT_EQ(
            why,
            "Cannot read claims.msg as an Outlook message: its header counts more sectors than the file "
            "holds");
    }
}

// Damage never stops the reading halfway or hangs it: every cut and every
// overwritten stretch of a real file either is refused at the start or
// reads to its end, progress reaching the total.
TEST(PstSource, ReadsDamagedFilesToTheirEnd) {
    const std::string whole = filebytes(archives + "/testPST_variousBodyTypes.pst");
    ASSERT_FALSE(whole.empty());
    std::vector<std::string> damaged;
    // About seven truncations of growing length, the first 1024 bytes long.
    for (std::size_t cut = 1024; cut < whole.size(); cut += whole.size() / 7)
        damaged.push_back(whole.substr(0, cut));
    for (std::size_t at = 512; at < whole.size(); at += whole.size() / 11) {
        std::string copy = whole;
        // Stretches of up to 4096 bytes starting at 512, one every eleventh of the file, are
        // overwritten with a byte pattern that depends on the position.
        for (std::size_t i = at; i < at + 4096 && i < copy.size(); ++i) copy[i] = static_cast<char>(i * 7);
        damaged.push_back(copy);
    }
    int readtotheend = 0;
    for (const std::string& bytes : damaged) {
        std::string why;
        const auto source = PstSource::open(bytes, {}, why, "damaged.pst");
        if (!source) {
            // A refusal must come with a reason.
            EXPECT_FALSE(why.empty());
            continue;
        }
        std::size_t pulls = 0, failures = 0;
        for (PulledItem p = source->next(); p.kind != PulledItem::Kind::end; p = source->next()) {
            // The cap of 10000 pulls turns a reader that never ends into a test failure rather
            // than a hang.
            ASSERT_LT(++pulls, 10000u);
            if (p.kind == PulledItem::Kind::failure) {
                EXPECT_NE(p.error.find("damaged.pst"), std::string::npos) << p.error;
                ++failures;
            }
        }
        // A damaged file may fail at most once, and each failure names the file.
        EXPECT_LE(failures, 1u);
        // The size of what is there, not what the header claims.
        EXPECT_EQ(source->total(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(source->consumed(), source->total());
        ++readtotheend;
    }
    // Damage past the header leaves a file libpff opens.
    EXPECT_GT(readtotheend, 0);
}

}  // namespace
}  // namespace pellacot::mail
