#include "ui/historylist.hpp"

#include "support/scripteddesktop.hpp"
#include "support/tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using pellacot::testing::readbytes;
using pellacot::testing::TempFolder;
using pellacot::testing::writebytes;
using Items = std::vector<std::string>;

std::string crlflines(const Items& items) {
    std::string out;
    for (const auto& item : items) out += item + "\r\n";
    return out;
}

Items numbered(int count, const std::string& prefix = "item") {
    Items out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

class HistoryListTest : public ::testing::Test {
protected:
    HistoryListTest() {
        list.onrebuild = [this](const std::vector<HistoryEntry>& entries) { rebuilds.push_back(entries); };
    }

    void seed(const Items& items) { writebytes(dir.file("files.his"), crlflines(items)); }
    void load() { list.loadhistory(dir.path()); }
    std::optional<std::string> historyfile() const { return readbytes(dir.file("files.his")); }
    std::size_t shownentries() const { return rebuilds.empty() ? 0 : rebuilds.back().size(); }

    TempFolder dir;
    ScriptedDesktop desktop;
    HistoryList list{desktop};
    std::vector<std::vector<HistoryEntry>> rebuilds;
};

TEST_F(HistoryListTest, EmptyFolderGivesDefaultsAndTheFirstRebuildCreatesAnEmptyHistoryFile) {
    load();
    EXPECT_EQ(list.maxhist(), 10);
    EXPECT_EQ(list.maxitemlen(), 2000);
    EXPECT_TRUE(list.items().empty());
    EXPECT_TRUE(desktop.boxes.empty());
    ASSERT_EQ(rebuilds.size(), 1u);
    EXPECT_TRUE(rebuilds[0].empty());
    EXPECT_EQ(historyfile(), std::optional<std::string>(""));
    // The limits are written only when the user sets them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("max.his")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("maxlen.his")));
}

TEST_F(HistoryListTest, FileNamesAreTakenInTheProgramFolder) {
    list.histname = "dbx.his";
    list.maxhistname = "dbxmax.his";
    list.maxitemlenname = "shared.his";
    writebytes(dir.file("dbx.his"), "one\r\ntwo\r\n");
    writebytes(dir.file("dbxmax.his"), "4\r\n");
    writebytes(dir.file("shared.his"), "33\r\n");
    // A folder that already ends in a separator gets no second one.
    list.loadhistory(dir.path() + "/");
    EXPECT_EQ(list.histpath(), dir.file("dbx.his"));
    EXPECT_EQ(list.maxhistpath(), dir.file("dbxmax.his"));
    EXPECT_EQ(list.maxitemlenpath(), dir.file("shared.his"));
    EXPECT_EQ(list.items(), (Items{"one", "two"}));
    EXPECT_EQ(list.maxhist(), 4);
    EXPECT_EQ(list.maxitemlen(), 33);
    EXPECT_FALSE(std::filesystem::exists(dir.file("files.his")));
}

TEST_F(HistoryListTest, LimitFilesAreReadFromTheirFirstLineAndClampedIntoTheDialogRange) {
    struct Case {
        const char* file;
        const char* content;
        int maxhist;
        int maxitemlen;
        const char* warning;  // nullptr: no box
    };
    const Case cases[] = {
        {"max.his", "7\r\n", 7, 2000, nullptr},
        {"max.his", "7", 7, 2000, nullptr},
        {"max.his", "42\rrubbish\n", 42, 2000, nullptr},
        {"max.his", "0\r\n", 0, 2000, nullptr},
        {"max.his", "", 10, 2000, "Invalid number in max.his"},
        {"max.his", "abc\r\n", 10, 2000, "Invalid number in max.his"},
        {"max.his", "\r\n5\r\n", 10, 2000, "Invalid number in max.his"},
        {"max.his", "7.5\r\n", 10, 2000, "Invalid number in max.his"},
        {"max.his", "99999999999\r\n", 10, 2000, "Invalid number in max.his"},
        {"max.his", "150\r\n", 100, 2000, nullptr},
        {"max.his", "-3\r\n", 0, 2000, nullptr},
        {"maxlen.his", "20\r\n", 10, 20, nullptr},
        {"maxlen.his", "x\r\n", 10, 2000, "Invalid number in maxlen.his"},
        {"maxlen.his", "20000\r\n", 10, 10000, nullptr},
        {"maxlen.his", "-1\r\n", 10, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " holding \"" + c.content + "\"");
        TempFolder folder;
        writebytes(folder.file(c.file), c.content);
        ScriptedDesktop boxes;
        HistoryList history(boxes);
        history.loadhistory(folder.path());
        EXPECT_EQ(history.maxhist(), c.maxhist);
        EXPECT_EQ(history.maxitemlen(), c.maxitemlen);
        if (c.warning == nullptr) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].kind, BoxKind::warning);
            EXPECT_EQ(boxes.boxes[0].buttons, Buttons::ok);
            EXPECT_EQ(boxes.boxes[0].text, c.warning);
        }
        // Reading never rewrites a limit file.
        EXPECT_EQ(readbytes(folder.file(c.file)), std::optional<std::string>(c.content));
    }
}

TEST_F(HistoryListTest, HistoryLinesEndAtAnyLineEndAndAreWrittenBackWithCrLf) {
    struct Case {
        std::string content;
        Items items;
    };
    const Case cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("file holding \"" + c.content + "\"");
        TempFolder folder;
        writebytes(folder.file("files.his"), c.content);
        ScriptedDesktop boxes;
        HistoryList history(boxes);
        history.loadhistory(folder.path());
        EXPECT_EQ(history.items(), c.items);
        EXPECT_EQ(readbytes(folder.file("files.his")), crlflines(c.items));
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST_F(HistoryListTest, AFileLongerThanMaxhistIsKeptWhileOnlyMaxhistItemsGetEntries) {
    const Items twelve = numbered(12);
    seed(twelve);
    load();
    EXPECT_EQ(list.items(), twelve);
    EXPECT_EQ(shownentries(), 10u);
    EXPECT_EQ(desktop.texts(), (Items{"count > maxhist??"}));
    EXPECT_EQ(historyfile(), crlflines(twelve));

    // Adding drops only the item at index maxhist, so the list stays too long.
    list.additem("new");
    Items expected{"new"};
    expected.insert(expected.end(), twelve.begin(), twelve.begin() + 9);
    expected.insert(expected.end(), twelve.begin() + 10, twelve.end());
    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(historyfile(), crlflines(expected));
    EXPECT_EQ(desktop.texts(), (Items{"count > maxhist??", "count > maxhist??"}));
}

TEST_F(HistoryListTest, ReAddingReplacesTheLastItemThatDiffersOnlyInAsciiLetterCase) {
    seed({"a", "c:/mail/inbox.DBX", "b", "C:/MAIL/inbox.dbx", "c"});
    load();
    list.additem("C:/Mail/Inbox.dbx");
    const Items expected{"C:/Mail/Inbox.dbx", "a", "c:/mail/inbox.DBX", "b", "c"};
    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(historyfile(), crlflines(expected));
    ASSERT_FALSE(rebuilds.empty());
    EXPECT_EQ(rebuilds.back().front(), (HistoryEntry{0, "C:/Mail/Inbox.dbx", "remove C:/Mail/Inbox.dbx"}));

    // Letters outside A..Z are compared exactly.
    list.additem("\xC3\x84.dbx");  // "Ä.dbx"
    list.additem("\xC3\xA4.dbx");  // "ä.dbx"
    EXPECT_EQ(list.items().size(), 7u);
    EXPECT_EQ(list.items()[0], "\xC3\xA4.dbx");
    EXPECT_EQ(list.items()[1], "\xC3\x84.dbx");
}

TEST_F(HistoryListTest, AddingBeyondMaxhistDropsTheOldest) {
    load();
    for (int i = 1; i <= 11; ++i) list.additem("file" + std::to_string(i));
    Items expected;
    for (int i = 11; i >= 2; --i) expected.push_back("file" + std::to_string(i));
    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(historyfile(), crlflines(expected));
    EXPECT_EQ(shownentries(), 10u);
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(HistoryListTest, MaxhistZeroDropsEveryAddedText) {
    writebytes(dir.file("max.his"), "0\r\n");
    load();
    list.additem("x");
    list.additem("");
    EXPECT_TRUE(list.items().empty());
    EXPECT_EQ(historyfile(), std::optional<std::string>(""));
    EXPECT_EQ(shownentries(), 0u);
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(HistoryListTest, AnEmptyTextIsAnItemLikeAnyOther) {
    load();
    list.additem("");
    list.additem("a");
    list.additem("");
    EXPECT_EQ(list.items(), (Items{"", "a"}));
    EXPECT_EQ(historyfile(), std::optional<std::string>("\r\na\r\n"));
}

TEST_F(HistoryListTest, LoweringMaxhistCutsTheOldestAndSavesTheLimit) {
    const Items eight = numbered(8);
    seed(eight);
    load();
    desktop.inputs.push_back("3");
    list.setmaxhistdialog();
    EXPECT_EQ(desktop.inputrequests,
              (Items{"Set maximum history items|Give maximum history items (max. 100)|10"}));
    EXPECT_EQ(list.maxhist(), 3);
    EXPECT_EQ(list.items(), (Items{"item0", "item1", "item2"}));
    EXPECT_EQ(historyfile(), crlflines({"item0", "item1", "item2"}));
    EXPECT_EQ(shownentries(), 3u);
    EXPECT_EQ(readbytes(dir.file("max.his")), std::optional<std::string>("3\r\n"));
    EXPECT_TRUE(desktop.boxes.empty());

    // The preset is the current value.
    desktop.inputs.push_back(std::nullopt);
    list.setmaxhistdialog();
    EXPECT_EQ(desktop.inputrequests.back(),
              "Set maximum history items|Give maximum history items (max. 100)|3");
}

TEST_F(HistoryListTest, RaisingMaxhistShowsItemsTheOldLimitHid) {
    seed(numbered(12));
    load();
    desktop.boxes.clear();
    desktop.inputs.push_back("20");
    list.setmaxhistdialog();
    EXPECT_EQ(list.items().size(), 12u);
    EXPECT_EQ(shownentries(), 12u);
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(readbytes(dir.file("max.his")), std::optional<std::string>("20\r\n"));
}

TEST_F(HistoryListTest, LimitDialogsRejectBadInputAndKeepTheOldValue) {
    struct Case {
        bool lengthdialog;
        std::optional<std::string> input;  // nothing: Cancel
        const char* error;                 // nullptr: no box
    };
    const Case cases[] = {
        {false, "101", "Number must be between 0 and 100"},
        {false, "-1", "Number must be between 0 and 100"},
        {false, "abc", "Invalid number!!"},
        {false, "", "Invalid number!!"},
        {false, "5x", "Invalid number!!"},
        {false, std::nullopt, nullptr},
        {true, "10001", "Number must be between 0 and 10000"},
        {true, "-1", "Number must be between 0 and 10000"},
        {true, "abc", "Invalid number!!"},
        {true, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lengthdialog ? "length" : "items") + " dialog, input " +
                     c.input.value_or("<cancel>"));
        TempFolder folder;
        writebytes(folder.file("files.his"), "a\r\nb\r\n");
        ScriptedDesktop boxes;
        HistoryList history(boxes);
        int rebuildcount = 0;
        history.onrebuild = [&](const std::vector<HistoryEntry>&) { ++rebuildcount; };
        history.loadhistory(folder.path());
        boxes.inputs.push_back(c.input);
        if (c.lengthdialog)
            history.setmaxitemlendialog();
        else
            history.setmaxhistdialog();
        EXPECT_EQ(history.maxhist(), 10);
        EXPECT_EQ(history.maxitemlen(), 2000);
        EXPECT_EQ(history.items(), (Items{"a", "b"}));
        EXPECT_EQ(rebuildcount, 1);
        EXPECT_FALSE(std::filesystem::exists(folder.file("max.his")));
        EXPECT_FALSE(std::filesystem::exists(folder.file("maxlen.his")));
        if (c.error == nullptr) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].kind, BoxKind::error);
            EXPECT_EQ(boxes.boxes[0].text, c.error);
        }
    }
}

TEST_F(HistoryListTest, LimitDialogsAcceptTheirBounds) {
    struct Case {
        bool lengthdialog;
        const char* input;
        int value;
    };
    const Case cases[] = {{false, "0", 0}, {false, "100", 100}, {true, "0", 0}, {true, "10000", 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lengthdialog ? "length" : "items") + " dialog, input " + c.input);
        TempFolder folder;
        writebytes(folder.file("files.his"), "a\r\nb\r\n");
        ScriptedDesktop boxes;
        HistoryList history(boxes);
        history.loadhistory(folder.path());
        boxes.inputs.push_back(c.input);
        if (c.lengthdialog)
            history.setmaxitemlendialog();
        else
            history.setmaxhistdialog();
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(c.lengthdialog ? history.maxitemlen() : history.maxhist(), c.value);
        EXPECT_EQ(readbytes(folder.file(c.lengthdialog ? "maxlen.his" : "max.his")),
                  std::optional<std::string>(std::string(c.input) + "\r\n"));
        // maxhist 0 empties the list, and the file with it.
        const Items remaining = (!c.lengthdialog && c.value == 0) ? Items{} : Items{"a", "b"};
        EXPECT_EQ(history.items(), remaining);
        EXPECT_EQ(readbytes(folder.file("files.his")), crlflines(remaining));
    }
}

TEST_F(HistoryListTest, SettingTheLengthShortensCaptionsFromTheLeft) {
    seed({"C:/Documents/Mail/Inbox.dbx", "short"});
    load();
    desktop.inputs.push_back("20");
    list.setmaxitemlendialog();
    EXPECT_EQ(desktop.inputrequests,
              (Items{"Set maximum length of one history item|Give maximum length of one history item (max. "
                     "10000)|2000"}));
    EXPECT_EQ(list.maxitemlen(), 20);
    ASSERT_EQ(rebuilds.size(), 2u);
    EXPECT_EQ(rebuilds.back(), (std::vector<HistoryEntry>{{0, "...ts/Mail/Inbox.dbx", "remove .../Inbox.dbx"},
                                                          {1, "short", "remove short"}}));
    EXPECT_EQ(readbytes(dir.file("maxlen.his")), std::optional<std::string>("20\r\n"));
    // The stored text is never shortened.
    EXPECT_EQ(list.items()[0], "C:/Documents/Mail/Inbox.dbx");
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(HistoryListTest, RemoveCaptionKeepsItsVerbWhenTheLimitLeavesNoRoom) {
    struct Case {
        int maxitemlen;
        std::string item;
        std::string itemcaption;
        std::string removecaption;
    };
    const Case cases[] = {
        {9, "ab", "ab", "remove ab"},
        {8, "ab", "ab", "remove ..."},
        {7, "abcdefgh", "...efgh", "remove ..."},
        {6, "abcdef", "abcdef", "remove ..."},
        {5, "abcdefgh", "...gh", "remove ..."},
        {0, "abc", "...", "remove ..."},
        {3, "", "", "remove "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("maxitemlen " + std::to_string(c.maxitemlen) + ", item \"" + c.item + "\"");
        list.setmaxitemlen(c.maxitemlen);
        EXPECT_EQ(list.itemcaption(c.item), c.itemcaption);
        EXPECT_EQ(list.removecaption(c.item), c.removecaption);
    }
}

TEST_F(HistoryListTest, RemovingOneItemRewritesTheFile) {
    seed({"a", "b", "c"});
    load();
    list.removeitem(1);
    EXPECT_EQ(list.items(), (Items{"a", "c"}));
    EXPECT_EQ(historyfile(), crlflines({"a", "c"}));
    EXPECT_EQ(rebuilds.back(), (std::vector<HistoryEntry>{{0, "a", "remove a"}, {1, "c", "remove c"}}));
    list.removeitem(2);  // stale index: nothing happens
    EXPECT_EQ(list.items(), (Items{"a", "c"}));
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(HistoryListTest, RemoveAllOnAnEmptyHistoryAsksNothing) {
    load();
    list.removeall();
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::plain);
    EXPECT_EQ(desktop.boxes[0].text, "History is already empty!");
}

TEST_F(HistoryListTest, RemoveAllNeedsAYes) {
    seed({"a", "b"});
    load();
    desktop.answers.push_back(Answer::no);
    list.removeall();
    EXPECT_EQ(list.items(), (Items{"a", "b"}));
    EXPECT_EQ(historyfile(), crlflines({"a", "b"}));
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::warning);
    EXPECT_EQ(desktop.boxes[0].buttons, Buttons::yesno);
    EXPECT_EQ(desktop.boxes[0].text, "Really want to remove all history items??");

    desktop.answers.push_back(Answer::yes);
    list.removeall();
    EXPECT_TRUE(list.items().empty());
    EXPECT_EQ(historyfile(), std::optional<std::string>(""));
    EXPECT_EQ(shownentries(), 0u);
}

TEST_F(HistoryListTest, UnwritableFilesAreReportedAndTheListKeepsWorking) {
    const std::string missing = dir.file("missing");
    list.loadhistory(missing);
    const std::string histpath = missing + "/files.his";
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].kind, BoxKind::error);
    EXPECT_EQ(desktop.boxes[0].text, "Cannot create file " + histpath);

    list.additem("x");
    list.additem("y");
    EXPECT_EQ(list.items(), (Items{"y", "x"}));
    EXPECT_EQ(shownentries(), 2u);
    EXPECT_EQ(desktop.texts(), (Items{"Cannot create file " + histpath, "Cannot create file " + histpath,
                                      "Cannot create file " + histpath}));

    desktop.boxes.clear();
    desktop.inputs.push_back("5");
    list.setmaxhistdialog();
    EXPECT_EQ(list.maxhist(), 5);  // stays in effect although it was not saved
    desktop.inputs.push_back("30");
    list.setmaxitemlendialog();
    EXPECT_EQ(list.maxitemlen(), 30);
    EXPECT_EQ(desktop.texts(), (Items{"Unable to save max history file " + missing + "/max.his!!",
                                      "Cannot create file " + histpath,
                                      "Unable to save max history file " + missing + "/maxlen.his!!"}));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(HistoryListTest, UnreadableFilesAreReportedAndTheHistoryIsNotOverwrittenAtLoad) {
    // A folder in place of each file: it exists but cannot be read as text.
    std::filesystem::create_directory(dir.file("files.his"));
    std::filesystem::create_directory(dir.file("max.his"));
    load();
    EXPECT_TRUE(list.items().empty());
    EXPECT_EQ(list.maxhist(), 10);
    EXPECT_EQ(desktop.texts(), (Items{"Cannot open file " + dir.file("max.his"),
                                      "Cannot open file " + dir.file("files.his")}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("files.his")));

    list.additem("x");
    EXPECT_EQ(list.items(), (Items{"x"}));
    EXPECT_EQ(desktop.texts().back(), "Cannot create file " + dir.file("files.his"));
}

TEST_F(HistoryListTest, NothingIsShownOrWrittenBeforeLoad) {
    list.additem("x");
    EXPECT_TRUE(rebuilds.empty());
    EXPECT_TRUE(desktop.boxes.empty());
    load();
    EXPECT_TRUE(list.items().empty());
}

}  // namespace
}  // namespace pellacot
