#pragma once
// A main window on a fresh program folder with a scripted desktop.

#include "common/scripteddesktop.hpp"
#include "support/tempfolder.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtstrings.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace pellacot::testing {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open() {
        window = std::make_unique<TmainF>(dir.path(), dir.path(), desktop);
        window->createdialogs();
    }

    void reopen() {
        window.reset();
        open();
    }

    std::vector<std::string> texts(const QListWidget* list) const {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(ss(list->item(i)->text()));
        return out;
    }

    std::string status() const { return ss(window->statustext()); }

    // Triggers the single item of the pop-up that a right click on w would open.
    std::string contexthelptext(QWidget* w) {
        QMenu* menu = window->contexthelpfor(w);
        if (menu == nullptr || menu->actions().isEmpty()) return "<none>";
        desktop.boxes.clear();
        menu->actions().first()->trigger();
        return desktop.boxes.empty() ? "<no box>" : desktop.boxes.back().text;
    }

    TempFolder dir;
    ScriptedDesktop desktop;
    std::unique_ptr<TmainF> window;
};

}  // namespace pellacot::testing
