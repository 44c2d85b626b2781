#include "ui/aboutdialog.hpp"

#include "common/strings.hpp"
#include "icons/applicationicon.hpp"
#include "ui/closeonescape.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacot {

TAboutF::TAboutF(const QString& settingspath, QWidget* parent) : QDialog(parent) {
    setWindowTitle("About...");
    setFixedSize(481, 298);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowIcon(applicationicon());

    // The icon at the top right, beside the name; empty when the program has none.
    constexpr int iconsize = 48;
    IconImage = new QLabel(this);
    IconImage->setObjectName("IconImage");
    IconImage->setGeometry(481 - 24 - iconsize, 16, iconsize, iconsize);
    IconImage->setAlignment(Qt::AlignCenter);
    IconImage->setPixmap(applicationicon().pixmap(iconsize, iconsize));
    IconImage->setAccessibleName("Pellacot icon");

    ProgramL = new QLabel(this);
    ProgramL->setObjectName("ProgramL");
    QFont namefont("Arial");
    namefont.setPixelSize(20);
    namefont.setBold(true);
    ProgramL->setFont(namefont);
    ProgramL->setGeometry(24, 24, 433 - iconsize - 8, 28);

    VersionL = new QLabel(this);
    VersionL->setObjectName("VersionL");
    VersionL->setFont(QFont("Arial", 8));
    VersionL->setGeometry(24, 56, 433 - iconsize - 8, 18);

    aboutM = new QPlainTextEdit(this);
    aboutM->setObjectName("aboutM");
    aboutM->setReadOnly(true);
    aboutM->setGeometry(24, 80, 433, 161);
    aboutM->setFont(QFont("Courier", 8));
    aboutM->setStyleSheet("QPlainTextEdit { background: silver; }");
    aboutM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    aboutM->installEventFilter(this);

    CloseB = new QPushButton("Close", this);
    CloseB->setObjectName("CloseB");
    CloseB->setFont(QFont("Arial", 8));
    CloseB->setGeometry(481 - 24 - 75, 298 - 16 - 25, 75, 25);
    connect(CloseB, &QPushButton::clicked, this, &TAboutF::CloseBClick);

    setTabOrder(aboutM, CloseB);
    FormCreate(settingspath);
}

void TAboutF::FormCreate(const QString& settingspath) {
    ProgramL->setText("Pellacot");
    VersionL->setText("Version 2.1");
    aboutM->appendPlainText("Pellacot collects the e-mail addresses found in mail folder");
    aboutM->appendPlainText("files (*.dbx, or any other file) into a text or CSV file");
    aboutM->appendPlainText("that an address book can import.");
    aboutM->appendPlainText("");
    aboutM->appendPlainText("Modes (Options menu):");
    aboutM->appendPlainText("- byte scan (Contacts off): every <address> in the file;");
    aboutM->appendPlainText("- contacts: the From, To and Cc lines of each message,");
    aboutM->appendPlainText("  with the names they give, for File > Export found as...;");
    aboutM->appendPlainText("- people (People only): of those, only the ones the");
    aboutM->appendPlainText("  archive's owner writes to or hears from.");
    aboutM->appendPlainText("");
    aboutM->appendPlainText("It reads the files you name and writes only the output file,");
    aboutM->appendPlainText("its temporary file autoremove.tmp in the output folder");
    aboutM->appendPlainText("(removed after each run), the files you export, filter");
    aboutM->appendPlainText("files, its settings and its history files.");
    aboutM->appendPlainText("");
    aboutM->appendPlainText("Settings: " + settingspath);
    aboutM->appendPlainText("");
    aboutM->appendPlainText("Free software under the GNU General Public License,");
    aboutM->appendPlainText("version 3 or later (GPL-3.0-or-later); no warranty.");
    aboutM->moveCursor(QTextCursor::Start);
}

void TAboutF::CloseBClick() { accept(); }

// Escape ends the dialog from any control, the memo included.
void TAboutF::keyPressEvent(QKeyEvent* event) {
    char key = event->key() == Qt::Key_Escape ? 27 : 0;
    closeonescape([this] { reject(); }, key);
    if (key == 0 && event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

bool TAboutF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == aboutM && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace pellacot
