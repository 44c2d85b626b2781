// The found and the excluded list behind the Output page: entries that wait
// join the list together, so the view hears of one insertion per batch
// rather than one per entry, and the view shows them as a list box does.

#include "ui/entrylist.hpp"

#include "ui/qtstrings.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace pellacot {
namespace {

std::vector<std::string> shown(const EntryListModel& model) {
    std::vector<std::string> out;
    for (int row = 0; row < model.rowCount(); ++row) out.push_back(ss(model.index(row, 0).data().toString()));
    return out;
}

TEST(EntryList, WaitingEntriesJoinTheListInOneInsertion) {
    EntryListModel model;
    QSignalSpy inserted(&model, &EntryListModel::rowsInserted);
    model.append(ListEntry{"a@x.org", {}});
    model.append(std::vector<ListEntry>{{"b@x.org", {}}, {"Carl <c@x.org>", "c@x.org"}});
    EXPECT_EQ(model.rowCount(), 0) << "nothing is shown before the batch is published";
    model.publish();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    model.append(std::vector<ListEntry>{{"d@x.org", {}}, {"e@x.org", {}}});
    model.publish();
    model.publish();  // nothing waits: no insertion
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 3);
    EXPECT_EQ(inserted[1][2].toInt(), 4);
    EXPECT_EQ(shown(model),
              (std::vector<std::string>{"a@x.org", "b@x.org", "Carl <c@x.org>", "d@x.org", "e@x.org"}));
    EXPECT_EQ(model.entry(2).addressof(), "c@x.org");
    EXPECT_EQ(model.entry(3).addressof(), "d@x.org");
}

TEST(EntryList, RenamingEveryRowTellsTheViewOnce) {
    EntryListModel model;
    model.append(std::vector<ListEntry>{{"a@x.org", {}}, {"b@x.org", {}}, {"c@x.org", {}}});
    model.publish();
    QSignalSpy changed(&model, &EntryListModel::dataChanged);
    model.changeall([](ListEntry& entry) {
        if (entry.shown != "b@x.org") entry = {"Name <" + entry.shown + ">", entry.shown};
    });
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(shown(model), (std::vector<std::string>{"Name <a@x.org>", "b@x.org", "Name <c@x.org>"}));
    EXPECT_EQ(model.entry(0).addressof(), "a@x.org");
}

TEST(EntryList, RemovingAndClearing) {
    EntryListModel model;
    model.append(std::vector<ListEntry>{{"a@x.org", {}}, {"b@x.org", {}}, {"c@x.org", {}}});
    model.publish();
    model.remove(1);
    EXPECT_EQ(shown(model), (std::vector<std::string>{"a@x.org", "c@x.org"}));
    model.insert(1, {"z@x.org", {}});
    EXPECT_EQ(shown(model), (std::vector<std::string>{"a@x.org", "z@x.org", "c@x.org"}));
    model.append(ListEntry{"waiting@x.org", {}});
    model.clear();
    model.publish();
    EXPECT_EQ(model.rowCount(), 0) << "Clear all also drops what waited";
}

// The view acts as a list box: one row selected at a time, whole rows, and
// Tab leaves it for the next control.
TEST(EntryList, TheViewSelectsOneWholeRowAndTabLeavesIt) {
    EntryListModel model;
    model.append(std::vector<ListEntry>{{"a@x.org", {}}, {"b@x.org", {}}});
    model.publish();
    EntryListView view(&model);
    EXPECT_EQ(view.selectedrow(), -1);
    view.setCurrentIndex(model.index(1, 0));
    EXPECT_EQ(view.selectedrow(), 1);
    view.setCurrentIndex(model.index(0, 0));
    EXPECT_EQ(view.selectedrow(), 0);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_FALSE(view.tabKeyNavigation());
    EXPECT_EQ(view.count(), 2);
}

}  // namespace
}  // namespace pellacot
