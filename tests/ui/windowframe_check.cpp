// The main window on a real X server with a window manager that frames it
// (run by tests/e2e/window_frame_e2e.sh at several screen sizes and scales):
// the whole frame, title bar and status bar included, lies on the available
// screen, and every control of both pages keeps at least the size it needs.

#include "support/scripteddesktop.hpp"
#include "support/tempfolder.hpp"
#include "ui/mainwindow.hpp"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QWindow>

using namespace pellacot;
using namespace pellacot::testing;

namespace {

// Formats a rectangle as "x,y wxh" for failure messages; a 800x600 frame at 10,20 reads "10,20
// 800x600".
std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Lets the window manager frame the window and the window settle there.
void settle(QWidget& window) {
    // Pumps events in 20 ms slices for at most five seconds. It returns once the frame geometry
    // has stayed unchanged for over 700 ms while the window manager has given the window non-null
    // frame margins. On timeout it just returns, and the caller's frame-margin assertion reports
    // the failure.
    QElapsedTimer clock;
    clock.start();
    QRect last;
    qint64 stablesince = 0;
    while (clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const QRect now = window.frameGeometry();
        // Null margins mean the window has no frame yet, so the stability clock restarts, just as
        // it does on any move or resize.
        if (now != last || window.windowHandle()->frameMargins().isNull()) {
            last = now;
            stablesince = clock.elapsed();
        } else if (clock.elapsed() - stablesince > 700) {
            return;
        }
    }
}

TEST(WindowOnAFramedScreen, TheFrameLiesOnTheScreenAndNoControlIsCut) {
    TempFolder dir;
    ScriptedDesktop desktop;
    TmainF window(dir.path(), dir.path(), desktop);
    window.createdialogs();
    window.show();
    settle(window);
    ASSERT_FALSE(window.windowHandle()->frameMargins().isNull()) << "no window manager framed the window";

    // The available geometry leaves out desktop panels, so the frame must fit within what the user
    // can actually see.
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << "frame " << describe(window.frameGeometry()) << " (window " << describe(window.geometry())
        << ", needs at least " << window.minimumSizeHint().width() << "x" << window.minimumSizeHint().height()
        << ") on " << describe(available);
    const QStatusBar* bar = window.statusBar();
    EXPECT_TRUE(window.rect().contains(QRect(bar->mapTo(&window, QPoint(0, 0)), bar->size())))
        << "status bar cut off";

    // Each tab is made current and its events processed, so its layout has applied before its
    // controls are measured.
    auto* pages = window.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = pages->widget(i);
        const auto controls = page->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            if (!w->isVisible()) continue;
            // Labels and plain containers are not checked; only these kinds of widget must keep
            // their needed size.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QAbstractItemView*>(w) || qobject_cast<QGroupBox*>(w) ||
                                 qobject_cast<QProgressBar*>(w);
            if (!control) continue;
            const std::string name =
                w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
            // The needed size is the larger of the hint and any set minimum, capped by the
            // maximum. A control with hint width 120 and maximum width 80 must only be at least 80
            // wide.
            const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
            EXPECT_GE(w->width(), std::min(need.width(), w->maximumWidth())) << name << " on page " << i;
            EXPECT_GE(w->height(), std::min(need.height(), w->maximumHeight())) << name << " on page " << i;
            // The control's rectangle in page coordinates, so a control pushed past the page edge
            // fails the check.
            const QRect within(w->mapTo(page, QPoint(0, 0)), w->size());
            EXPECT_TRUE(page->rect().contains(within))
                << name << " at " << describe(within) << " outside page " << describe(page->rect());
        }
    }
}

}  // namespace
