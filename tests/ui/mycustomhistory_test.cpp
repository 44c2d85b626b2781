#include "ui/mycustomhistory.hpp"

#include "support/scripteddesktop.hpp"
#include "support/tempfolder.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pellacot {
namespace {

using pellacot::testing::readbytes;
using pellacot::testing::TempFolder;
using pellacot::testing::writebytes;
using Texts = std::vector<std::string>;

Texts texts(const QMenu& menu) {
    Texts out;
    for (const QAction* action : menu.actions())
        out.push_back(action->isSeparator() ? std::string("---") : action->text().toStdString());
    return out;
}

QMenu* submenu(const QMenu& host) {
    for (QAction* action : host.actions())
        if (action->menu() != nullptr) return action->menu();
    return nullptr;
}

QAction* findaction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

class MycustomhistoryTest : public ::testing::Test {
protected:
    MycustomhistoryTest() {
        host.addAction(QStringLiteral("&Browse..."));
        history.Menuitem = &host;
    }

    TempFolder dir;
    ScriptedDesktop desktop;
    QMenu host;
    TMYcustomhistory history{desktop};
};

TEST_F(MycustomhistoryTest, MenuLayoutFollowsTheHostsOwnItems) {
    history.histname = "dbx.his";
    history.maxhistname = "dbxmax.his";
    writebytes(dir.file("dbxmax.his"), "5\r\n");
    history.loadhistory(dir.path());
    EXPECT_EQ(history.maxhist(), 5);
    history.additem("/mail/one.dbx");
    history.additem("/mail/R&D two.dbx");

    EXPECT_EQ(texts(host), (Texts{"&Browse...", ">>>", "/mail/R&&D two.dbx", "/mail/one.dbx"}));
    const QMenu* more = submenu(host);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->title(), ">>>");
    EXPECT_EQ(texts(*more), (Texts{"HISTORY MENU:", "---", "Set &max. history items", "---",
                                   "Set ma&x. length per item", "---", "Remove ALL history", "---",
                                   "remove /mail/R&&D two.dbx", "remove /mail/one.dbx"}));
    EXPECT_FALSE(more->actions().front()->isEnabled());
    EXPECT_EQ(readbytes(dir.file("dbx.his")),
              std::optional<std::string>("/mail/R&D two.dbx\r\n/mail/one.dbx\r\n"));
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(MycustomhistoryTest, ChoosingAnEntryMovesItToTheTopBeforeTheHandlerRuns) {
    history.loadhistory(dir.path());
    history.additem("/a");
    history.additem("/b");
    history.additem("/c");

    TMYcustomhistory* sender = nullptr;
    std::string chosen;
    Texts itemsduringcall;
    Texts menuduringcall;
    history.Onitemclicked = [&](TMYcustomhistory* s, const std::string& str) {
        sender = s;
        chosen = str;
        itemsduringcall = history.items();
        menuduringcall = texts(host);
    };
    QAction* entry = findaction(host, QStringLiteral("/b"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(sender, &history);
    EXPECT_EQ(chosen, "/b");
    EXPECT_EQ(itemsduringcall, (Texts{"/b", "/c", "/a"}));
    EXPECT_EQ(menuduringcall, (Texts{"&Browse...", ">>>", "/b", "/c", "/a"}));
    EXPECT_EQ(readbytes(dir.file("files.his")), std::optional<std::string>("/b\r\n/c\r\n/a\r\n"));
    EXPECT_TRUE(desktop.boxes.empty());

    // Without a handler the choice still counts, and says so.
    history.Onitemclicked = nullptr;
    findaction(host, QStringLiteral("/a"))->trigger();
    EXPECT_EQ(history.items(), (Texts{"/a", "/b", "/c"}));
    EXPECT_EQ(desktop.texts(), (Texts{"onitemclicked not assigned yet"}));
    EXPECT_EQ(desktop.boxes.back().kind, BoxKind::plain);
}

TEST_F(MycustomhistoryTest, SubmenuActionsRemoveAndSetLimits) {
    history.loadhistory(dir.path());
    for (const char* path : {"/a", "/b", "/c", "/d"}) history.additem(path);
    QMenu* more = submenu(host);
    ASSERT_NE(more, nullptr);

    findaction(*more, QStringLiteral("remove /c"))->trigger();
    EXPECT_EQ(history.items(), (Texts{"/d", "/b", "/a"}));
    EXPECT_EQ(texts(host), (Texts{"&Browse...", ">>>", "/d", "/b", "/a"}));

    desktop.inputs.push_back("2");
    findaction(*more, QStringLiteral("Set &max. history items"))->trigger();
    EXPECT_EQ(history.maxhist(), 2);
    EXPECT_EQ(texts(host), (Texts{"&Browse...", ">>>", "/d", "/b"}));
    EXPECT_EQ(readbytes(dir.file("max.his")), std::optional<std::string>("2\r\n"));

    desktop.inputs.push_back("8");
    history.additem("/folder/file");
    findaction(*more, QStringLiteral("Set ma&x. length per item"))->trigger();
    EXPECT_EQ(texts(host), (Texts{"&Browse...", ">>>", ".../file", "/d"}));
    EXPECT_EQ(texts(*more).back(), "remove ...");

    desktop.answers.push_back(Answer::yes);
    findaction(*more, QStringLiteral("Remove ALL history"))->trigger();
    EXPECT_TRUE(history.items().empty());
    EXPECT_EQ(texts(host), (Texts{"&Browse...", ">>>"}));
    EXPECT_EQ(texts(*more).back(), "---");
    EXPECT_EQ(desktop.texts(), (Texts{"Really want to remove all history items??"}));
}

TEST_F(MycustomhistoryTest, EnabledAppliesToItemEntriesOnly) {
    history.setEnabled(false);  // before load: applied once the entries exist
    writebytes(dir.file("files.his"), "/x\r\n/y\r\n");
    history.loadhistory(dir.path());
    QMenu* more = submenu(host);
    ASSERT_NE(more, nullptr);

    auto states = [&](const QMenu& menu) {
        std::vector<bool> out;
        for (const QAction* action : menu.actions())
            if (!action->isSeparator()) out.push_back(action->isEnabled());
        return out;
    };
    EXPECT_EQ(states(host), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(states(*more), (std::vector<bool>{false, true, true, true, true, true}));

    history.additem("/z");  // new entries take the current state
    EXPECT_EQ(states(host), (std::vector<bool>{true, true, false, false, false}));

    history.setEnabled(true);
    EXPECT_EQ(states(host), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(history.Enabled());
}

TEST(MycustomhistoryLifetime, EitherTheHostOrTheComponentMayGoFirst) {
    TempFolder dir;
    ScriptedDesktop desktop;
    {
        auto host = std::make_unique<QMenu>();
        TMYcustomhistory history(desktop);
        history.Menuitem = host.get();
        history.loadhistory(dir.path());
        history.additem("/a");
        host.reset();
        history.additem("/b");  // no menu any more: the list still works
        EXPECT_EQ(history.items(), (Texts{"/b", "/a"}));
    }
    {
        QMenu host;
        host.addAction(QStringLiteral("&Browse..."));
        {
            TMYcustomhistory history(desktop);
            history.Menuitem = &host;
            history.loadhistory(dir.path());
            EXPECT_EQ(texts(host), (Texts{"&Browse...", ">>>", "/b", "/a"}));
        }
        EXPECT_EQ(texts(host), (Texts{"&Browse..."}));
    }
    EXPECT_TRUE(desktop.boxes.empty());
}

}  // namespace
}  // namespace pellacot
