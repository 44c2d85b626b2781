// The table of found contacts: sorting by each column, the filter box's
// narrowing, the copied lines, removal, and half a million rows.

#include "ui/contactsmodel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pellacot {
namespace {

std::vector<Contact> fourcontacts() {
    return {
        {"zed@example.org", "", 1, std::nullopt, std::nullopt, 0, 0},
        {"john@example.org", "John Doe", 5, 100, 400, 2, 3},
        {"ann@example.org", "ann Smith", 2, 200, 300, 0, 7},
        {"doe@example.net", "Berta", 9, 50, 500, 1, 0},
    };
}

std::vector<std::string> addresses(const std::vector<Contact>& contacts) {
    std::vector<std::string> out;
    for (const Contact& c : contacts) out.push_back(c.address);
    return out;
}

TEST(ContactsTable, SortsByEveryColumn) {
    ContactsModel model;
    model.setcontacts(fourcontacts());
    ContactsView view(&model);
    EXPECT_EQ(addresses(view.shown()), (std::vector<std::string>{"zed@example.org", "john@example.org",
                                                                 "ann@example.org", "doe@example.net"}))
        << "in the order found until sorted";
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<std::string> expected;
    } const cases[] = {
        {ContactsModel::name,
         Qt::AscendingOrder,
         {"ann@example.org", "doe@example.net", "john@example.org", "zed@example.org"}},  // no name last
        {ContactsModel::address,
         Qt::AscendingOrder,
         {"ann@example.org", "doe@example.net", "john@example.org", "zed@example.org"}},
        {ContactsModel::address,
         Qt::DescendingOrder,
         {"zed@example.org", "john@example.org", "doe@example.net", "ann@example.org"}},
        {ContactsModel::messages,
         Qt::DescendingOrder,
         {"doe@example.net", "john@example.org", "ann@example.org", "zed@example.org"}},
        {ContactsModel::sentto,
         Qt::AscendingOrder,
         {"doe@example.net", "zed@example.org", "john@example.org", "ann@example.org"}},
        {ContactsModel::lastseen,
         Qt::AscendingOrder,
         {"zed@example.org", "ann@example.org", "john@example.org", "doe@example.net"}},  // never seen first
    };
    for (const Case& c : cases) {
        view.sort(c.column, c.order);
        EXPECT_EQ(addresses(view.shown()), c.expected) << "column " << c.column;
    }
    EXPECT_EQ(model.headerData(ContactsModel::sentto, Qt::Horizontal).toString(), "Sent to");
    EXPECT_EQ(model.headerData(ContactsModel::lastseen, Qt::Horizontal).toString(), "Last seen");
    EXPECT_EQ(model.data(model.index(1, ContactsModel::lastseen)).toString(), "1970-01-01");
}

// As the user types, the rows narrow to those whose name or address holds
// the text, without regard to case; emptied, the box shows all again.
TEST(ContactsTable, TheFilterNarrowsAsYouType) {
    ContactsModel model;
    model.setcontacts(fourcontacts());
    ContactsView view(&model);
    view.sort(ContactsModel::address, Qt::AscendingOrder);
    struct Step {
        const char* typed;
        std::vector<std::string> shown;
    } const steps[] = {
        {"d", {"doe@example.net", "john@example.org", "zed@example.org"}},
        {"do", {"doe@example.net", "john@example.org"}},  // an address, a name
        {"DOE", {"doe@example.net", "john@example.org"}},
        {"doe@", {"doe@example.net"}},
        {"doe@x", {}},
        {"", {"ann@example.org", "doe@example.net", "john@example.org", "zed@example.org"}},
    };
    for (const Step& step : steps) {
        view.setnarrowing(QString::fromUtf8(step.typed));
        EXPECT_EQ(addresses(view.shown()), step.shown) << step.typed;
    }
}

TEST(ContactsTable, CopiesNameAndAddressLinesAndRemovesRows) {
    ContactsModel model;
    model.setcontacts(fourcontacts());
    ContactsView view(&model);
    view.sort(ContactsModel::name, Qt::AscendingOrder);
    const QModelIndexList rows = {view.index(2, 0), view.index(0, 3), view.index(3, 1)};
    EXPECT_EQ(ContactsView::copytext(view.shown(rows)),
              "ann Smith <ann@example.org>\nJohn Doe <john@example.org>\nzed@example.org\n");

    model.removecontacts({3, 0, 2});
    EXPECT_EQ(addresses(model.contacts()), std::vector<std::string>{"john@example.org"});
    EXPECT_EQ(addresses(view.shown()), std::vector<std::string>{"john@example.org"});
}

// Half a million contacts sort by name and by count (asserted: the order,
// not the time it took).
TEST(ContactsTable, HalfAMillionRowsSort) {
    std::vector<Contact> many;
    many.reserve(500000);
    for (std::int64_t i = 0; i < 500000; ++i) {
        const std::int64_t key = (i * 7919) % 500000;
        many.push_back(Contact{"a" + std::to_string(key) + "@example.org",
                               "Name " + std::to_string(key % 977), key % 313, std::nullopt, key, 0,
                               key % 17});
    }
    ContactsModel model;
    model.setcontacts(std::move(many));
    ContactsView view(&model);
    for (const int column : {int(ContactsModel::name), int(ContactsModel::messages)}) {
        view.sort(column, Qt::AscendingOrder);
        ASSERT_EQ(view.rowCount(), 500000);
        for (int row = 1; row < view.rowCount(); row += 997)
            EXPECT_FALSE(model.sortsbefore(view.mapToSource(view.index(row, 0)).row(),
                                           view.mapToSource(view.index(row - 1, 0)).row(), column))
                << "row " << row << " column " << column;
    }
}

}  // namespace
}  // namespace pellacot
