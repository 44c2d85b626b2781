// Shows a window and quits by itself; prints what the run saw so the caller
// can tell the window really came up on the platform it asked for.
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "window.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    smoke::Window window;
    window.show();
    bool exposed = false;
    QTimer::singleShot(300, &app, [&] {
        exposed =
            window.isVisible() && window.windowHandle() != nullptr && window.windowHandle()->isExposed();
        QApplication::quit();
    });
    const int status = QApplication::exec();
    std::printf("platform %s style %s visible %d label %s\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(QApplication::style()->name()), exposed ? 1 : 0,
                window.label()->text().toUtf8().toHex().constData());
    return status;
}
