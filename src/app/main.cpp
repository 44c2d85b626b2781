#include "settings/settings.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtdesktop.hpp"
#include "ui/qtstrings.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string executablefolder = pellacot::ss(QCoreApplication::applicationDirPath());
    // Settings and histories live beside the program when that folder is
    // writable, else in the user's configuration folder.
    const std::string programfolder = pellacot::programfolderfor(executablefolder);

    pellacot::QtDesktop desktop;
    pellacot::TmainF window(programfolder, executablefolder, desktop);
    desktop.setowner(&window);
    window.createdialogs();
    window.show();
    return app.exec();
}
