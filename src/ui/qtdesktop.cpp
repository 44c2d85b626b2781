#include "ui/qtdesktop.hpp"

#include "ui/boxtext.hpp"
#include "ui/opendialog.hpp"
#include "ui/qtstrings.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace pellacot {

namespace {

// A question with only Yes and No has no answer for Escape: the key would
// otherwise pick No (or reject the box), and a No can open a file or throw
// away work. The box swallows it; a box with OK or Cancel keeps Escape.
class IgnoreEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                key->accept();
                return event->type() == QEvent::KeyPress;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void fillmessagebox(QMessageBox& box, BoxKind kind, Buttons buttons, const std::string& text) {
    box.setWindowTitle(qs(boxcaption(kind)));
    // Plain text, so that copying the box gives its text as it is.
    box.setTextFormat(Qt::PlainText);
    box.setText(boxtext(text));
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
        int width = unbrokenwidth(box.text(), label->fontMetrics());
        if (const QScreen* screen = box.screen())
            width = std::min(width, screen->availableGeometry().width() * 3 / 4);
        label->setMinimumWidth(width);
    }
    switch (kind) {
        case BoxKind::plain:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case BoxKind::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case BoxKind::error:
            box.setIcon(QMessageBox::Critical);
            break;
        case BoxKind::information:
            box.setIcon(QMessageBox::Information);
            break;
        case BoxKind::confirmation:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (buttons) {
        case Buttons::ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::yesno:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            if (box.findChild<QObject*>("ignoreescape", Qt::FindDirectChildrenOnly) == nullptr) {
                auto* filter = new IgnoreEscape(&box);
                filter->setObjectName("ignoreescape");
                box.installEventFilter(filter);
            }
            break;
        case Buttons::yesnocancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
}

Answer QtDesktop::messagebox(BoxKind kind, Buttons buttons, const std::string& text) {
    QMessageBox box(owner_);
    fillmessagebox(box, kind, buttons, text);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::yes;
        case QMessageBox::No:
            return Answer::no;
        case QMessageBox::Ok:
            return Answer::ok;
        default:
            return buttons == Buttons::ok ? Answer::ok : Answer::cancel;
    }
}

bool QtDesktop::launch(const std::string& target) {
    const QString t = qs(target);
    const bool isweb = t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
    return QDesktopServices::openUrl(isweb ? QUrl(t)
                                           : QUrl::fromLocalFile(QDir::current().absoluteFilePath(t)));
}

std::optional<std::string> QtDesktop::browseforfolder(const std::string& title, const std::string&) {
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
    const QString chosen = QFileDialog::getExistingDirectory(owner_, qs(title), start);
    if (chosen.isEmpty()) return std::nullopt;
    return ss(QDir::toNativeSeparators(chosen));
}

namespace {

// A description that already ends in its pattern, "Text (*.txt)", is a Qt filter as it stands.
QStringList namefilters(const FileDialogRequest& request) {
    QStringList filters;
    for (const auto& [description, pattern] : request.filters)
        filters << (qs(description).endsWith(QLatin1Char(')')) ? qs(description)
                                                               : qs(description) + " (" + qs(pattern) + ')');
    return filters;
}

}  // namespace

std::optional<std::string> QtDesktop::openfile(const FileDialogRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = makeopendialog(owner_, request);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    return ss(QDir::toNativeSeparators(dialog->selectedFiles().first()));
}

std::optional<SaveChoice> QtDesktop::savefile(const FileDialogRequest& request, std::size_t preselect) {
    QFileDialog dialog(owner_, qs(request.title), qs(request.initialfolder));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = namefilters(request);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (preselect < static_cast<std::size_t>(filters.size()))
            dialog.selectNameFilter(filters[static_cast<int>(preselect)]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const auto chosen = filters.indexOf(dialog.selectedNameFilter());
    return SaveChoice{ss(QDir::toNativeSeparators(dialog.selectedFiles().first())),
                      chosen < 0 ? preselect : static_cast<std::size_t>(chosen)};
}

std::optional<std::string> QtDesktop::inputbox(const std::string& title, const std::string& prompt,
                                               const std::string& preset) {
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(qs(title));
    dialog.setLabelText(qs(prompt));
    dialog.setTextValue(qs(preset));
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(255);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ss(dialog.textValue());
}

void QtDesktop::beep() { QApplication::beep(); }

void QtDesktop::quitapplication() { QCoreApplication::exit(1); }

}  // namespace pellacot
