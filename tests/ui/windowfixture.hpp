#pragma once
// A main window on a fresh program folder with a strict scripted desktop: a
// question the test did not queue an answer for fails the test. Controls are
// found by their design names.

#include "support/controls.hpp"
#include "support/eventwait.hpp"
#include "support/scripteddesktop.hpp"
#include "support/tempfolder.hpp"
#include "ui/filterpanel.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtstrings.hpp"
#include "ui/resultlists.hpp"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pellacot::testing {

// What a right click on w opens: the caption of the pop-up's item and the
// text of the box it shows; "<none>" when no pop-up opens.
inline std::pair<std::string, std::string> rightclick(QWidget* w, ScriptedDesktop& desktop) {
    const QPoint at(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->actions().isEmpty()) return {"<none>", "<none>"};
    const std::string caption = ss(menu->actions().first()->text());
    desktop.boxes.clear();
    menu->actions().first()->trigger();
    menu->close();
    return {caption, desktop.boxes.empty() ? "<no box>" : desktop.boxes.back().text};
}

// A run works on a thread of its own: waits until it has ended and the
// window shows everything it told.
inline void waitforrun(const TmainF& window) {
    ASSERT_TRUE(processuntil([&] { return !window.runactive(); })) << "the run never ended";
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.makestrict([](const std::string& question) {
            ADD_FAILURE() << "a question the test queued no answer for: " << question;
        });
        open();
    }

    void open() {
        window = std::make_unique<TmainF>(dir.path(), dir.path(), desktop);
        window->createdialogs();
    }

    void reopen() {
        window.reset();
        open();
    }

    template <typename T = QWidget>
    T* control(const char* name) const {
        return named<T>(window.get(), name);
    }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QCheckBox* check(const char* name) const { return control<QCheckBox>(name); }
    QListWidget* list(const char* name) const { return control<QListWidget>(name); }
    // The found and the excluded list.
    EntryListView* entries(const char* name) const { return control<EntryListView>(name); }
    QAction* action(const char* name) const { return control<QAction>(name); }
    QMenu* menu(const char* name) const { return control<QMenu>(name); }
    FilterPanel* filter() const { return control<FilterPanel>("ExcludeGB"); }
    QProgressBar* progress() const { return control<QProgressBar>("outputPB"); }

    // The entry of a history menu that shows entry.
    QAction* historyentry(const char* host, const std::string& entry) const {
        for (QAction* a : menu(host)->actions())
            if (ss(a->text()) == entry) return a;
        ADD_FAILURE() << "no entry " << entry << " under " << host;
        throw std::runtime_error("missing history entry");
    }

    // Clicks Run and waits for the run to end.
    void clickrun() {
        button("RunB")->click();
        waitforrun(*window);
    }
    // Until the run scans (Cancel enabled).
    void waitforscan() {
        ASSERT_TRUE(processuntil([&] { return button("CancelB")->isEnabled(); }))
            << "the run never began its scan";
    }

    std::string status() const { return ss(window->statustext()); }
    std::string text(const char* editname) const { return ss(edit(editname)->text()); }

    TempFolder dir;
    ScriptedDesktop desktop;
    std::unique_ptr<TmainF> window;
};

}  // namespace pellacot::testing
