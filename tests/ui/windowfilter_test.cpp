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
        return {window->FilteritemsCB->isChecked(), window->doublesCB->isChecked(),
                window->longerCB->isChecked(),      ss(window->longerE->text()),
                texts(window->filteritemsLB),       ss(window->filternameE->text())};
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
    window->filteritemtoaddE->setText("x");
    window->filteritemtoaddE->setText("");
    EXPECT_TRUE(window->FilteritemsCB->isChecked());  // on although nothing was added

    window->FilteritemsCB->setChecked(false);
    window->addfilteritemBClick();  // an empty item is appended too
    window->filteritemtoaddE->setText("me@home");
    window->addfilteritemBClick();
    EXPECT_EQ(texts(window->filteritemsLB), (std::vector<std::string>{"", "me@home"}));
    EXPECT_EQ(window->filteritemtoaddE->text(), "");
    EXPECT_TRUE(window->FilteritemsCB->isChecked());

    window->RemoveBClick();  // nothing selected
    EXPECT_EQ(window->filteritemsLB->count(), 2);
    window->filteritemsLB->item(0)->setSelected(true);
    window->RemoveBClick();
    EXPECT_EQ(texts(window->filteritemsLB), std::vector<std::string>{"me@home"});
    EXPECT_TRUE(window->filteritemsLB->selectedItems().isEmpty());

    window->longerE->setText("");
    EXPECT_FALSE(window->longerCB->isChecked());
    window->longerE->setText("a");
    EXPECT_TRUE(window->longerCB->isChecked());
}

TEST_F(WindowFilter, DefaultThenSaveWritesFiveLines) {
    window->filteritemsLB->addItem("x");
    window->FilteritemsCB->setChecked(true);
    window->deffilterBClick();
    expectstate({false, true, true, "35", {}, "MyFilter"});
    EXPECT_EQ(status(), "");  // the name did not change
    window->filternameE->setText("Mine");
    EXPECT_EQ(status(), "Filter will be saved as " + dir.file("Mine.flt"));
    window->filternameE->setText("MyFilter");
    window->FiltersaveBClick();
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
        window->deffilterBClick();
        window->opendbxfilter(dir.write(c.name, c.bytes));
        expectstate(c.want);
    }
}

TEST_F(WindowFilter, LongerSwitchFollowsTheLimitTextOnlyWhenItChanges) {
    const std::string path =
        dir.write("f.flt", "dbxfilter=ok\r\nfilteritems=N\r\ndoubles=Y\r\nlonger=N\r\nlongerthan=40\r\n");
    window->opendbxfilter(path);  // the field showed 35
    EXPECT_TRUE(window->longerCB->isChecked());
    EXPECT_EQ(window->longerE->text(), "40");
    window->opendbxfilter(path);  // the field already shows 40
    EXPECT_FALSE(window->longerCB->isChecked());
}

TEST_F(WindowFilter, ItemsAreAppendedToTheListShown) {
    const std::string path = dir.write("ab.flt", "dbxfilter=ok\r\nitem1=a\r\nitem2=b\r\n");
    window->filteritemsLB->addItem("x");
    window->opendbxfilter(path);
    window->opendbxfilter(path);
    EXPECT_EQ(texts(window->filteritemsLB), (std::vector<std::string>{"x", "a", "b", "a", "b"}));
}

TEST_F(WindowFilter, InvalidAndUnreadableFilesChangeNothing) {
    window->filteritemsLB->addItem("keep");
    const FilterState before = state();
    window->opendbxfilter(dir.write("upper.flt", "dbxfilter=OK\r\nfilteritems=Y\r\n"));
    EXPECT_EQ(desktop.texts().back(), "Invalid dbx-filter!");
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::plain);
    window->opendbxfilter(dir.file("gone.flt"));
    EXPECT_EQ(desktop.texts().back(), "Cannot open file " + dir.file("gone.flt"));
    expectstate(before);
}

TEST_F(WindowFilter, SaveRoundTripAndStandard) {
    window->filteritemtoaddE->setText("a=b");
    window->addfilteritemBClick();
    window->filteritemtoaddE->setText("postmaster@");
    window->addfilteritemBClick();
    window->doublesCB->setChecked(false);
    window->longerE->setText("60");
    window->FilterSaveStdBClick();
    EXPECT_EQ(ss(window->filternameE->text()), "standard");
    EXPECT_TRUE(std::filesystem::exists(dir.file("standard.flt")));

    window->deffilterBClick();
    window->filternameE->setText("other");
    window->stdfilterBClick();
    expectstate({true, false, true, "60", {"a=b", "postmaster@"}, "standard"});
}

TEST_F(WindowFilter, StandardWithoutAFileDoesNothing) {
    std::filesystem::create_directory(dir.file("standard.flt"));
    window->stdfilterBClick();
    EXPECT_TRUE(desktop.boxes.empty());
    expectstate({false, true, true, "35", {}, "MyFilter"});
}

TEST_F(WindowFilter, SaveOverAnExistingFileAsksAndNoWritesNothing) {
    dir.write("MyFilter.flt", "old");
    desktop.answers.push_back(Answer::no);
    window->FiltersaveBClick();
    EXPECT_EQ(desktop.boxes.back().text, dir.file("MyFilter.flt") + " already exists! Overwrite??");
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::warning);
    EXPECT_EQ(readbytes(dir.file("MyFilter.flt")), "old");
    EXPECT_EQ(readbytes(dir.file("filter.his")),
              dir.file("MyFilter.flt") + "\r\n");  // recorded before the question
    desktop.answers.push_back(Answer::yes);
    window->FiltersaveBClick();
    EXPECT_EQ(readbytes(dir.file("MyFilter.flt")).value_or("").rfind("dbxfilter=ok\r\n", 0), 0u);
}

TEST_F(WindowFilter, SaveFailureIsReported) {
    window->filternameE->setText("missing/x");
    const std::string before = status();
    window->FiltersaveBClick();
    EXPECT_EQ(desktop.texts().back(), "Error: Unable to save to filter-file: " + dir.file("missing/x.flt"));
    EXPECT_EQ(status(), before);
}

TEST_F(WindowFilter, SaveAsHistoryEntryOverwritesAtOnce) {
    const std::string path = dir.write("elsewhere.flt", "old");
    window->MYfilterhistory2itemclicked(path);
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(readbytes(path), "dbxfilter=ok\r\nfilteritems=N\r\ndoubles=Y\r\nlonger=Y\r\nlongerthan=35\r\n");
    EXPECT_EQ(ss(window->filternameE->text()), "MyFilter");
    EXPECT_EQ(readbytes(dir.file("filter.his")), path + "\r\n");
    EXPECT_EQ(readbytes(dir.file("filter2.his")), path + "\r\n");
}

TEST_F(WindowFilter, SaveAsBrowse) {
    desktop.files.push_back(std::nullopt);
    window->FilterSaveBrowseMIClick();
    EXPECT_EQ(status(), "Filter not saved");
    EXPECT_EQ(desktop.filerequests.back().title, "Select filter-file you want to replace...");

    desktop.files.push_back(dir.file("notes.txt"));
    desktop.answers.push_back(Answer::no);
    window->FilterSaveBrowseMIClick();
    EXPECT_EQ(desktop.boxes.back().text,
              "Really want to overwrite this file: " + dir.file("notes.txt") + "???");
    EXPECT_EQ(status(), "Filter not saved");
    EXPECT_FALSE(std::filesystem::exists(dir.file("notes.txt")));

    desktop.files.push_back(dir.file("notes.txt"));
    desktop.answers.push_back(Answer::yes);
    window->FilterSaveBrowseMIClick();
    EXPECT_TRUE(std::filesystem::exists(dir.file("notes.txt")));
    EXPECT_EQ(window->filternameE->text(), "");

    desktop.files.push_back(dir.file("Project.flt"));
    window->FilterSaveBrowseMIClick();
    EXPECT_EQ(window->filternameE->text(), "Project");
    EXPECT_EQ(status(), "Filter saved as " + dir.file("Project.flt"));
    EXPECT_EQ(readbytes(dir.file("filter2.his")),
              dir.file("Project.flt") + "\r\n" + dir.file("notes.txt") + "\r\n");
}

TEST_F(WindowFilter, SelectBrowseChecksTheFileFirst) {
    desktop.files.push_back(dir.write("bad.flt", "nothing"));
    window->FilterSelectBrowseMIClick();
    EXPECT_EQ(desktop.texts().back(), "Invalid dbx-filter!");
    EXPECT_EQ(readbytes(dir.file("filter.his")), "");

    desktop.files.push_back(dir.write("Good.flt", "dbxfilter=ok\r\nfilteritems=Y\r\nitem1=spam\r\n"));
    window->FilterSelectBrowseMIClick();
    EXPECT_EQ(desktop.filerequests.back().title, "Select filter-file");
    expectstate({true, true, false, "", {"spam"}, "Good"});
    EXPECT_EQ(readbytes(dir.file("filter.his")), dir.file("Good.flt") + "\r\n");
    EXPECT_EQ(readbytes(dir.file("filter2.his")), dir.file("Good.flt") + "\r\n");
}

TEST_F(WindowFilter, EmptyFilterFolder) {
    dir.write("pellacot.ini", "[Locations]\r\nFilter=\r\n");
    reopen();
    EXPECT_EQ(status(), "");  // the output path check ran last
    window->filternameE->setText("abc");
    EXPECT_EQ(status(), "Filter will be saved as /abc.flt");
    window->FilterSaveStdBClick();
    EXPECT_EQ(desktop.texts().back(), "no filter directory???");
    EXPECT_EQ(readbytes(dir.file("filter.his")), "");
}
