#include "windowfixture.hpp"

#include <filesystem>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

struct FilterState {
    bool itemson;
    bool doubleson;
    bool longeron;
    std::string longer;
    std::vector<std::string> items;
    std::string name;
};

class WindowFilter : public WindowTest {
protected:
    FilterState state() const {
        return {check("FilteritemsCB")->isChecked(), check("doublesCB")->isChecked(),
                check("longerCB")->isChecked(),      text("longerE"),
                texts(list("filteritemsLB")),        text("filternameE")};
    }
    void expectstate(const FilterState& want) const {
        const FilterState got = state();
        EXPECT_EQ(got.itemson, want.itemson);
        EXPECT_EQ(got.doubleson, want.doubleson);
        EXPECT_EQ(got.longeron, want.longeron);
        EXPECT_EQ(got.longer, want.longer);
        EXPECT_EQ(got.items, want.items);
        EXPECT_EQ(got.name, want.name);
    }
};

}  // namespace

TEST_F(WindowFilter, EditingRules) {
    edit("filteritemtoaddE")->setText("x");
    edit("filteritemtoaddE")->setText("");
    EXPECT_TRUE(check("FilteritemsCB")->isChecked());  // on although nothing was added

    check("FilteritemsCB")->setChecked(false);
    button("addfilteritemB")->click();  // an empty item is appended too
    edit("filteritemtoaddE")->setText("me@home");
    button("addfilteritemB")->click();
    EXPECT_EQ(texts(list("filteritemsLB")), (std::vector<std::string>{"", "me@home"}));
    EXPECT_EQ(edit("filteritemtoaddE")->text(), "");
    EXPECT_TRUE(check("FilteritemsCB")->isChecked());

    button("RemoveB")->click();  // nothing selected
    EXPECT_EQ(list("filteritemsLB")->count(), 2);
    list("filteritemsLB")->item(0)->setSelected(true);
    button("RemoveB")->click();
    EXPECT_EQ(texts(list("filteritemsLB")), std::vector<std::string>{"me@home"});
    EXPECT_TRUE(list("filteritemsLB")->selectedItems().isEmpty());

    edit("longerE")->setText("");
    EXPECT_FALSE(check("longerCB")->isChecked());
    edit("longerE")->setText("a");
    EXPECT_TRUE(check("longerCB")->isChecked());
}

TEST_F(WindowFilter, DefaultThenSaveWritesFiveLines) {
    list("filteritemsLB")->addItem("x");
    check("FilteritemsCB")->setChecked(true);
    button("deffilterB")->click();
    expectstate({false, true, true, "35", {}, "MyFilter"});
    EXPECT_EQ(status(), "");  // the name did not change
    edit("filternameE")->setText("Mine");
    EXPECT_EQ(status(), "Filter will be saved as " + dir.file("Mine.flt"));
    edit("filternameE")->setText("MyFilter");
    button("FiltersaveB")->click();
    EXPECT_EQ(readbytes(dir.file("MyFilter.flt")),
              "dbxfilter=ok\r\nfilteritems=N\r\ndoubles=Y\r\nlonger=Y\r\nlongerthan=35\r\n");
    EXPECT_EQ(status(), "Filter saved as " + dir.file("MyFilter.flt"));
    EXPECT_EQ(readbytes(dir.file("filter.his")), dir.file("MyFilter.flt") + "\r\n");
}

TEST_F(WindowFilter, LoadingFilesOfManyShapes) {
    struct Case {
        const char* name;
        std::string bytes;
        FilterState want;
    };
    const Case cases[] = {
        {"ordered.flt",
         "dbxfilter=ok\r\nfilteritems=Y\r\ndoubles=N\r\nlonger=Y\r\nlongerthan=50\r\nitem1=a\r\nitem2=b\r\n",
         {true, false, true, "50", {"a", "b"}, "ordered"}},
        {"shuffled.flt",
         "ITEM2=b\nLongerThan=50\nDOUBLES=N\nitem1=a\nDbxFilter=ok\nLONGER=Y\nfilteritems=Y\n",
         {true, false, true, "50", {"a", "b"}, "shuffled"}},
        {"small-n.flt",
         "dbxfilter=ok\rfilteritems=n\rdoubles=Y\rlonger=Y\rlongerthan=35\r",
         {true, true, true, "35", {}, "small-n"}},
        {"gap.flt",
         "dbxfilter=ok\r\nitem1=a\r\nitem2=b=c\r\nitem4=d\r\nlongerthan=35\r\n",
         {true, true, false, "35", {"a", "b=c"}, "gap"}},
        {"project.txt", "dbxfilter=ok\r\nlonger=Y\r\nlongerthan=35\r\n", {true, true, true, "35", {}, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button("deffilterB")->click();
        filter()->opendbxfilter(dir.write(c.name, c.bytes));
        expectstate(c.want);
    }
}

TEST_F(WindowFilter, LongerSwitchFollowsTheLimitTextOnlyWhenItChanges) {
    const std::string path =
        dir.write("f.flt", "dbxfilter=ok\r\nfilteritems=N\r\ndoubles=Y\r\nlonger=N\r\nlongerthan=40\r\n");
    filter()->opendbxfilter(path);  // the field showed 35
    EXPECT_TRUE(check("longerCB")->isChecked());
    EXPECT_EQ(edit("longerE")->text(), "40");
    filter()->opendbxfilter(path);  // the field already shows 40
    EXPECT_FALSE(check("longerCB")->isChecked());
}

TEST_F(WindowFilter, ItemsAreAppendedToTheListShown) {
    const std::string path = dir.write("ab.flt", "dbxfilter=ok\r\nitem1=a\r\nitem2=b\r\n");
    list("filteritemsLB")->addItem("x");
    filter()->opendbxfilter(path);
    filter()->opendbxfilter(path);
    EXPECT_EQ(texts(list("filteritemsLB")), (std::vector<std::string>{"x", "a", "b", "a", "b"}));
}

TEST_F(WindowFilter, InvalidAndUnreadableFilesChangeNothing) {
    list("filteritemsLB")->addItem("keep");
    const FilterState before = state();
    filter()->opendbxfilter(dir.write("upper.flt", "dbxfilter=OK\r\nfilteritems=Y\r\n"));
    EXPECT_EQ(desktop.texts().back(), "Invalid dbx-filter!");
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::plain);
    filter()->opendbxfilter(dir.file("gone.flt"));
    EXPECT_EQ(desktop.texts().back(), "Cannot open file " + dir.file("gone.flt"));
    expectstate(before);
}

TEST_F(WindowFilter, SaveRoundTripAndStandard) {
    edit("filteritemtoaddE")->setText("a=b");
    button("addfilteritemB")->click();
    edit("filteritemtoaddE")->setText("postmaster@");
    button("addfilteritemB")->click();
    check("doublesCB")->setChecked(false);
    edit("longerE")->setText("60");
    button("FilterSaveStdB")->click();
    EXPECT_EQ(text("filternameE"), "standard");
    EXPECT_TRUE(std::filesystem::exists(dir.file("standard.flt")));

    button("deffilterB")->click();
    edit("filternameE")->setText("other");
    button("stdfilterB")->click();
    expectstate({true, false, true, "60", {"a=b", "postmaster@"}, "standard"});
}

TEST_F(WindowFilter, StandardWithoutAFileDoesNothing) {
    std::filesystem::create_directory(dir.file("standard.flt"));
    button("stdfilterB")->click();
    EXPECT_TRUE(desktop.boxes.empty());
    expectstate({false, true, true, "35", {}, "MyFilter"});
}

TEST_F(WindowFilter, SaveOverAnExistingFileAsksAndNoWritesNothing) {
    dir.write("MyFilter.flt", "old");
    desktop.answers.push_back(Answer::no);
    button("FiltersaveB")->click();
    EXPECT_EQ(desktop.boxes.back().text, dir.file("MyFilter.flt") + " already exists! Overwrite??");
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::warning);
    EXPECT_EQ(readbytes(dir.file("MyFilter.flt")), "old");
    EXPECT_EQ(readbytes(dir.file("filter.his")),
              dir.file("MyFilter.flt") + "\r\n");  // recorded before the question
    desktop.answers.push_back(Answer::yes);
    button("FiltersaveB")->click();
    EXPECT_EQ(readbytes(dir.file("MyFilter.flt")).value_or("").rfind("dbxfilter=ok\r\n", 0), 0u);
}

TEST_F(WindowFilter, SaveFailureIsReported) {
    edit("filternameE")->setText("missing/x");
    const std::string before = status();
    button("FiltersaveB")->click();
    EXPECT_EQ(desktop.texts().back(), "Error: Unable to save to filter-file: " + dir.file("missing/x.flt"));
    EXPECT_EQ(status(), before);
}

TEST_F(WindowFilter, SaveAsHistoryEntryOverwritesAtOnce) {
    const std::string path = dir.write("elsewhere.flt", "old");
    dir.write("filter2.his", path + "\r\n");
    reopen();
    historyentry("FilterSaveasMI", path)->trigger();
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(readbytes(path), "dbxfilter=ok\r\nfilteritems=N\r\ndoubles=Y\r\nlonger=Y\r\nlongerthan=35\r\n");
    EXPECT_EQ(text("filternameE"), "MyFilter");
    EXPECT_EQ(readbytes(dir.file("filter.his")), path + "\r\n");
    EXPECT_EQ(readbytes(dir.file("filter2.his")), path + "\r\n");
}

TEST_F(WindowFilter, SaveAsBrowse) {
    desktop.files.push_back(std::nullopt);
    action("FilterSaveBrowseMI")->trigger();
    EXPECT_EQ(status(), "Filter not saved");
    EXPECT_EQ(desktop.filerequests.back().title, "Select filter-file you want to replace...");

    desktop.files.push_back(dir.file("notes.txt"));
    desktop.answers.push_back(Answer::no);
    action("FilterSaveBrowseMI")->trigger();
    EXPECT_EQ(desktop.boxes.back().text,
              "Really want to overwrite this file: " + dir.file("notes.txt") + "???");
    EXPECT_EQ(status(), "Filter not saved");
    EXPECT_FALSE(std::filesystem::exists(dir.file("notes.txt")));

    desktop.files.push_back(dir.file("notes.txt"));
    desktop.answers.push_back(Answer::yes);
    action("FilterSaveBrowseMI")->trigger();
    EXPECT_TRUE(std::filesystem::exists(dir.file("notes.txt")));
    EXPECT_EQ(edit("filternameE")->text(), "");

    desktop.files.push_back(dir.file("Project.flt"));
    action("FilterSaveBrowseMI")->trigger();
    EXPECT_EQ(edit("filternameE")->text(), "Project");
    EXPECT_EQ(status(), "Filter saved as " + dir.file("Project.flt"));
    EXPECT_EQ(readbytes(dir.file("filter2.his")),
              dir.file("Project.flt") + "\r\n" + dir.file("notes.txt") + "\r\n");
}

TEST_F(WindowFilter, SelectBrowseChecksTheFileFirst) {
    desktop.files.push_back(dir.write("bad.flt", "nothing"));
    action("FilterSelectBrowseMI")->trigger();
    EXPECT_EQ(desktop.texts().back(), "Invalid dbx-filter!");
    EXPECT_EQ(readbytes(dir.file("filter.his")), "");

    desktop.files.push_back(dir.write("Good.flt", "dbxfilter=ok\r\nfilteritems=Y\r\nitem1=spam\r\n"));
    action("FilterSelectBrowseMI")->trigger();
    EXPECT_EQ(desktop.filerequests.back().title, "Select filter-file");
    expectstate({true, true, false, "", {"spam"}, "Good"});
    EXPECT_EQ(readbytes(dir.file("filter.his")), dir.file("Good.flt") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("filter2.his")), dir.file("Good.flt") + "\r\n");
}

TEST_F(WindowFilter, EmptyFilterFolder) {
    dir.write("pellacot.ini", "[Locations]\r\nFilter=\r\n");
    reopen();
    EXPECT_EQ(status(), "");  // the output path check ran last
    edit("filternameE")->setText("abc");
    EXPECT_EQ(status(), "Filter will be saved as /abc.flt");
    button("FilterSaveStdB")->click();
    EXPECT_EQ(desktop.texts().back(), "no filter directory???");
    EXPECT_EQ(readbytes(dir.file("filter.his")), "");
}
