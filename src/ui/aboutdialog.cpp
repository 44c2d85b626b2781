#include "ui/aboutdialog.hpp"

#include "common/strings.hpp"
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

    ProgramL = new QLabel(this);
    QFont namefont("Arial");
    namefont.setPixelSize(20);
    namefont.setBold(true);
    ProgramL->setFont(namefont);
    ProgramL->setGeometry(24, 24, 433, 28);

    VersionL = new QLabel(this);
    VersionL->setFont(QFont("Arial", 8));
    VersionL->setGeometry(24, 56, 433, 18);

    aboutM = new QPlainTextEdit(this);
    aboutM->setReadOnly(true);
    aboutM->setGeometry(24, 80, 433, 161);
    aboutM->setFont(QFont("Courier", 8));
    aboutM->setStyleSheet("QPlainTextEdit { background: silver; }");
    aboutM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    aboutM->installEventFilter(this);

    CloseB = new QPushButton("Close", this);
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
    aboutM->appendPlainText("It reads the files you name and writes only the output file,");
    aboutM->appendPlainText("filter files, its settings and its history files.");
    aboutM->appendPlainText("");
    aboutM->appendPlainText("Settings: " + settingspath);
    aboutM->appendPlainText("");
    aboutM->appendPlainText("Free software under the MIT licence; no warranty.");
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
