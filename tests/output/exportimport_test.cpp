// The exports read back by the real programs that import them, where they
// exist on this system (khard, abook, mutt, Python's json module), and the
// CSV presets read back column by column.

#include "output/contactuid.hpp"
#include "output/exporttext.hpp"
#include "output/exportwriter.hpp"

#include "output/exportcases.hpp"
#include "output/exportsupport.hpp"
#include "platform/files.hpp"
#include "support/systemfiles.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using testing::ExportCase;
using testing::exportcases;
using testing::findprogram;
using testing::readbytes;
using testing::runprogram;
using testing::TempFolder;
using testing::writebytes;

// Names built from the characters that need care in some format.
std::vector<Contact> awkwardcontacts(unsigned seed, int count) {
    static const std::vector<std::string> pieces = {"\"",
                                                    "\\",
                                                    "$",
                                                    "`",
                                                    "#",
                                                    "'",
                                                    "(",
                                                    ")",
                                                    ",",
                                                    ";",
                                                    ":",
                                                    "<",
                                                    ">",
                                                    "@",
                                                    " ",
                                                    "\t",
                                                    "\r",
                                                    "\n",
                                                    std::string(1, '\0'),
                                                    "\x1b",
                                                    "{",
                                                    "}",
                                                    "%",
                                                    "!",
                                                    "=",
                                                    "a",
                                                    "Z",
                                                    "9",
                                                    "\xC3\xBC",
                                                    "\xE5\xB1\xB1",
                                                    "\xE9",
                                                    "\xFF",
                                                    "\\n",
                                                    "\\,",
                                                    "$HOME",
                                                    "${X}",
                                                    "\r\n",
                                                    "=?utf-8?q?x?="};
    std::mt19937 random(seed);
    std::vector<Contact> contacts;
    for (int i = 0; i < count; ++i) {
        std::string name;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) name += pieces[random() % pieces.size()];
        contacts.push_back({"f" + std::to_string(i) + "@example.com", name, 1, {}, {}});
    }
    return contacts;
}

// The name and address of a line mutt prints for an alias: "address",
// "Name <address>" or "\"Quoted \\\"Name\\\"\" <address>".
std::pair<std::string, std::string> splitmuttline(const std::string& line) {
    if (line.empty() || line.back() != '>') return {"", line};
    const auto open = line.rfind(" <");
    if (open == std::string::npos) return {"", line};
    std::string name = line.substr(0, open);
    const std::string address = line.substr(open + 2, line.size() - open - 3);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        std::string unquoted;
        for (std::size_t k = 1; k + 1 < name.size(); ++k) {
            if (name[k] == '\\') ++k;
            unquoted += name[k];
        }
        name = unquoted;
    }
    return {name, address};
}

#define REQUIRE_PROGRAM(name) \
    if (!findprogram(name)) GTEST_SKIP() << name " is not installed (Debian package " name ")"

class RealImport : public ::testing::Test {
protected:
    TempFolder dir;
    const std::vector<ExportCase> cases = exportcases();
    const std::vector<Contact> contacts = testing::contactsof(cases);
    // The programs read their own settings from a home of their own, never the user's.
    std::vector<std::string> environment() const {
        return {"HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.path() + "/config", "LC_ALL=C.UTF-8"};
    }

    // What abook reads of a file it converts: each address with its name,
    // and abook's own output for the failure messages.
    struct AbookReading {
        int status = -1;
        std::string output;
        std::map<std::string, std::string> names;
    };
    AbookReading abookread(const std::string& informat, const std::string& file) const {
        const auto run = runprogram({"abook", "--convert", "--informat", informat, "--infile", file,
                                     "--outformat", "custom", "--outformatstr", "{email}\t{name}"},
                                    environment());
        AbookReading reading{run.status, run.output, {}};
        for (const auto& row : tabrows(run.output)) {
            // A tab inside a name splits it too; put it together again.
            std::string name = row.size() > 1 ? row[1] : "";
            for (std::size_t k = 2; k < row.size(); ++k) name += "\t" + row[k];
            if (!row[0].empty()) reading.names[row[0]] = name;
        }
        return reading;
    }

    // Lines "key<TAB>value..." of a program's output, split at tabs.
    static std::vector<std::vector<std::string>> tabrows(const std::string& output) {
        std::vector<std::vector<std::string>> rows;
        std::size_t start = 0;
        while (start < output.size()) {
            auto end = output.find('\n', start);
            if (end == std::string::npos) end = output.size();
            std::vector<std::string> fields;
            std::string line = output.substr(start, end - start);
            std::size_t from = 0;
            for (;;) {
                const auto tab = line.find('\t', from);
                fields.push_back(line.substr(from, tab - from));
                if (tab == std::string::npos) break;
                from = tab + 1;
            }
            rows.push_back(fields);
            start = end + 1;
        }
        return rows;
    }
};

// The address book holds one card per file, as vdirsyncer and khard keep them.
TEST_F(RealImport, KhardReadsEveryCardWithItsNameAndAddress) {
    REQUIRE_PROGRAM("khard");
    const std::string book = dir / "book";
    ASSERT_TRUE(platform::makefolder(book, 0700));
    for (const auto& c : cases) {
        ExportWriter writer(ExportFormat::vcard);
        std::string card;
        writer.begin(card);
        ASSERT_TRUE(writer.add(c.contact, card));
        writer.end(card);
        writebytes(book + "/" + contactuid(c.contact.address) + ".vcf", card);
    }
    const std::string config =
        dir.write("khard.conf", "[addressbooks]\n[[pellacot]]\npath = " + book +
                                    "\n[general]\ndefault_action = list\n[contact table]\n"
                                    "display = formatted_name\n[vcard]\nskip_unparsable = no\n");

    // The formatted name and the address of every card. A name may hold a
    // line break, so each record is looked for whole in the output.
    const auto emails = runprogram({"khard", "-c", config, "email", "--parsable"}, environment());
    ASSERT_EQ(emails.status, 0) << emails.output;
    const std::string emailout = "\n" + emails.output;
    for (const auto& c : cases) {
        EXPECT_NE(emailout.find("\n" + c.contact.address + "\t" + c.card + "\tINTERNET\n"), std::string::npos)
            << c.contact.address << " as " << c.card << " in:\n"
            << emails.output;
    }

    // The structured name, shown "Family, Given", and the UID of every card.
    const auto list =
        runprogram({"khard", "-c", config, "list", "--parsable", "-d", "last_name"}, environment());
    ASSERT_EQ(list.status, 0) << list.output;
    const std::string listout = "\n" + list.output;
    for (const auto& c : cases) {
        const std::string shown = !c.family.empty()  ? c.family + ", " + c.given
                                  : !c.given.empty() ? c.given
                                                     : c.card;
        EXPECT_NE(listout.find("\n" + contactuid(c.contact.address) + "\t" + shown + "\tpellacot\n"),
                  std::string::npos)
            << c.contact.address << " as " << shown << " in:\n"
            << list.output;
    }
}

// abook's vCard reader takes each line as it is: it neither unescapes nor
// joins folded lines. Names that need neither come back exactly; every
// address comes back whatever the name.
TEST_F(RealImport, AbookReadsEveryAddressOfTheVcardFile) {
    REQUIRE_PROGRAM("abook");
    const std::string file = dir.write("all.vcf", exportcontacts(ExportFormat::vcard, contacts));
    auto read = abookread("vcard", file);
    ASSERT_EQ(read.status, 0) << read.output;
    auto& names = read.names;

    std::size_t exact = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact.address);
        ASSERT_TRUE(names.contains(c.contact.address)) << read.output;
        const bool plainline = c.card.find_first_of("\\,;\n") == std::string::npos && 3 + c.card.size() <= 75;
        if (plainline) {
            EXPECT_EQ(names[c.contact.address], c.card);
            ++exact;
        }
    }
    EXPECT_EQ(names.size(), cases.size());
    EXPECT_GE(exact, 12u);  // the check above is not vacuous
}

// mutt itself expands every alias to the name and address it was given.
TEST_F(RealImport, MuttExpandsEveryAliasToItsNameAndAddress) {
    REQUIRE_PROGRAM("mutt");
    const std::string file = dir.write("aliases", exportcontacts(ExportFormat::mutt, contacts));
    const std::string rc = dir.write("muttrc", "set charset=utf-8\nsource " + file + "\n");
    std::vector<std::string> args = {"mutt", "-n", "-F", rc, "-A"};
    std::vector<std::string> keys;
    const std::string text = *readbytes(file);
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        keys.push_back(line.substr(6, line.find(' ', 6) - 6));
        start = end + 1;
    }
    ASSERT_EQ(keys.size(), cases.size());
    args.insert(args.end(), keys.begin(), keys.end());
    const auto run = runprogram(args, environment());
    ASSERT_EQ(run.status, 0) << run.output;

    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.output.size();) {
        const auto end = run.output.find('\n', start);
        lines.push_back(run.output.substr(start, end - start));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), cases.size()) << run.output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.contact.address);
        const auto [name, address] = splitmuttline(lines[i]);
        EXPECT_EQ(address, c.contact.address);
        EXPECT_EQ(name, c.mutt);
    }
}

// abook's mutt reader is simpler than mutt: it does not undo backslash
// escapes (so a name with a quote, a backslash, "$", "`" or "#" keeps them)
// and keeps 79 bytes of a name. Everything else comes back exactly, and
// every address does, also for names that hold an "@".
TEST_F(RealImport, AbookReadsEveryAliasOfTheMuttFile) {
    REQUIRE_PROGRAM("abook");
    const std::string file = dir.write("aliases", exportcontacts(ExportFormat::mutt, contacts));
    const auto run = runprogram({"abook", "--convert", "--informat", "mutt", "--infile", file, "--outformat",
                                 "custom", "--outformatstr", "{email}\t{name}\t{nick}"},
                                environment());
    ASSERT_EQ(run.status, 0) << run.output;
    std::map<std::string, std::vector<std::string>> byaddress;
    for (const auto& row : tabrows(run.output))
        if (row.size() >= 3) byaddress[row[0]] = row;

    std::set<std::string> nicks;
    std::size_t exact = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact.address);
        ASSERT_TRUE(byaddress.contains(c.contact.address)) << run.output;
        const auto& row = byaddress[c.contact.address];
        // Tabs in a name come back as they are, so the nick is the last field.
        nicks.insert(row.back());
        std::string name = row[1];
        for (std::size_t k = 2; k + 1 < row.size(); ++k) name += "\t" + row[k];
        const bool readable = c.mutt.find_first_of("\"\\$`#") == std::string::npos && c.mutt.size() <= 79;
        if (readable) {
            EXPECT_EQ(name, c.mutt.empty() ? c.contact.address : c.mutt);
            ++exact;
        }
    }
    EXPECT_EQ(byaddress.size(), cases.size());
    EXPECT_EQ(nicks.size(), cases.size());
    EXPECT_GE(exact, 15u);
}

// abook's own file needs no escapes: abook reads every name back exactly,
// commas, quotes, backslashes and "$" included (its vCard and mutt readers
// keep the escapes those formats need), controls but the tab as symbols,
// up to its own limit of 80 bytes.
TEST_F(RealImport, AbookReadsItsOwnFormatExactly) {
    REQUIRE_PROGRAM("abook");
    std::vector<Contact> all = contacts;
    const auto awkward = awkwardcontacts(13, 300);
    all.insert(all.end(), awkward.begin(), awkward.end());
    const std::string file = dir.write("addressbook", exportcontacts(ExportFormat::abook, all));
    auto read = abookread("abook", file);
    ASSERT_EQ(read.status, 0) << read.output;
    auto& names = read.names;
    ASSERT_EQ(names.size(), all.size()) << read.output;
    for (const Contact& c : all) {
        SCOPED_TRACE(::testing::PrintToString(c.name));
        std::string name = showcontrols(repairutf8(c.name), ControlKeep::tab);
        const auto first = name.find_first_not_of(" \t");
        name = first == std::string::npos ? c.address
                                          : name.substr(first, name.find_last_not_of(" \t") - first + 1);
        // abook keeps the first 80 bytes of a name, whatever wrote it.
        EXPECT_EQ(names[c.address], name.substr(0, 80));
    }
    EXPECT_EQ(names["doe@example.com"], "Doe, John");
    EXPECT_EQ(names["cost@example.com"], "Cash $HOME `id` #1");
}

// The name a reader should show for any name: valid UTF-8, controls kept by
// the format as they are and the rest as symbols, empty when only white space.
std::string expectedname(const std::string& raw, ControlKeep keep) {
    std::string name = showcontrols(repairutf8(raw), keep);
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) return "";
    return name;
}

TEST_F(RealImport, KhardReadsCardsWhateverTheirNamesHold) {
    REQUIRE_PROGRAM("khard");
    const std::string book = dir / "book";
    ASSERT_TRUE(platform::makefolder(book, 0700));
    const auto awkward = awkwardcontacts(7, 300);
    for (const auto& c : awkward) {
        ExportWriter writer(ExportFormat::vcard);
        std::string card;
        ASSERT_TRUE(writer.add(c, card));
        writebytes(book + "/" + contactuid(c.address) + ".vcf", card);
    }
    const std::string config = dir.write("khard.conf", "[addressbooks]\n[[pellacot]]\npath = " + book +
                                                           "\n[contact table]\ndisplay = formatted_name\n"
                                                           "[vcard]\nskip_unparsable = no\n");
    const auto run = runprogram({"khard", "-c", config, "email", "--parsable"}, environment());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string output = "\n" + run.output;
    for (const auto& c : awkward) {
        std::string name = expectedname(c.name, ControlKeep::tabbreaks);
        // A vCard line break is a line feed, however the name broke its line.
        std::string broken;
        for (std::size_t k = 0; k < name.size(); ++k) {
            if (name[k] == '\r' && k + 1 < name.size() && name[k + 1] == '\n') continue;
            broken += name[k] == '\r' ? '\n' : name[k];
        }
        name = broken;
        if (name.empty()) name = c.address;
        EXPECT_NE(output.find("\n" + c.address + "\t" + name + "\tINTERNET\n"), std::string::npos)
            << ::testing::PrintToString(c.name) << " expected as " << ::testing::PrintToString(name);
    }
}

TEST_F(RealImport, MuttReadsAliasesWhateverTheirNamesHold) {
    REQUIRE_PROGRAM("mutt");
    const auto awkward = awkwardcontacts(11, 300);
    const std::string file = dir.write("aliases", exportcontacts(ExportFormat::mutt, awkward));
    const std::string rc = dir.write("muttrc", "set charset=utf-8\nsource " + file + "\n");
    std::vector<std::string> args = {"mutt", "-n", "-F", rc, "-A"};
    const std::string text = *readbytes(file);
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        args.push_back(line.substr(6, line.find(' ', 6) - 6));
        start = end + 1;
    }
    ASSERT_EQ(args.size(), 5 + awkward.size());
    const auto run = runprogram(args, environment());
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t start = 0;
    for (const auto& c : awkward) {
        const auto end = run.output.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string shown = run.output.substr(start, end - start);
        start = end + 1;
        const std::string name = expectedname(c.name, ControlKeep::tab);
        SCOPED_TRACE(::testing::PrintToString(c.name));
        const auto [shownname, shownaddress] = splitmuttline(shown);
        EXPECT_EQ(shownname, name) << shown;
        EXPECT_EQ(shownaddress, c.address) << shown;
    }
}

// Python's json module is a strict reader: every line must be one object
// with the five fields, the name exactly as given (repaired to UTF-8 where
// it was not), the dates parsing back to the same seconds.
TEST_F(RealImport, PythonReadsEveryJsonLine) {
    REQUIRE_PROGRAM("python3");
    const std::string file = dir.write("all.jsonl", exportcontacts(ExportFormat::json, contacts));
    const std::string script =
        "import json, sys, datetime\n"
        "def secs(s):\n"
        "    if s is None: return 'null'\n"
        "    return str(int(datetime.datetime.fromisoformat(s.replace('Z', '+00:00')).timestamp()))\n"
        "for line in open(sys.argv[1], encoding='utf-8', newline='\\n'):\n"
        "    o = json.loads(line)\n"
        "    assert sorted(o) == ['address', 'first', 'from', 'last', 'messages', 'name', 'sent_to'], o\n"
        "    assert all(isinstance(o[k], int) for k in ('messages', 'from', 'sent_to'))\n"
        "    print(o['address'], o['name'].encode('utf-8').hex(), o['messages'], secs(o['first']), "
        "secs(o['last']),\n"
        "          sep='\\t')\n";
    const auto run = runprogram({"python3", "-c", script, file}, environment());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = tabrows(run.output);
    ASSERT_EQ(rows.size(), cases.size()) << run.output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.contact.address);
        ASSERT_EQ(rows[i].size(), 5u);
        std::string hex;
        for (const char ch : c.json) {
            static const char* digits = "0123456789abcdef";
            hex += digits[static_cast<unsigned char>(ch) >> 4];
            hex += digits[static_cast<unsigned char>(ch) & 15];
        }
        EXPECT_EQ(rows[i][0], c.contact.address);
        EXPECT_EQ(rows[i][1], hex);
        EXPECT_EQ(rows[i][2], std::to_string(c.contact.messages));
        EXPECT_EQ(rows[i][3], c.contact.first ? std::to_string(*c.contact.first) : "null");
        EXPECT_EQ(rows[i][4], c.contact.last ? std::to_string(*c.contact.last) : "null");
    }
}

std::string decode1252(std::string in) {
    iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
    std::string out(in.size() * 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcleft = in.size(), dstleft = out.size();
    const std::size_t r = ::iconv(cd, &src, &srcleft, &dst, &dstleft);
    ::iconv_close(cd);
    EXPECT_NE(r, static_cast<std::size_t>(-1));
    out.resize(out.size() - dstleft);
    return out;
}

// A spreadsheet that opens the CSV file shows every name and address as the
// text it is and runs none as a formula. Gnumeric's ssconvert opens it as a
// double click would and writes back what the cells show.
TEST_F(RealImport, ASpreadsheetShowsFormulaNamesAndAddressesAsText) {
    REQUIRE_PROGRAM("ssconvert");
    const auto formulas = testing::formulacases();
    struct Column {
        ExportFormat format;
        std::string address, display;
    } const presets[] = {
        {ExportFormat::csvthunderbird, "Primary Email", "Display Name"},
        {ExportFormat::csvoutlook, "E-mail Address", "E-mail Display Name"},
        {ExportFormat::csvgoogle, "E-mail 1 - Value", ""},
    };
    for (const Column& preset : presets) {
        SCOPED_TRACE(exportformatname(preset.format));
        const std::string in =
            dir.write("in.csv", exportcontacts(preset.format, testing::contactsof(formulas)));
        const std::string out = dir / "out.csv";
        const auto run = runprogram({"ssconvert", in, out}, environment());
        ASSERT_EQ(run.status, 0) << run.output;
        std::string shown = readbytes(out).value_or("");
        if (shown.starts_with("\xEF\xBB\xBF")) shown.erase(0, 3);
        const auto records = testing::readcsv(shown);
        ASSERT_TRUE(records) << shown;
        ASSERT_EQ(records->size(), formulas.size() + 1) << shown;
        const auto& header = records->front();
        const auto column = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
        };
        ASSERT_LT(column(preset.address), header.size()) << shown;
        for (std::size_t r = 0; r < formulas.size(); ++r) {
            const Contact& c = formulas[r].contact;
            SCOPED_TRACE(c.address);
            const auto& row = (*records)[r + 1];
            ASSERT_GT(row.size(), column(preset.address));
            EXPECT_EQ(row[column(preset.address)], c.address);
            if (!preset.display.empty()) {
                ASSERT_GT(row.size(), column(preset.display));
                EXPECT_EQ(row[column(preset.display)], c.name);
            }
        }
    }
}

struct Preset {
    ExportFormat format;
    std::string given, family, address, display;  // column names; display empty where the preset has none
};

// Every preset read back with an RFC 4180 reader: the header is the
// importer's, every row has its width, every name and address sits in its column.
TEST(CsvReadBack, EveryNameAndAddressSitsInItsColumn) {
    const Preset presets[] = {
        {ExportFormat::csvthunderbird, "First Name", "Last Name", "Primary Email", "Display Name"},
        {ExportFormat::csvgoogle, "First Name", "Last Name", "E-mail 1 - Value", ""},
        {ExportFormat::csvoutlook, "First Name", "Last Name", "E-mail Address", "E-mail Display Name"},
    };
    const auto all = exportcases();
    // Outlook once with every case (UTF-8), once with those Windows-1252 holds.
    std::vector<ExportCase> western;
    for (const auto& c : all)
        if (c.contact.address != "yamada@example.jp" && c.contact.address != "long@example.com" &&
            c.contact.address != "nul@example.com")
            western.push_back(c);

    for (const auto& preset : presets) {
        for (const std::vector<ExportCase>* cases :
             {&all, static_cast<const std::vector<ExportCase>*>(&western)}) {
            SCOPED_TRACE(std::string(exportformatname(preset.format)) +
                         (cases == &all ? " all" : " western"));
            const auto contacts = testing::contactsof(*cases);
            std::string bytes = exportcontacts(preset.format, contacts);
            const auto encoding = exportencoding(preset.format, contacts);
            if (preset.format == ExportFormat::csvoutlook) {
                EXPECT_EQ(encoding, cases == &all ? ExportEncoding::utf8bom : ExportEncoding::windows1252);
            }
            if (encoding == ExportEncoding::utf8bom) {
                ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
                bytes.erase(0, 3);
            } else {
                ASSERT_EQ(encoding, ExportEncoding::windows1252);
                bytes = decode1252(bytes);
            }
            ASSERT_TRUE(testing::isutf8(bytes));
            const auto records = testing::readcsv(bytes);
            ASSERT_TRUE(records);
            ASSERT_EQ(records->size(), cases->size() + 1);
            const auto& header = records->front();
            const auto column = [&](const std::string& name) {
                for (std::size_t i = 0; i < header.size(); ++i)
                    if (header[i] == name) return i;
                ADD_FAILURE() << "no column " << name;
                return std::size_t{0};
            };
            for (std::size_t r = 0; r < cases->size(); ++r) {
                const auto& c = (*cases)[r];
                const auto& row = (*records)[r + 1];
                SCOPED_TRACE(c.contact.address);
                ASSERT_EQ(row.size(), header.size());
                EXPECT_EQ(row[column(preset.given)], c.given);
                EXPECT_EQ(row[column(preset.family)], c.family);
                EXPECT_EQ(row[column(preset.address)], c.contact.address);
                if (!preset.display.empty()) {
                    EXPECT_EQ(row[column(preset.display)], c.text);
                }
                // Nothing else is filled but Outlook's e-mail type.
                std::size_t filled = 0;
                for (const auto& field : row) filled += field.empty() ? 0 : 1;
                const std::size_t expected = (c.given.empty() ? 0 : 1) + (c.family.empty() ? 0 : 1) + 1 +
                                             (preset.display.empty() || c.text.empty() ? 0 : 1) +
                                             (preset.format == ExportFormat::csvoutlook ? 1 : 0);
                EXPECT_EQ(filled, expected);
            }
        }
    }
}

}  // namespace
}  // namespace pellacot
