#include "ui/mainwindow.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pellacot::TmainF window;
    window.show();
    return app.exec();
}
