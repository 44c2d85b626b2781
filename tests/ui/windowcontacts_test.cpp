// The window's contacts mode (Options > Contacts) and File > Export found as...

#include "ui/windowfixture.hpp"

#include "output/contactuid.hpp"
#include "support/samplemail.hpp"

#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <filesystem>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

const std::string mbox = johndoembox("text\n");

class WindowContacts : public WindowTest {
protected:
    void run(const std::string& mailbox) {
        edit("DBXE")->setText(qs(dir.write("mail.mbox", mailbox)));
        desktop.answers.push_back(Answer::yes);  // the closing question
        clickrun();
    }
    std::string settingsfile() const { return readbytes(dir.file("pellacot.ini")).value_or("<none>"); }
};

}  // namespace

// Off (the default), a run is the byte scan and the settings file holds only
// its six keys; on, the found list shows "Name <address>" and the choice is
// kept in a section of its own, also after a restart.
TEST_F(WindowContacts, TheOptionIsOffByDefaultAndRememberedInItsOwnSection) {
    EXPECT_FALSE(action("ContactsMI")->isChecked());
    EXPECT_FALSE(action("BodiesMI")->isEnabled());
    run(mbox);
    // The byte scan: every <address>, a Message-ID too, and no bare address.
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"john.doe@example.org", "id.1234@mailhost.example.net"}));
    window->close();
    EXPECT_EQ(settingsfile().find("Contacts"), std::string::npos) << settingsfile();
    EXPECT_EQ(settingsfile().find("Export"), std::string::npos);

    reopen();
    action("ContactsMI")->trigger();
    EXPECT_TRUE(action("BodiesMI")->isEnabled());
    EXPECT_NE(settingsfile().find("[Contacts]\r\nRead=1\r\n"), std::string::npos) << settingsfile();
    dir.write("Pellacot_Output.txt", "old");
    desktop.answers.push_back(Answer::yes);  // replace the old output
    run(mbox);
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"Doe, John <john.doe@example.org>", "ann@example.org"}));
    EXPECT_EQ(readbytes(dir.file("Pellacot_Output.txt")),
              std::optional<std::string>("E-mail Address\r\njohn.doe@example.org\r\nann@example.org\r\n"));

    window->close();
    reopen();
    EXPECT_TRUE(action("ContactsMI")->isChecked());
    EXPECT_NE(settingsfile().find("[Locations]"), std::string::npos) << "the six keys are still there";
}

// File > Export found as...: the save dialog offers every format, the chosen
// one writes the found list with the names the run knew, and is proposed the
// next time; the mailbox is never written over.
TEST_F(WindowContacts, ExportWritesTheFoundListInTheChosenFormat) {
    EXPECT_FALSE(action("ExportMI")->isEnabled()) << "nothing found yet";
    action("ContactsMI")->trigger();
    run(mbox);
    ASSERT_TRUE(action("ExportMI")->isEnabled());

    const auto formats = exportformats();
    const auto vcard = static_cast<std::size_t>(
        std::find(formats.begin(), formats.end(), ExportFormat::vcard) - formats.begin());
    desktop.saves.push_back(SaveChoice{dir.file("people"), vcard});
    action("ExportMI")->trigger();
    ASSERT_EQ(desktop.saverequests.size(), 1u);
    EXPECT_EQ(desktop.saverequests[0].first.filters.size(), formats.size());
    const auto card = readbytes(dir.file("people.vcf"));
    ASSERT_TRUE(card.has_value()) << "the format's extension is added to a bare name";
    EXPECT_NE(card->find("FN:Doe\\, John\r\n"), std::string::npos) << *card;
    EXPECT_NE(card->find("EMAIL;TYPE=INTERNET:ann@example.org"), std::string::npos);
    EXPECT_NE(settingsfile().find("[Export]\r\nFormat=vcard\r\n"), std::string::npos);

    // The mailbox itself is refused, and left as it was.
    desktop.saves.push_back(SaveChoice{dir.file("mail.mbox"), 0});
    action("ExportMI")->trigger();
    EXPECT_EQ(desktop.saverequests.back().second, vcard) << "the last format is proposed";
    EXPECT_EQ(readbytes(dir.file("mail.mbox")), std::optional<std::string>(mbox));
    ASSERT_FALSE(desktop.boxes.empty());
    EXPECT_EQ(desktop.boxes.back().text,
              "The output-file is the dbx-file itself! Please choose another output-file.");

    // Clear all: nothing left to export.
    button("ClearoutputB")->click();
    EXPECT_FALSE(action("ExportMI")->isEnabled());
}

// Which kind of run Run makes shows in the title and on the Output page,
// as the options are switched and after a restart.
TEST_F(WindowContacts, TheModeShowsInTheTitleAndOnTheOutputPage) {
    const auto modeline = [&] { return ss(control<QLabel>("ModeL")->text()); };
    EXPECT_EQ(ss(window->windowTitle()), "Pellacot");
    EXPECT_EQ(modeline().find("Mode: byte scan"), 0u) << modeline();
    struct Step {
        const char* option;
        std::string title;
        std::string line;
    } const steps[] = {
        {"ContactsMI", "Pellacot \u2014 contacts", "Mode: contacts"},
        {"PeopleMI", "Pellacot \u2014 people", "Mode: people"},
        {"ContactsMI", "Pellacot", "Mode: byte scan"},  // people counts only while messages are read
        {"ContactsMI", "Pellacot \u2014 people", "Mode: people"},
    };
    for (const Step& step : steps) {
        action(step.option)->trigger();
        EXPECT_EQ(ss(window->windowTitle()), step.title) << step.option;
        EXPECT_EQ(modeline().find(step.line), 0u) << modeline();
    }
    window->close();
    reopen();
    EXPECT_EQ(ss(window->windowTitle()), "Pellacot \u2014 people");
    EXPECT_EQ(modeline().find("Mode: people"), 0u) << modeline();
}

// The list shows each address as the export writes it: the name the run
// chose in the end (the one its owner gives in From), not the first one
// seen (what someone else called them in To).
TEST_F(WindowContacts, TheListShowsTheNamesTheExportWrites) {
    const std::string twonames =
        "From a@b Mon Jan  6 10:00:00 2003\n"
        "From: ann@example.org\n"
        "To: \"Johnny\" <john@example.org>\n"
        "Date: Mon, 6 Jan 2003 10:00:00 +0000\n"
        "\n"
        "text\n"
        "\n"
        "From a@b Tue Jan  7 10:00:00 2003\n"
        "From: \"John Doe\" <john@example.org>\n"
        "To: ann@example.org\n"
        "Date: Tue, 7 Jan 2003 10:00:00 +0000\n"
        "\n"
        "text\n";
    action("ContactsMI")->trigger();
    run(twonames);
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"ann@example.org", "John Doe <john@example.org>"}));

    const auto formats = exportformats();
    const auto mutt = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), ExportFormat::mutt) -
                                               formats.begin());
    desktop.saves.push_back(SaveChoice{dir.file("aliases.txt"), mutt});
    action("ExportMI")->trigger();
    const auto aliases = readbytes(dir.file("aliases.txt"));
    ASSERT_TRUE(aliases.has_value());
    EXPECT_NE(aliases->find("\"John Doe\" <john@example.org>"), std::string::npos) << *aliases;
    EXPECT_EQ(aliases->find("Johnny"), std::string::npos) << *aliases;
}

// After a contacts run the found side is a table of the contacts: the
// filter box narrows it, Ctrl+C copies the selected rows, Remove selected
// takes rows out, and the export writes what the table shows. A new run
// (and Clear all) brings the list back; the byte scan never shows the table.
TEST_F(WindowContacts, TheFoundContactsTable) {
    const std::string three = mbox +
                              "\nFrom a@b Tue Jan  7 10:00:00 2003\n"
                              "From: \"Bea Quinn\" <bea@example.net>\n"
                              "To: ann@example.org\n"
                              "\n"
                              "text\n";
    run(three);
    EXPECT_TRUE(control("FoundContacts")->isHidden()) << "the byte scan keeps its list";
    EXPECT_FALSE(entries("foundLB")->isHidden());
    button("ClearoutputB")->click();

    action("ContactsMI")->trigger();
    desktop.answers.push_back(Answer::yes);  // replace the output of the first run
    run(three);
    auto* table = control<QTableView>("foundTV");
    ASSERT_FALSE(control("FoundContacts")->isHidden());
    EXPECT_TRUE(entries("foundLB")->isHidden());
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(ss(table->model()->headerData(3, Qt::Horizontal).toString()), "Sent to");

    edit("contactsfilterE")->setText("EXAMPLE.ORG");
    EXPECT_EQ(table->model()->rowCount(), 2);
    table->selectAll();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ss(QApplication::clipboard()->text()), "Doe, John <john.doe@example.org>\nann@example.org\n");

    const auto formats = exportformats();
    const auto mutt = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), ExportFormat::mutt) -
                                               formats.begin());
    desktop.saves.push_back(SaveChoice{dir.file("shown.txt"), mutt});
    action("ExportMI")->trigger();
    const auto shown = readbytes(dir.file("shown.txt")).value_or("<none>");
    EXPECT_NE(shown.find("john.doe@example.org"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("bea@example.net"), std::string::npos) << "filtered out: " << shown;

    edit("contactsfilterE")->clear();
    table->clearSelection();
    table->selectRow(0);
    control<QAction>("removecontactsA")->trigger();
    EXPECT_EQ(table->model()->rowCount(), 2);

    button("ClearoutputB")->click();
    EXPECT_TRUE(control("FoundContacts")->isHidden());
    EXPECT_FALSE(entries("foundLB")->isHidden());
}

// A file dropped on the window or on the mailbox box names the mailbox, as
// Browse... does; a folder only in contacts mode, which reads folders of
// messages; two files, or a web address, are not taken.
TEST_F(WindowContacts, ADroppedFileOrFolderNamesTheMailbox) {
    const std::string file = dir.write("dropped.mbox", mbox);
    const std::string other = dir.write("other.mbox", mbox);
    const std::string folder = dir.file("md");
    std::filesystem::create_directories(folder + "/cur");
    const auto drop = [&](QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dropped.ignore();
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    const auto url = [](const std::string& path) { return QUrl::fromLocalFile(qs(path)); };
    struct Case {
        const char* what;
        QWidget* target;
        QList<QUrl> urls;
        bool contacts;
        bool taken;
        std::string mailbox;  // what the mailbox box reads after the drop
    } const cases[] = {
        {"a file on the window", window.get(), {url(file)}, false, true, file},
        {"a file on the box", edit("DBXE"), {url(other)}, false, true, other},
        {"a folder in the byte scan", window.get(), {url(folder)}, false, false, other},
        {"two files", edit("DBXE"), {url(file), url(other)}, false, false, other},
        {"a web address", window.get(), {QUrl("https://example.org/mail.mbox")}, false, false, other},
        {"a folder in contacts mode", edit("DBXE"), {url(folder)}, true, true, folder},
    };
    for (const Case& c : cases) {
        if (c.contacts != action("ContactsMI")->isChecked()) action("ContactsMI")->trigger();
        EXPECT_EQ(drop(c.target, c.urls), c.taken) << c.what;
        EXPECT_EQ(text("DBXE"), c.mailbox) << c.what;
    }
    EXPECT_EQ(readbytes(dir.file("dbx.his")), folder + "\r\n" + other + "\r\n" + file + "\r\n");
}

// The window's run and its export meet the same refusals as every run: a file
// written into the mail folder being read would destroy or add to the user's
// messages. Each refusal is shown in its box and nothing is written.
TEST_F(WindowContacts, NothingIsWrittenIntoTheMailFolderBeingRead) {
    const std::string md = dir.file("md");
    std::filesystem::create_directories(md + "/cur");
    std::filesystem::create_directories(md + "/new");
    const std::string message = mbox.substr(mbox.find('\n') + 1);
    dir.write("md/cur/2.eml", message);
    action("ContactsMI")->trigger();
    edit("DBXE")->setText(qs(md));

    edit("outputE")->setText(qs(md + "/cur/2.eml"));
    clickrun();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::plain);
    EXPECT_EQ(desktop.boxes.back().text,
              "The output-file is in the mail folder " + md + "! Please choose another output-file.");
    EXPECT_EQ(readbytes(md + "/cur/2.eml"), std::optional<std::string>(message));
    EXPECT_EQ(entries("foundLB")->count(), 0);

    // The temporary file lives in the output folder.
    desktop.folders.push_back(md + "/new");
    desktop.answers.push_back(Answer::no);  // leave the output path as it is
    action("Outputfolder1")->trigger();
    edit("outputE")->setText(qs(dir.file("out.txt")));
    clickrun();
    EXPECT_EQ(desktop.boxes.back().text,
              "The file " + md +
                  "/new/autoremove.tmp is needed as temporary file during a run and "
                  "is in the mail folder " +
                  md + "! Please choose another output folder.");
    EXPECT_FALSE(exists(dir.file("out.txt")));
    EXPECT_FALSE(exists(md + "/new/autoremove.tmp"));

    // Beside the folder all is well; an export into it is refused.
    desktop.folders.push_back(dir.path());
    action("Outputfolder1")->trigger();
    desktop.answers.push_back(Answer::yes);  // the closing question
    clickrun();
    EXPECT_EQ(texts(entries("foundLB")),
              (std::vector<std::string>{"Doe, John <john.doe@example.org>", "ann@example.org"}));
    desktop.saves.push_back(SaveChoice{md + "/new/people.vcf", 0});
    action("ExportMI")->trigger();
    EXPECT_EQ(desktop.boxes.back().text,
              "The output-file is in the mail folder " + md + "! Please choose another output-file.");
    EXPECT_FALSE(exists(md + "/new/people.vcf"));
    EXPECT_EQ(readbytes(md + "/cur/2.eml"), std::optional<std::string>(message));
}

// The known address book beside the output: a run leaves its people out
// (listed among the excluded, where Add anyway still takes them), so the
// output and an export hold only new people; the box is remembered.
TEST_F(WindowContacts, TheKnownAddressBookLeavesItsPeopleOut) {
    const std::string book = dir.write(
        "friends.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:Ann@Example.org\r\nEND:VCARD\r\n");
    ASSERT_NE(edit("KnownE"), nullptr);
    desktop.files.push_back(book);
    button("knownbrowseB")->click();
    EXPECT_EQ(ss(edit("KnownE")->text()), book);

    action("ContactsMI")->trigger();
    run(mbox);
    EXPECT_EQ(texts(entries("foundLB")), std::vector<std::string>{"Doe, John <john.doe@example.org>"});
    EXPECT_EQ(texts(entries("excludedLB")), std::vector<std::string>{"ann@example.org"});
    EXPECT_EQ(readbytes(dir.file("Pellacot_Output.txt")),
              std::optional<std::string>("E-mail Address\r\njohn.doe@example.org\r\n"));
    EXPECT_NE(settingsfile().find("[Export]\r\nKnown=" + book + "\r\n"), std::string::npos) << settingsfile();

    // Exported as a vCard folder: a card for the new person only.
    const auto formats = exportformats();
    const auto vdir = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), ExportFormat::vdir) -
                                               formats.begin());
    desktop.saves.push_back(SaveChoice{dir.file("cards"), vdir});
    action("ExportMI")->trigger();
    std::vector<std::string> cards;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("cards")))
        cards.push_back(entry.path().filename().string());
    EXPECT_EQ(cards, std::vector<std::string>{contactuid("john.doe@example.org") + ".vcf"});

    // Add anyway takes the known person into the table, and so into an export.
    selectrow(entries("excludedLB"), 0);
    button("addanywayB")->click();
    EXPECT_EQ(control<QTableView>("foundTV")->model()->rowCount(), 2);
    const auto vcard = static_cast<std::size_t>(
        std::find(formats.begin(), formats.end(), ExportFormat::vcard) - formats.begin());
    desktop.saves.push_back(SaveChoice{dir.file("all.vcf"), vcard});
    action("ExportMI")->trigger();
    EXPECT_NE(readbytes(dir.file("all.vcf")).value_or("").find("ann@example.org"), std::string::npos);

    // A book that is none stops the run before anything is written.
    button("ClearoutputB")->click();
    edit("KnownE")->setText(qs(dir.write("notes.txt", "just some notes\n")));
    dir.write("Pellacot_Output.txt", "old");
    desktop.answers.push_back(Answer::yes);  // replace the old output
    const std::size_t shown = desktop.boxes.size();
    clickrun();
    ASSERT_EQ(desktop.boxes.size(), shown + 2) << "the question, then the refusal";
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::plain);
    EXPECT_EQ(
        desktop.boxes.back().text,
        dir.file("notes.txt") +
            " is no address book Pellacot reads: give a vCard file or a folder of them, a CSV file with an "
            "e-mail column (Thunderbird, Google, Outlook), a mutt alias file, an abook addressbook or a list "
            "of addresses, one a line");
    EXPECT_EQ(readbytes(dir.file("Pellacot_Output.txt")), std::optional<std::string>("old"));

    edit("KnownE")->setText(qs(book));
    window->close();
    reopen();
    EXPECT_EQ(ss(edit("KnownE")->text()), book);
}

namespace {

const std::string archive =
    "From a@b Mon Jan  6 10:00:00 2003\n"
    "From: Bob Feir <bob@example.org>\n"
    "To: dana@home.example\n"
    "Date: Mon, 6 Jan 2003 10:00:00 +0000\n"
    "\n"
    "hi\n"
    "\n"
    "From a@b Mon Jan  6 11:00:00 2003\n"
    "From: Shop <noreply@shop.example>\n"
    "To: dana@home.example\n"
    "Date: Mon, 6 Jan 2003 11:00:00 +0000\n"
    "\n"
    "offers\n"
    "\n"
    "From a@b Mon Jan  6 12:00:00 2003\n"
    "From: Dana <dana@home.example>\n"
    "To: Bob <bob@example.org>\n"
    "Date: Mon, 6 Jan 2003 12:00:00 +0000\n"
    "\n"
    "hello\n";

}  // namespace

// Options > People only: under Contacts (usable only with it), remembered in
// a section of its own with the owner's addresses, which Options > Owner's
// addresses asks for; a run keeps only those the owner corresponds with and
// says whose archive it took it for.
TEST_F(WindowContacts, PeopleModeWithTheOwnersAddresses) {
    EXPECT_FALSE(action("PeopleMI")->isEnabled());
    EXPECT_FALSE(action("OwnerMI")->isEnabled());
    action("ContactsMI")->trigger();
    ASSERT_TRUE(action("PeopleMI")->isEnabled());
    ASSERT_TRUE(action("OwnerMI")->isEnabled());

    // A typed text that is no address list is refused and changes nothing.
    desktop.inputs.push_back(std::string("dana@home.example, dana"));
    action("OwnerMI")->trigger();
    ASSERT_EQ(desktop.inputrequests.size(), 1u);
    ASSERT_FALSE(desktop.boxes.empty());
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::plain);
    EXPECT_EQ(desktop.boxes.back().text,
              "\"dana\" is not an e-mail address. The owner's addresses are as they were.");
    EXPECT_EQ(settingsfile().find("[People]"), std::string::npos) << settingsfile();

    desktop.inputs.push_back(std::string("Dana@Home.example"));
    action("OwnerMI")->trigger();
    action("PeopleMI")->trigger();
    EXPECT_NE(settingsfile().find("[People]\r\nMe=dana@home.example\r\nOnly=1\r\n"), std::string::npos)
        << settingsfile();

    run(archive);
    EXPECT_EQ(texts(entries("foundLB")), std::vector<std::string>{"Bob Feir <bob@example.org>"});
    EXPECT_EQ(readbytes(dir.file("Pellacot_Output.txt")),
              std::optional<std::string>("E-mail Address\r\nbob@example.org\r\n"));
    EXPECT_EQ(status().substr(0, 19), "End of searching! I") << "the run's own status first";
    EXPECT_NE(
        status().find(". Found 1 addresses. Open output file to check results. Owner: dana@home.example "
                      "(given). People: kept 1 (1 the owner wrote to, 0 who wrote to the owner); left out 1 "
                      "of the owner's, 1 automatic senders, 0 seen only in list mail, 0 seen only in others' "
                      "mail."),
        std::string::npos)
        << status();

    // Remembered: after a restart the preset of the box is what was kept.
    window->close();
    reopen();
    EXPECT_TRUE(action("PeopleMI")->isChecked());
    desktop.inputs.push_back(std::nullopt);  // cancelled: nothing changes
    action("OwnerMI")->trigger();
    EXPECT_EQ(desktop.inputrequests.back(),
              "Owner's addresses|The archive owner's own addresses, separated by commas (empty: found in the "
              "messages):|dana@home.example");
}
