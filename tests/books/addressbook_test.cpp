// Reading the address books users keep, for the addresses they hold: each
// format as the programs that write it write it, in every encoding they
// use, read whole and in pieces of any size.

#include "books/addressbook.hpp"

#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pellacot::books {
namespace {

using testing::TempFolder;

// One case: a label for the test name, the file's bytes, the format the reader must report, and
// exactly the addresses it must yield, lower-cased.
struct Book {
    std::string name;
    std::string bytes;
    BookFormat format;
    std::set<std::string> addresses;
};

// Widens ASCII to UTF-16 little-endian by following each byte with a zero byte, with the two-byte
// mark in front when asked; "ab" without the mark gives the four bytes a, 0, b, 0.
std::string utf16le(std::string_view ascii, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A property line of 3 << 20 = 3145728 letters. It is far longer than any piece fed below, so one
// line spans many feeds, and it is above the 1 << 20 bound that spares this case the
// byte-at-a-time reading.
const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + std::string(3 << 20, 'A') + "\r\n";

// Each as its program writes it, with the awkward parts that program uses.
std::vector<Book> books() {
    return {
        {"vcard30",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Quinn\\, Dell\r\nN:Quinn;Dell;;;\r\n"
         "EMAIL;TYPE=INTERNET,HOME:Dell@Example.ORG\r\nEMAIL;TYPE=WORK:dq@work.example.com\r\n"
         "NOTE:write to not-an-address@example.com\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:ann@exa\r\n mple.org\r\nEND:VCARD\r\n",
         BookFormat::vcard,
         {"dell@example.org", "dq@work.example.com", "ann@example.org"}},
        {"vcard21-quoted-printable",
         "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\n=C3=B6rg\n"
         "EMAIL;PREF;INTERNET;QUOTED-PRINTABLE:joerg.m=\nueller@example.de\n"
         "EMAIL;INTERNET:second@example.de\nEND:VCARD\n",
         BookFormat::vcard,
         {"joerg.mueller@example.de", "second@example.de"}},
        {"vcard40-groups-photo-bom",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\r\nVERSION:4.0\r\n" +
             photo +
             "item1.EMAIL;TYPE=\"work,voice\":mailto:ITEM@example.net\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n"
             "END:VCARD\r\n",
         BookFormat::vcard,
         {"item@example.net"}},
        {"vcard-utf16",
         utf16le("BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:wide@example.com\r\nEND:VCARD\r\n", true),
         BookFormat::vcard,
         {"wide@example.com"}},
        {"csv-thunderbird",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Notes\r\n"
         "Dell,Quinn,\"Quinn, Dell\",,dell@example.org,dq@example.net,\"two\r\nlines, with a@b\"\r\n"
         ",,,,,,\r\n"
         "Ann,,Ann,,ANN@example.org,,\r\n",
         BookFormat::csv,
         {"dell@example.org", "dq@example.net", "ann@example.org"}},
        {"csv-google",
         "\xEF\xBB\xBF"
         "First Name,Middle Name,Last Name,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - "
         "Value\r\n"
         "Dell,,Quinn,* Home,dell@example.org ::: dell@home.example.org,Work,dq@example.net\r\n",
         BookFormat::csv,
         {"dell@example.org", "dell@home.example.org", "dq@example.net"}},
        {"csv-outlook-semicolons-utf16",
         utf16le("\"Title\";\"First Name\";\"Last Name\";\"E-mail Address\";\"E-mail Type\";"
                 "\"E-mail Display Name\";\"E-mail 2 Address\"\r\n"
                 ";\"Dell\";\"Quinn\";\"dell@example.org\";\"SMTP\";\"Dell Quinn (dell@example.org)\";"
                 "\"/o=ExchangeLabs/ou=Exchange\"\r\n",
                 true),
         BookFormat::csv,
         {"dell@example.org"}},
        // UTF-16 without a mark is told by the first 64 bytes alone, however
        // many came in the first piece.
        {"utf16-without-mark-then-other-bytes",
         utf16le("E-mail\r\nann@example.org\r\n       ", false) + std::string(200, 'x'),
         BookFormat::csv,
         {"ann@example.org"}},
        {"csv-pellacot",
         "E-mail Address\r\nann@example.org\r\nbob@example.org\r\n",
         BookFormat::csv,
         {"ann@example.org", "bob@example.org"}},
        {"mutt",
         "# my aliases\n"
         "alias dell \"Quinn, Dell\" <dell@example.org>\n"
         "alias -group work -group friends bob Bob <bob@example.org>, carol@example.org (Carol)\n"
         "alias cost \"Cash \\$HOME\" <cost@example.com> # not@comment.example.com\n"
         "set realname=\"me@example.com\"\n"
         "alias long \\\n  long@example.com\n",
         BookFormat::mutt,
         {"dell@example.org", "bob@example.org", "carol@example.org", "cost@example.com",
          "long@example.com"}},
        {"abook",
         "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n\n"
         "[0]\nname=Quinn, Dell\nemail=dell@example.org,dq@example.net\nnick=dell\n\n"
         "[1]\nname=Ann\nemail=ann@example.org\n",
         BookFormat::abook,
         {"dell@example.org", "dq@example.net", "ann@example.org"}},
        {"list",
         "Ann@Example.org\r\n\r\nbob@example.org\r\n",
         BookFormat::list,
         {"ann@example.org", "bob@example.org"}},
        {"empty", "\r\n  \n", BookFormat::empty, {}},
    };
}

// GoogleTest prints a failing parameter with this; printing only the label keeps the 3 MiB photo
// case out of failure messages.
void PrintTo(const Book& book, std::ostream* out) { *out << book.name; }

// What one piece-wise reading gave: the format from finish(), which may hold none, and the
// addresses found.
struct Reading {
    std::optional<BookFormat> format;
    std::set<std::string> addresses;
};

// KnownAddresses is only asked for its size and for membership here, so the found set is rebuilt
// by asking about every address any book expects. Addresses that no book lists show up only as a
// size mismatch.
Reading readinpieces(std::string_view bytes, std::size_t piece) {
    KnownAddresses known;
    BookReader reader(known);
    // substr clamps the last slice to what is left, so a file need not be a multiple of the piece
    // size; feeding stops once the reader refuses.
    for (std::size_t i = 0; i < bytes.size() && !reader.refused(); i += piece)
        reader.feed(bytes.substr(i, piece));
    Reading reading{reader.finish(), {}};
    for (const Book& book : books())
        for (const std::string& address : book.addresses)
            if (known.contains(address)) reading.addresses.insert(address);
    // A known count above the matched count means the reader made up or mangled an address.
    EXPECT_EQ(known.size(), reading.addresses.size()) << "addresses found that no book holds";
    return reading;
}

class EveryBook : public ::testing::TestWithParam<Book> {};

// bytes.size() + 1 hands the whole file over in one feed. Pieces of 1, 2 and 7 bytes cut
// multi-byte characters, line endings and folds at every odd place. 4096 and 65536 cut the large
// case at buffer-sized boundaries.
TEST_P(EveryBook, GivesItsAddressesWhateverPiecesItComesIn) {
    const Book& book = GetParam();
    for (const std::size_t piece : {book.bytes.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{7},
                                    std::size_t{4096}, std::size_t{65536}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        // Only the photo case is above 1 << 20 = 1048576 bytes, so every other case is also read a
        // byte at a time.
        if (piece == 1 && book.bytes.size() > (1 << 20)) continue;  // a byte at a time would take long
        const Reading reading = readinpieces(book.bytes, piece);
        EXPECT_EQ(reading.format, book.format);
        EXPECT_EQ(reading.addresses, book.addresses);
    }
}

// The file-level entry point must agree with the piece-wise reader on the format and on exactly
// the same addresses.
TEST_P(EveryBook, ReadsFromItsFile) {
    const Book& book = GetParam();
    TempFolder dir;
    KnownAddresses known;
    const BookReading reading = readaddressbook(dir.write("book", book.bytes), known);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.format, book.format);
    // The size check together with the per-address checks proves known holds the expected set and
    // nothing more.
    EXPECT_EQ(known.size(), book.addresses.size());
    for (const std::string& address : book.addresses) EXPECT_TRUE(known.contains(address)) << address;
}

// Test names take only letters, digits and underscores, so "vcard-utf16" becomes "vcard_utf16".
INSTANTIATE_TEST_SUITE_P(Formats, EveryBook, ::testing::ValuesIn(books()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

// What is no address book is refused with the formats Pellacot reads,
// whatever its size: the first 64 KiB tell.
TEST(AddressBook, AnythingElseIsRefusedByItsStart) {
    TempFolder dir;
    // An mbox start, a CSV without an e-mail column, 100000 plain bytes, a binary start followed
    // by 200000 bytes, and a list whose second line is no address: one bad line refuses the whole
    // list.
    const std::string cases[] = {
        "From ann@example.org Mon Jan  1 00:00:00 2024\nSubject: mail, not a book\n\n",
        "Name,Phone\r\nAnn,123\r\n",
        std::string(100000, 'x'),
        std::string("\0\1\2\3", 4) + std::string(200000, '\xFF'),
        "ann@example.org\nthis line is no address\n",
    };
    for (const std::string& bytes : cases) {
        KnownAddresses known;
        const BookReading reading = readaddressbook(dir.write("notabook.txt", bytes), known);
        EXPECT_FALSE(reading.ok) << bytes.substr(0, 40);
        EXPECT_EQ(reading.error,
                  dir / "notabook.txt" +
                      " is no address book Pellacot reads: give a vCard file or a folder of "
                      "them, a CSV file with an e-mail column (Thunderbird, Google, Outlook), a "
                      "mutt alias file, an abook addressbook or a list of addresses, one a line");
        // Even the last case's valid first line must not remain in known once the file is refused.
        EXPECT_TRUE(known.empty());
    }
}

// khard, vdirsyncer and Evolution keep one card a file; vdirsyncer keeps
// each collection in a subfolder. Other files beside the cards are theirs.
TEST(AddressBook, AFolderIsEveryCardInItAndItsSubfolders) {
    TempFolder dir;
    // One collection at the top and one in a subfolder, as vdirsyncer lays them out.
    std::filesystem::create_directories(dir / "book/work");
    dir.write("book/a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a@example.org\r\nEND:VCARD\r\n");
    // The extension is matched regardless of case, and .vcard counts as well as .vcf.
    dir.write("book/work/b.VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:b@example.org\r\nEND:VCARD\r\n");
    dir.write("book/c.vcard", "BEGIN:VCARD\nVERSION:4.0\nEMAIL:c@example.org\nEND:VCARD\n");
    // A non-card file beside the cards is passed over, even though it holds an address.
    dir.write("book/notes.txt", "d@example.org\n");
    // A .vcf holding no card is passed over without failing the folder and is not counted in
    // files.
    dir.write("book/broken.vcf", "no card at all");
    // A link to a card outside the folder is not followed (Windows tests make no links).
    if (testing::nosymlinks().empty()) {
        ASSERT_TRUE(testing::makesymlink(dir / "elsewhere.vcf", dir / "book/link.vcf"));
    }
    // The link's target is written only after the link is made, and it lies outside the book
    // folder.
    dir.write("elsewhere.vcf", "BEGIN:VCARD\r\nEMAIL:e@example.org\r\nEND:VCARD\r\n");

    KnownAddresses known;
    const BookReading reading = readaddressbook(dir / "book", known);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.format, BookFormat::vdir);
    // Only a.vcf, b.VCF and c.vcard are counted; the broken card, the notes and the link are not.
    EXPECT_EQ(reading.files, 3);
    EXPECT_EQ(known.size(), 3u);
    for (const char* address : {"a@example.org", "b@example.org", "c@example.org"})
        EXPECT_TRUE(known.contains(address)) << address;
}

TEST(AddressBook, WhatCannotBeReadSaysWhy) {
    TempFolder dir;
    KnownAddresses known;
    // The error text ends with the system's own message for a missing file.
    BookReading reading = readaddressbook(dir / "missing.vcf", known);
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error,
              "Cannot read the address book " + dir / "missing.vcf" + ": No such file or directory");

    // Where FIFOs cannot be made, the test ends here after the missing-file half.
    if (testing::skippedcase("a FIFO", testing::nofifos())) return;
    ASSERT_TRUE(testing::makefifo(dir / "fifo"));
    // Opening a FIFO for reading blocks until some writer opens it, so the reader has to refuse by
    // file type first.
    reading = readaddressbook(dir / "fifo", known);  // must not wait for a writer
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, "Cannot read the address book " + dir / "fifo" + ": it is no regular file");
}

}  // namespace
}  // namespace pellacot::books
