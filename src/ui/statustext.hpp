#pragma once
// The status bar's one text. A text wider than the bar ends in "…" instead
// of being cut off mid-word, and the whole text is then in the tooltip; the
// accessible name always holds the whole text.

#include <QLabel>

namespace pellacot {

class StatusText : public QLabel {
    Q_OBJECT
public:
    explicit StatusText(QWidget* parent = nullptr);

    void settext(const QString& text);
    const QString& fulltext() const { return full_; }
    // Small whatever the text: a long message must not widen the window.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();

    QString full_;
};

}  // namespace pellacot
