// Dropping a mail file on the window, or on the mailbox box, names it as
// the mailbox, as File > DBX > Browse... would. A folder names a mailbox
// only in contacts mode, where folders of messages are read; the byte scan
// reads one file. Nothing is taken while a run goes on.

#include "common/paths.hpp"
#include "ui/mainwindow.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace pellacot {

std::optional<std::string> TmainF::droppedmailbox(const QMimeData* data) {
    if (runflags.running || data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
    const std::string path = ss(urls.first().toLocalFile());
    switch (pathkind(path)) {
        case PathKind::file:
            return path;
        case PathKind::folder:
            if (more_.contacts) return path;
            setstatus("A folder is read in contacts mode only (Options > Contacts)");
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The drag is welcome only if its drop would be taken.
bool TmainF::dragmailbox(QDropEvent* e, bool drop) {
    const auto path = droppedmailbox(e->mimeData());
    if (!path) {
        e->ignore();
        return false;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (drop) {
        MYdbxhistory1->additem(*path);
        DBXE->setText(qs(*path));
    }
    return true;
}

void TmainF::dragEnterEvent(QDragEnterEvent* e) { dragmailbox(e, false); }
void TmainF::dragMoveEvent(QDragMoveEvent* e) { dragmailbox(e, false); }
void TmainF::dropEvent(QDropEvent* e) { dragmailbox(e, true); }

// The mailbox box would insert a dropped file's address as text.
bool TmainF::eventFilter(QObject* watched, QEvent* e) {
    if (watched == DBXE) {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                dragmailbox(static_cast<QDropEvent*>(e), false);
                return true;
            case QEvent::Drop:
                dragmailbox(static_cast<QDropEvent*>(e), true);
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

}  // namespace pellacot
