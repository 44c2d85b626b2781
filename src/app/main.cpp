#include "common/descriptors.hpp"
#include "settings/settings.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtdesktop.hpp"
#include "ui/qtstrings.hpp"
#include "ui/signalclose.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    // Started with a standard descriptor closed, a file opened later would
    // take its number and receive whatever is written there.
    pellacot::claimstandarddescriptors();
    QApplication app(argc, argv);
    const std::string executablefolder = pellacot::ss(QCoreApplication::applicationDirPath());
    // Settings and histories live beside the program when that folder is
    // writable, else in the user's configuration folder.
    const std::string programfolder = pellacot::programfolderfor(executablefolder);

    pellacot::QtDesktop desktop;
    pellacot::TmainF window(programfolder, executablefolder, desktop);
    desktop.setowner(&window);
    window.createdialogs();
    pellacot::closeonsignals(&window);
    window.show();
    return app.exec();
}
