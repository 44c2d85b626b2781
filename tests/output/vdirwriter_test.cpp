// A vCard folder as address books keep it: one card a file, named by its
// UID; cards Pellacot wrote are updated, everything else is left alone.

#include "output/vdirwriter.hpp"
#include "output/contactuid.hpp"
#include "output/exportparts.hpp"

#include "output/exportsupport.hpp"
#include "platform/files.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <set>

namespace pellacot {
namespace {

using testing::findprogram;
using testing::namesin;
using testing::readbytes;
using testing::runprogram;
using testing::TempFolder;

Contact person(const std::string& address, const std::string& name) {
    return Contact{address, name, 1, {}, {}};
}

std::string cardof(const Contact& contact) {
    std::string card;
    exportparts::appendvdircard(contact, card);
    return card;
}

// Only the exact bytes Pellacot wrote count as its card: any change by a
// person or a program makes the card theirs.
TEST(VdirCard, OnlyTheBytesPellacotWroteAreItsCard) {
    const std::string card = cardof(person("ann@example.org", "Ann Example"));
    EXPECT_NE(card.find("PRODID:-//Pellacot//Pellacot//EN\r\n"), std::string::npos);
    EXPECT_NE(card.find("\r\nX-PELLACOT-DIGEST:"), std::string::npos);
    EXPECT_TRUE(exportparts::iswrittencard(card));

    std::string phone = card;
    phone.insert(phone.find("EMAIL"), "TEL:+1 555 0100\r\n");
    std::string lf;
    for (const char c : card)
        if (c != '\r') lf += c;
    const std::string changed[] = {
        std::string(card).replace(card.find("Ann Example"), 3, "Anne"),
        phone,
        card + "BEGIN:VCARD\r\nEND:VCARD\r\n",
        lf,
        card.substr(0, card.size() - 2),
        std::string(card).replace(card.find("X-PELLACOT-DIGEST:") + 18, 1, "0"),
        cardof(person("bob@example.org", "Bob")).substr(0, card.find("X-PELLACOT")) +
            card.substr(card.find("X-PELLACOT")),
    };
    for (const std::string& bytes : changed) EXPECT_FALSE(exportparts::iswrittencard(bytes)) << bytes;
}

class Vdir : public ::testing::Test {
protected:
    TempFolder dir;
    const std::string folder = dir / "book";
    const Contact ann = person("ann@example.org", "Ann Example");
    const Contact bob = person("bob@example.org", "Bob");
    std::string pathof(const Contact& c) const { return folder + "/" + contactuid(c.address) + ".vcf"; }

    VdirCounts writeall(const std::vector<Contact>& contacts) {
        VdirWriter writer;
        std::string why;
        EXPECT_TRUE(writer.open(folder, why)) << why;
        for (const Contact& c : contacts) EXPECT_NE(writer.write(c), VdirWriter::Written::failed);
        return writer.counts();
    }
};

TEST_F(Vdir, AMissingFolderIsMadeWithACardPerContact) {
    const VdirCounts counts = writeall({ann, bob});
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(namesin(folder),
              (std::set<std::string>{contactuid(ann.address) + ".vcf", contactuid(bob.address) + ".vcf"}));
    EXPECT_EQ(readbytes(pathof(ann)), cardof(ann));

    VdirWriter writer;
    std::string why;
    EXPECT_FALSE(writer.open(dir / "no/such/folder", why));
    EXPECT_EQ(why, "Cannot make the folder " + dir / "no/such/folder" + ": No such file or directory");
}

// A second run: its own cards updated where something changed, nothing
// doubled; the user's cards, edited cards and other files stay as they were.
TEST_F(Vdir, ASecondRunUpdatesOnlyItsOwnUnchangedCards) {
    writeall({ann, bob});
    const std::string carol = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + contactuid("carol@example.org") +
                              "\r\nFN:Carol (typed by hand)\r\nEMAIL:carol@example.org\r\nEND:VCARD\r\n";
    dir.write("book/carol-by-hand.vcf", carol);
    dir.write("book/.hidden-state", "vdirsyncer's own");
    // Bob's card edited in an address book: a phone number added.
    std::string edited = *readbytes(pathof(bob));
    edited.insert(edited.find("EMAIL"), "TEL:+1 555 0100\r\n");
    dir.write("book/" + contactuid(bob.address) + ".vcf", edited);
    // A file that is no card has the name a new contact's card would get.
    platform::makefolder(folder + "/" + contactuid("dan@example.org") + ".vcf", 0700);

    const Contact newann = person("ann@example.org", "Ann B. Example");
    const VdirCounts counts = writeall({newann, bob, person("carol@example.org", "Carol"),
                                        person("dan@example.org", "Dan"), person("eve@example.org", "Eve")});
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.kept, 3);
    EXPECT_EQ(counts.unchanged, 0);
    EXPECT_EQ(readbytes(pathof(newann)), cardof(newann));
    EXPECT_EQ(readbytes(pathof(bob)), edited);
    EXPECT_EQ(readbytes(dir / "book/carol-by-hand.vcf"), carol);
    EXPECT_FALSE(testing::exists(pathof(person("carol@example.org", ""))));
    EXPECT_EQ(readbytes(dir / "book/.hidden-state"), "vdirsyncer's own");
    EXPECT_EQ(namesin(folder).size(), 6u);

    // The same again changes nothing.
    const VdirCounts again = writeall({newann});
    EXPECT_EQ(again.unchanged, 1);
    EXPECT_EQ(again.updated + again.added + again.kept, 0);
}

TEST(CardUids, FoldedAndGroupedUidsAreFound) {
    EXPECT_EQ(
        carduids(
            "BEGIN:VCARD\r\nUID:ABC-\r\n def\r\nEND:VCARD\r\nBEGIN:VCARD\nitem1.uid;X=1: x \nEND:VCARD\n"),
        (std::vector<std::string>{"abc-def", "x"}));
    EXPECT_TRUE(carduids("BEGIN:VCARD\r\nFN:UID:no\r\nEND:VCARD\r\n").empty());
}

#define REQUIRE_PROGRAM(name) \
    if (!findprogram(name)) GTEST_SKIP() << name " is not installed (Debian package " name ")"

// khard reads the folder as its address book: every card once, also after
// a second run into the same folder beside a card of the user's own.
TEST_F(Vdir, KhardListsEveryCardOnceAfterTwoRuns) {
    REQUIRE_PROGRAM("khard");
    std::vector<Contact> people;
    for (int i = 0; i < 40; ++i)
        people.push_back(person("p" + std::to_string(i) + "@example.org", "Person " + std::to_string(i)));
    writeall(people);
    dir.write("book/mine.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:mine-1\r\nFN:Mine\r\nN:;Mine;;;\r\n"
              "EMAIL:mine@example.org\r\nEND:VCARD\r\n");
    people.push_back(person("late@example.org", "Late Comer"));
    people[0].name = "Person Zero";
    const VdirCounts counts = writeall(people);
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.unchanged, 40 - 1);

    const std::string config = dir.write("khard.conf", "[addressbooks]\n[[book]]\npath = " + folder +
                                                           "\n[general]\ndefault_action = list\n"
                                                           "[vcard]\nskip_unparsable = no\n");
    const auto run =
        runprogram({"khard", "-c", config, "email", "--parsable"},
                   {"HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir / "config", "LC_ALL=C.UTF-8"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::multiset<std::string> listed;
    for (std::size_t start = 0; start < run.output.size();) {
        const auto end = run.output.find('\n', start);
        const std::string line = run.output.substr(start, end - start);
        if (line.find('\t') != std::string::npos) listed.insert(line.substr(0, line.find('\t')));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    std::multiset<std::string> expected = {"mine@example.org"};
    for (const Contact& c : people) expected.insert(c.address);
    EXPECT_EQ(listed, expected) << run.output;
    EXPECT_NE(run.output.find("p0@example.org\tPerson Zero\t"), std::string::npos) << run.output;
}

// vdirsyncer syncs the folder, as a filesystem storage of .vcf items, to
// another one: every card is an item of its own, with its UID.
TEST_F(Vdir, VdirsyncerSyncsEveryCardAsAnItem) {
    REQUIRE_PROGRAM("vdirsyncer");
    writeall({ann, bob, person("carol@example.org", "Carol, \"C\"")});
    platform::makefolder(dir / "copy", 0700);
    const std::string config =
        dir.write("vdirsyncer.conf",
                  "[general]\nstatus_path = \"" + dir / "status" +
                      "\"\n[pair book]\na = \"ours\"\nb = \"copy\"\ncollections = null\n"
                      "[storage ours]\ntype = \"filesystem\"\npath = \"" +
                      folder + "\"\nfileext = \".vcf\"\n[storage copy]\ntype = \"filesystem\"\npath = \"" +
                      dir / "copy" + "\"\nfileext = \".vcf\"\n");
    const std::vector<std::string> env = {"HOME=" + dir.path(), "LC_ALL=C.UTF-8"};
    auto run = runprogram({"vdirsyncer", "-c", config, "discover"}, env);
    ASSERT_EQ(run.status, 0) << run.output;
    run = runprogram({"vdirsyncer", "-c", config, "sync"}, env);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(namesin(dir / "copy").size(), 3u) << run.output;
    for (const auto& name : namesin(dir / "copy")) {
        const auto bytes = readbytes(dir / "copy/" + name);
        ASSERT_TRUE(bytes);
        const auto uids = carduids(*bytes);
        ASSERT_EQ(uids.size(), 1u);
        EXPECT_EQ(name, uids[0] + ".vcf");
    }
}

}  // namespace
}  // namespace pellacot
