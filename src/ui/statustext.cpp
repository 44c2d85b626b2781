#include "ui/statustext.hpp"

#include <QResizeEvent>

namespace pellacot {

StatusText::StatusText(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setObjectName("Stb1");
}

void StatusText::settext(const QString& text) {
    full_ = text;
    setAccessibleName(full_);
    fit();
}

QSize StatusText::minimumSizeHint() const { return {1, QLabel::minimumSizeHint().height()}; }

QSize StatusText::sizeHint() const { return {1, QLabel::sizeHint().height()}; }

void StatusText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void StatusText::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    fit();
}

// Until the bar has its width, the text stands whole.
void StatusText::fit() {
    if (!isVisible()) {
        QLabel::setText(full_);
        setToolTip({});
        return;
    }
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
    QLabel::setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

}  // namespace pellacot
