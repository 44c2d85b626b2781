#include "common/descriptors.hpp"
#include "icons/applicationicon.hpp"
#include "settings/settings.hpp"
#include "ui/mainwindow.hpp"
#include "ui/qtdesktop.hpp"
#include "ui/qtstrings.hpp"
#include "ui/signalclose.hpp"

#include <QApplication>
#include <QDir>

#ifndef PELLACOT_APP_ID
#define PELLACOT_APP_ID "org.pellacot.Pellacot"
#endif

int main(int argc, char** argv) {
    // Started with a standard descriptor closed, a file opened later would
    // take its number and receive whatever is written there.
    pellacot::claimstandarddescriptors();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(pellacot::applicationicon());
    // Ties the window to its desktop entry (Wayland app id, taskbar grouping).
    QGuiApplication::setDesktopFileName(QStringLiteral(PELLACOT_APP_ID));

    // Qt names folders with '/' on every system; the program's own paths use
    // the system's separator ('\\' on Windows).
    const std::string executablefolder =
        pellacot::ss(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // A program kept in a folder of its own keeps its settings and histories
    // there; an installed one uses the user's configuration folder and
    // proposes output files in the documents folder.
    const pellacot::ProgramFolders folders = pellacot::programfoldersfor(executablefolder);

    pellacot::QtDesktop desktop;
    pellacot::TmainF window(folders.programfolder, pellacot::helpfolderfor(executablefolder), desktop,
                            folders.outputfolder);
    desktop.setowner(&window);
    window.createdialogs();
    pellacot::closeonsignals(&window);
    window.show();
    return app.exec();
}
