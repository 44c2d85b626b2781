// The open dialog for real, offscreen: the files it lists for each filter,
// and a folder taken with Open.

#include "ui/opendialog.hpp"

#include "support/tempfolder.hpp"
#include "ui/mailboxdialog.hpp"
#include "ui/qtstrings.hpp"

#include <gtest/gtest.h>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>

#include <filesystem>
#include <set>
#include <string>

namespace pellacot {
namespace {

// The names the dialog lists in its folder, once the folder has been read
// (the file system model reads it on a thread of its own).
std::set<std::string> listed(QFileDialog& dialog, const std::string& folder) {
    auto* proxy = dialog.proxyModel();
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    QElapsedTimer waited;
    waited.start();
    QModelIndex at;
    while (waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        at = files->index(qs(folder));
        if (at.isValid() && !files->canFetchMore(at) && files->rowCount(at) > 0) break;
    }
    // Let the model finish the folder it has begun.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::set<std::string> names;
    const QModelIndex shown = proxy->mapFromSource(files->index(qs(folder)));
    for (int row = 0; row < proxy->rowCount(shown); ++row)
        names.insert(ss(proxy->index(row, 0, shown).data().toString()));
    return names;
}

void choosefilter(QFileDialog& dialog, int index) {
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(index);
    emit types->activated(index);
    emit types->textActivated(types->itemText(index));
}

TEST(OpenDialog, EachFilterListsWhatItsPatternsSayAndAllFilesListsEveryFile) {
    testing::TempFolder folder;
    for (const char* name :
         {"Inbox", "Inbox.msf", "old.dbx", "box.mbox", "a.emlx", "notes.txt", "archive.PST"})
        folder.write(name, "x");
    std::filesystem::create_directory(folder / "Local Folders");
    const std::unique_ptr<QFileDialog> dialog = makeopendialog(nullptr, mailboxdialog(folder.path(), true));
    dialog->setDirectory(qs(folder.path()));
    EXPECT_EQ(dialog->nameFilters().at(2), "All files (*.*)");
    EXPECT_EQ(listed(*dialog, folder.path()), (std::set<std::string>{"Inbox", "old.dbx", "box.mbox", "a.emlx",
                                                                     "archive.PST", "Local Folders"}));
    choosefilter(*dialog, 1);
    EXPECT_EQ(listed(*dialog, folder.path()), (std::set<std::string>{"old.dbx", "Local Folders"}));
    choosefilter(*dialog, 2);
    EXPECT_EQ(listed(*dialog, folder.path()),
              (std::set<std::string>{"Inbox", "Inbox.msf", "old.dbx", "box.mbox", "a.emlx", "notes.txt",
                                     "archive.PST", "Local Folders"}));
}

TEST(OpenDialog, OpenTakesAFolderOnlyWhenFoldersAreWanted) {
    testing::TempFolder folder;
    std::filesystem::create_directory(folder / "Profile");
    for (const bool contacts : {true, false}) {
        SCOPED_TRACE(contacts ? "contacts" : "bytes");
        const std::unique_ptr<QFileDialog> dialog =
            makeopendialog(nullptr, mailboxdialog(folder.path(), contacts));
        dialog->setDirectory(qs(folder.path()));
        listed(*dialog, folder.path());
        dialog->selectFile(qs(folder / "Profile"));
        dialog->open();
        QMetaObject::invokeMethod(dialog.get(), "accept");
        EXPECT_EQ(dialog->result() == QDialog::Accepted, contacts);
        if (contacts) {
            EXPECT_EQ(ss(dialog->selectedFiles().value(0)), folder / "Profile");
        }
        dialog->close();
    }
}

}  // namespace
}  // namespace pellacot
