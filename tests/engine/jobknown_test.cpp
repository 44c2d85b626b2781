// Known address books in a run: every address they hold is left out, listed
// once among the excluded and counted; a vCard folder as output gets the
// new people only. And the refusals that keep the user's books unwritten.

#include "engine/job.hpp"

#include "output/contactuid.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::readbytes;
using testing::TempFolder;

// Records every kept address, excluded entry and failure message in the order they arrive, so the
// tests can compare whole vectors, order and repeats included. cancelled asks stopwhen afresh on
// each call and latches nothing, so with no stopwhen set it never stops the run.
class Recorder : public HarvestEvents {
public:
    void found(std::string_view address, std::string_view) override { kept.emplace_back(address); }
    void excluded(std::string_view entry) override { left.emplace_back(entry); }
    void failed(const HarvestError& error) override { failures.push_back(error.message); }
    bool cancelled() override { return stopwhen && stopwhen(); }

    // kept gets found addresses, left gets excluded entries, failures gets error messages; all
    // start empty for each Recorder.
    std::vector<std::string> kept, left, failures;
    std::function<bool()> stopwhen;
};

// Ann and Bob are known; Carol and Dan are new. Ann comes three times.
const std::string mail =
    "From: Ann <ann@example.org>\r\nTo: Carol <carol@example.org>, <ANN@example.org>\r\n"
    "Cc: <bob@example.org>, <dan@example.org>, <ann@example.org>\r\n";

// A known address book as the tests write it into the temporary folder.
struct Book {
    std::string name;  // as the user keeps it
    // Written under name and read back afterwards to show the run left the book byte for byte
    // unchanged.
    std::string bytes;
};

std::vector<Book> knownbooks() {
    return {
        {"contacts.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:Ann@Example.org\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nEMAIL;TYPE=WORK:bob@example.org\r\nEND:VCARD\r\n"},
        {"thunderbird.csv",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email\r\n"
         "Ann,,Ann,,ann@example.org,\r\nBob,,Bob,,,bob@example.org\r\n"},
        {"google.csv",
         "\xEF\xBB\xBF"
         "Name,E-mail 1 - Label,E-mail 1 - Value\r\nAnn,* Home,ann@example.org ::: bob@example.org\r\n"},
        {"outlook.csv",
         "\"First Name\";\"E-mail Address\";\"E-mail 2 Address\"\r\n\"Ann\";\"ann@example.org\";"
         "\"bob@example.org\"\r\n"},
        {"aliases", "alias ann Ann <ann@example.org>\nalias bob \"Bob, B.\" <bob@example.org>\n"},
        {"addressbook",
         "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n\n[0]\nname=Ann\n"
         "email=ann@example.org,bob@example.org\n"},
        {"known.txt", "ann@example.org\r\nbob@example.org\r\n"},
    };
}

// Each test gets a fresh TempFolder, so files from one test never reach another.
class KnownBooks : public ::testing::Test {
protected:
    TempFolder dir;
    // Writes the shared mail as mail.txt on each call and returns a request exporting in the given
    // format. output is used as given, so callers pass full paths or "-".
    HarvestRequest request(const std::vector<std::string>& books, ExportFormat format,
                           const std::string& output) {
        HarvestRequest r;
        r.mailboxes = {dir.write("mail.txt", mail)};
        r.outputpath = output;
        r.format = OutputFormat::exported;
        r.exportformat = format;
        r.knownbooks = books;
        r.writeeachaddress = false;
        return r;
    }
};

// The mail names Ann three times (once as ANN) and Bob once. So kept holds Carol and Dan in
// first-seen order, and left holds Ann and Bob once each. known counts the two people and
// knownbookaddresses the book's two addresses.
TEST_F(KnownBooks, EveryFormatLeavesOutThePeopleItHolds) {
    for (const Book& book : knownbooks()) {
        SCOPED_TRACE(book.name);
        Recorder events;
        // Every iteration writes out.txt in the same folder, so overwrite must be on or the second
        // book's run would be refused.
        HarvestRequest r = request({dir.write(book.name, book.bytes)}, ExportFormat::lines, dir / "out.txt");
        r.excludedpath = dir / "excluded.txt";
        r.overwrite = true;
        const HarvestResult result = runharvest(r, events);
        ASSERT_EQ(result.outcome, HarvestOutcome::complete)
            << (events.failures.empty() ? "" : events.failures[0]);
        EXPECT_EQ(events.kept, (std::vector<std::string>{"carol@example.org", "dan@example.org"}));
        EXPECT_EQ(events.left, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
        EXPECT_EQ(result.known, 2);
        EXPECT_EQ(result.knownbookaddresses, 2);
        // The lines export ends lines with "\n", while the excluded list below uses "\r\n".
        EXPECT_EQ(readbytes(dir / "out.txt"), "carol@example.org\ndan@example.org\n");
        EXPECT_EQ(readbytes(dir / "excluded.txt"), "ann@example.org\r\nbob@example.org\r\n");
        EXPECT_EQ(readbytes(dir / book.name), book.bytes) << "a known book is only read";
    }
}

// The first run makes the folder; the next ones, with the folder as a known
// book, add only the people it does not hold yet, and keep every card there.
TEST_F(KnownBooks, AVcardFolderGetsOnlyNewPeople) {
    // The first run has no known book and writes a vCard folder: one card for Ann and one for Bob,
    // each named by contactuid of its address.
    const std::string folder = dir / "book";
    Recorder first;
    HarvestRequest r = request({}, ExportFormat::vdir, folder);
    r.mode = HarvestMode::contacts;
    r.mailboxes = {
        dir.write("first.eml", "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\n\r\nHi\r\n")};
    HarvestResult result = runharvest(r, first);
    ASSERT_EQ(result.outcome, HarvestOutcome::complete) << (first.failures.empty() ? "" : first.failures[0]);
    EXPECT_EQ(result.cards.added, 2);
    const std::string anncard = folder + "/" + contactuid("ann@example.org") + ".vcf";
    // Adds a TEL line before Ann's EMAIL line, as a user's edit would, to check below that the
    // second run leaves that card alone.
    std::string edited = *readbytes(anncard);
    edited.insert(edited.find("EMAIL"), "TEL:+1 555 0100\r\n");
    dir.write("book/" + contactuid("ann@example.org") + ".vcf", edited);

    // The second mail gives Ann a new display name. With the folder as a known book, she and Bob
    // are both known, so only Carol is kept and only her card is added.
    Recorder second;
    r.mailboxes = {dir.write("second.eml",
                             "From: Ann Example <ann@example.org>\r\nTo: carol@example.org, "
                             "bob@example.org\r\n\r\nHi\r\n")};
    r.knownbooks = {folder};
    result = runharvest(r, second);
    ASSERT_EQ(result.outcome, HarvestOutcome::complete)
        << (second.failures.empty() ? "" : second.failures[0]);
    EXPECT_EQ(second.kept, std::vector<std::string>{"carol@example.org"});
    EXPECT_EQ(result.known, 2);
    EXPECT_EQ(result.cards.added, 1);
    // Neither updated nor kept is counted: the cards already in the folder are not touched, even
    // though Ann's name differs.
    EXPECT_EQ(result.cards.updated + result.cards.kept, 0);
    EXPECT_EQ(readbytes(anncard), edited);
    std::size_t cards = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++cards;
    // Ann, Bob and Carol: one file each, nothing else in the folder.
    EXPECT_EQ(cards, 3u);
}

// A stop while the cards are written leaves whole cards only: each is a
// card Pellacot wrote, and the folder holds nothing else.
TEST_F(KnownBooks, AStopWhileCardsAreWrittenLeavesWholeCards) {
    // Fifty distinct addresses, so the export writes fifty cards unless stopped.
    std::string many;
    for (int i = 0; i < 50; ++i) many += "To: <p" + std::to_string(i) + "@example.org>\r\n";
    Recorder events;
    HarvestRequest r = request({}, ExportFormat::vdir, dir / "book");
    r.mailboxes = {dir.write("many.txt", many)};
    // Counts the entries in the book folder. The error_code keeps iteration from throwing while
    // the folder does not yet exist during the scan, and the count is then 0.
    const auto cardsin = [&] {
        std::error_code ec;
        std::size_t n = 0;
        for (std::filesystem::directory_iterator it(dir / "book", ec), end; !ec && it != end;
             it.increment(ec))
            ++n;
        return n;
    };
    // The stop comes only once ten cards exist. The scan has already ended by then, so all 50
    // addresses are kept.
    events.stopwhen = [&] { return cardsin() >= 10; };
    const HarvestResult all = runharvest(r, events);
    EXPECT_EQ(all.outcome, HarvestOutcome::cancelled);
    EXPECT_EQ(all.kept, 50) << "the scan ran to its end";
    std::size_t cards = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "book")) {
        ++cards;
        const auto bytes = readbytes(entry.path().string());
        ASSERT_TRUE(bytes);
        // Each file left must be a full card from BEGIN to END; a half-written one would fail
        // here.
        EXPECT_TRUE(bytes->starts_with("BEGIN:VCARD\r\n") && bytes->ends_with("END:VCARD\r\n")) << *bytes;
    }
    // Exactly ten cards, and exactly ten counted as added: the stop is seen before the eleventh
    // card is written.
    EXPECT_EQ(cards, 10u);
    EXPECT_EQ(all.cards.added, 10);
}

// The user's books are never written, and a book that cannot be read stops
// the run before anything is: it could hold anyone.
TEST_F(KnownBooks, RefusalsKeepTheBooksAsTheyWere) {
    // The user's vCard book, whose bytes every case checks afterwards.
    const std::string book = dir.write("contacts.vcf", knownbooks()[0].bytes);
    // An empty folder that no refused run may write into.
    const std::string folder = dir / "cards";
    std::filesystem::create_directories(folder);
    // A Maildir with cur, new and tmp and one message, used as the mailbox in the contacts case.
    const std::string maildir = dir / "Maildir";
    std::filesystem::create_directories(maildir + "/cur");
    std::filesystem::create_directories(maildir + "/new");
    std::filesystem::create_directories(maildir + "/tmp");
    dir.write("Maildir/cur/1.eml", "From: ann@example.org\r\n\r\nHi\r\n");
    struct Case {
        std::string name;
        std::vector<std::string> books;
        ExportFormat format;
        std::string output;
        bool contacts;
        std::string message;
    } const cases[] = {
        {"missing book",
         {dir / "none.vcf"},
         ExportFormat::lines,
         dir / "out.txt",
         false,
         "The address book " + dir / "none.vcf" + " does not exist!??? Please check input data"},
        {"output is the book",
         {book},
         ExportFormat::vcard,
         book,
         false,
         "The output-file is the address book " + book + "! Please choose another output-file."},
        {"no book",
         {dir.write("mail.mbox", "From x\r\nSubject: no book\r\n")},
         ExportFormat::lines,
         dir / "out.txt",
         false,
         dir / "mail.mbox" +
             " is no address book Pellacot reads: give a vCard file or a folder of them, a CSV file with an "
             "e-mail column (Thunderbird, Google, Outlook), a mutt alias file, an abook addressbook or a "
             "list "
             "of addresses, one a line"},
        {"cards to standard output",
         {},
         ExportFormat::vdir,
         "-",
         false,
         "A vCard folder is written as one file per card into a folder: give a folder as the output, not -"},
        {"cards into a file",
         {},
         ExportFormat::vdir,
         book,
         false,
         "The output " + book +
             " is no folder: a vCard folder holds one file per card. Please choose a folder."},
        {"cards into the mail folder",
         {},
         ExportFormat::vdir,
         maildir + "/cur",
         true,
         "The output-folder is in the mail folder " + maildir + "! Please choose another output-folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder events;
        HarvestRequest r = request(c.books, c.format, c.output);
        r.standardstreams = true;
        r.overwrite = true;
        // Only the last case scans the Maildir, so its output, the Maildir's cur folder, lies
        // inside the mail folder.
        if (c.contacts) {
            r.mode = HarvestMode::contacts;
            r.mailboxes = {maildir};
        }
        const HarvestResult result = runharvest(r, events);
        EXPECT_EQ(result.outcome, HarvestOutcome::refused);
        // Each refusal gives exactly one failure with the exact message, and the outcome is
        // refused.
        ASSERT_EQ(events.failures.size(), 1u);
        EXPECT_EQ(events.failures[0], c.message);
        // Whatever was refused, the book keeps its bytes, out.txt never appears and the cards
        // folder stays empty.
        EXPECT_EQ(readbytes(book), knownbooks()[0].bytes);
        EXPECT_FALSE(testing::exists(dir / "out.txt"));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

}  // namespace
}  // namespace pellacot
