#include "output/outputkind.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pellacot {
namespace {

const std::map<int, std::string>& namedcharacters() {
    static const std::map<int, std::string> names = {
        {10, "line feed"},     {13, "carriage return"},
        {32, "space"},         {33, "exclamation mark"},
        {34, "double quote"},  {35, "number sign"},
        {38, "ampersand"},     {39, "single quote"},
        {42, "asterisk"},      {44, "comma"},
        {45, "hyphen"},        {46, "dot"},
        {47, "slash"},         {58, "colon"},
        {59, "semi-colon"},    {61, "equal sign"},
        {63, "question mark"}, {64, "at"},
        {92, "backslash"},     {95, "underscore"},
        {124, "vertical bar"}, {126, "tilde"},
    };
    return names;
}

// Every byte: the 22 named ones by name, all others (letters, digits, other
// punctuation, the remaining control characters, 127..255) as themselves.
TEST(CharacterName, NamesExactlyTheTableAndEchoesEverythingElse) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char c = static_cast<char>(code);
        const auto named = namedcharacters().find(code);
        const std::string expected = named != namedcharacters().end() ? named->second : std::string(1, c);
        EXPECT_EQ(charactername(c), expected);
        EXPECT_EQ(describeseparator(std::string(1, c)), "\"" + expected + "\"");
    }
}

TEST(DescribeSeparator, QuotesAndJoinsTheNames) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", "\"no characters\""},
        {",", "\"comma\""},
        {"\r\n", "\"carriage return\" and \"line feed\""},
        {"x ", "\"x\" and \"space\""},
        {"ab", "\"a\" and \"b\""},
        {"\n\r", "\"line feed\" and \"carriage return\""},
        {"\t;", "\"\t\" and \"semi-colon\""},
        {std::string("\0\xff", 2), std::string("\"\0\" and \"\xff\"", 11)},
        // The dialog never holds more than two, but nothing is dropped here.
        {"@@@", "\"at\" and \"at\" and \"at\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describeseparator(c.text), c.expected);
    }
}

TEST(ChangeExtension, ReplacesTheLastExtensionOfTheFileName) {
    struct Case {
        std::string path;
        std::string wanted;
        std::string expected;
    };
    const Case cases[] = {
        {"/out/list.csv", ".txt", "/out/list.txt"},
        {"/out/list.txt", ".csv", "/out/list.csv"},
        // Compared byte for byte, so another spelling is replaced.
        {"list.TXT", ".txt", "list.txt"},
        {"/out/list.Csv", ".csv", "/out/list.csv"},
        {"/out/list", ".txt", "/out/list.txt"},
        {"", ".txt", ".txt"},
        {"", ".csv", ".csv"},
        {"/out/list.txt", ".txt", "/out/list.txt"},
        {"list.csv", ".csv", "list.csv"},
        // Only the last extension goes.
        {"/out/archive.tar.gz", ".txt", "/out/archive.tar.txt"},
        {"/out/list.", ".txt", "/out/list.txt"},
        // A file name whose last dot is its first character has no stem.
        {"/out/.csv", ".txt", "/out/.txt"},
        {"/out/.profile", ".csv", "/out/.csv"},
        {".txt", ".txt", ".txt"},
        // A dot in a folder name is not an extension.
        {"/my.folder/list", ".csv", "/my.folder/list.csv"},
        {"/my.folder/list.txt", ".csv", "/my.folder/list.csv"},
        {"rel.d/sub/out", ".txt", "rel.d/sub/out.txt"},
        {"/out/", ".txt", "/out/.txt"},
        {"/", ".csv", "/.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " -> " + c.wanted);
        EXPECT_EQ(changeextension(c.path, c.wanted), c.expected);
    }
}

}  // namespace
}  // namespace pellacot
