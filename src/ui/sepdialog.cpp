#include "ui/sepdialog.hpp"

#include "common/desktop.hpp"
#include "output/outputkind.hpp"
#include "output/separator.hpp"
#include "ui/windowseparator.hpp"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace pellacot {

namespace {

// The separator is single-byte text: each byte is the character with the
// same code (Latin-1). Control characters have no glyph, so the box shows
// carriage return and line feed as arrows (which common fonts have) and the
// others as the matching symbol of the "control pictures" block;
// one byte stays one character on screen, so the box's own editing (cursor,
// selection, the 2-character limit) works on the bytes directly.
constexpr char16_t shownreturn = 0x21B5;    // ↵
constexpr char16_t shownlinefeed = 0x2193;  // ↓

QChar shownchar(unsigned char byte) {
    if (byte == 13) return QChar(shownreturn);
    if (byte == 10) return QChar(shownlinefeed);
    if (byte < 32) return QChar(static_cast<char16_t>(0x2400 + byte));
    if (byte == 127) return QChar(static_cast<char16_t>(0x2421));
    return QChar(static_cast<char16_t>(byte));
}

QString showntext(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) out += shownchar(static_cast<unsigned char>(c));
    return out;
}

// The byte a character of the box stands for; nothing for a character that
// has no single-byte code.
std::optional<char> typedbyte(QChar c) {
    const char16_t u = c.unicode();
    if (u == shownreturn) return '\r';
    if (u == shownlinefeed) return '\n';
    if (u >= 0x2400 && u < 0x2420) return static_cast<char>(u - 0x2400);
    if (u == 0x2421) return static_cast<char>(127);
    if (u <= 0xFF) return static_cast<char>(u);
    return std::nullopt;
}

QPushButton* helpbutton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    button->setIconSize(QSize(16, 16));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TsepF::TsepF(Desktop& desktop, QWidget* parent) : QDialog(parent), desktop_(desktop), separator_(",") {
    setWindowTitle("Output kind");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(QFont("Arial", 8));

    txtRB = new QRadioButton("Text file (*.txt)", this);
    txtRB->setChecked(true);

    csvRB = new QRadioButton("Comma Separated Values (*.csv)", this);

    headerCB = new QCheckBox("Use header (better import in address book)", this);
    headerCB->setChecked(true);

    sepgb = new QGroupBox("Separator", this);

    Label2 = new QLabel("Type up to 2 characters:", sepgb);

    sepE = new QLineEdit(",", sepgb);
    sepE->setMaxLength(2);

    sepL = new QLabel("(character 1 and character 2)", sepgb);
    sepL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sepL->setWordWrap(true);

    sephelpB = helpbutton(sepgb);
    // Picture buttons: a name for screen readers and a tooltip for the eye.
    sephelpB->setAccessibleName("Separator help");
    sephelpB->setToolTip("Separator help");

    savesepB = new QPushButton("Save", this);
    savesepB->setAutoDefault(false);

    cancelsepopt = new QPushButton("Cancel", this);
    cancelsepopt->setAutoDefault(false);

    csvhelpB = helpbutton(this);
    csvhelpB->setAccessibleName("Output kind help");
    csvhelpB->setToolTip("Output kind help");

    placecontrols();

    // The design names, so that the controls can be found by name.
    const std::pair<QWidget*, const char*> names[] = {
        {txtRB, "txtRB"},       {csvRB, "csvRB"},
        {headerCB, "headerCB"}, {sepgb, "sepgb"},
        {Label2, "Label2"},     {sepE, "sepE"},
        {sepL, "sepL"},         {sephelpB, "sephelpB"},
        {savesepB, "savesepB"}, {cancelsepopt, "cancelsepopt"},
        {csvhelpB, "csvhelpB"},
    };
    for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));

    setTabOrder(txtRB, csvRB);
    setTabOrder(csvRB, headerCB);
    setTabOrder(headerCB, sepE);
    setTabOrder(sepE, sephelpB);
    setTabOrder(sephelpB, savesepB);
    setTabOrder(savesepB, cancelsepopt);
    setTabOrder(cancelsepopt, csvhelpB);

    // toggled(true) fires for the user's choice and for FormShow selecting
    // a button that was not selected, so the group always follows the kind.
    connect(txtRB, &QRadioButton::toggled, this, [this](bool on) {
        if (on) txtRBClick();
    });
    connect(csvRB, &QRadioButton::toggled, this, [this](bool on) {
        if (on) csvRBClick();
    });
    connect(sepE, &QLineEdit::textEdited, this, &TsepF::sepEEdited);
    connect(sephelpB, &QPushButton::clicked, this, &TsepF::sephelpBClick);
    connect(csvhelpB, &QPushButton::clicked, this, &TsepF::csvhelpBClick);
    connect(savesepB, &QPushButton::clicked, this, &TsepF::savesepBClick);
    connect(cancelsepopt, &QPushButton::clicked, this, &TsepF::cancelsepoptClick);
    sepE->installEventFilter(this);
}

// The layouts place the controls where the design has them, in pixels at
// 96 dots per inch with the 8-point font, every size and gap scaled by how
// much larger the font is on this screen: the dialog grows with the text
// and keeps its proportions. It is fixed in size, as its layout asks.
void TsepF::placecontrols() {
    delete layout();
    const double factor = std::max(1.0, font().pointSizeF() / 8.0 * logicalDpiY() / 96.0);
    const auto px = [factor](int design) { return static_cast<int>(design * factor + 0.5); };
    const std::tuple<QWidget*, int, int> sizes[] = {
        {txtRB, 240, 17},   {csvRB, 260, 17},   {headerCB, 262, 17},    {csvhelpB, 22, 22},
        {sepgb, 290, 100},  {Label2, 200, 14},  {sepE, 41, 24},         {sepL, 190, 44},
        {sephelpB, 22, 22}, {savesepB, 75, 25}, {cancelsepopt, 75, 25},
    };
    for (const auto& [widget, width, height] : sizes) widget->setFixedSize(px(width), px(height));
    // A widget lowered by `top` pixels within its row.
    const auto lowered = [&px](QWidget* widget, int top) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addSpacing(px(top));
        column->addWidget(widget);
        column->addStretch();
        return column;
    };

    // The group: its label, then the box, the explanation and the help
    // button side by side. The group's frame and title take their room
    // first (the style's contents margins); the layout adds the rest.
    delete sepgb->layout();
    auto* group = new QVBoxLayout(sepgb);
    const QMargins frame = sepgb->contentsMargins();
    group->setContentsMargins(std::max(0, px(12) - frame.left()), std::max(0, px(20) - frame.top()),
                              std::max(0, px(12) - frame.right()), std::max(0, px(18) - frame.bottom()));
    group->setSpacing(0);
    group->addWidget(Label2);
    group->addSpacing(px(2));
    auto* separatorrow = new QHBoxLayout;
    separatorrow->setSpacing(0);
    separatorrow->addLayout(lowered(sepE, 0));
    separatorrow->addSpacing(px(7));
    separatorrow->addLayout(lowered(sepL, 2));
    separatorrow->addSpacing(px(6));
    separatorrow->addLayout(lowered(sephelpB, 1));
    group->addLayout(separatorrow);

    auto* headerrow = new QHBoxLayout;
    headerrow->setSpacing(0);
    headerrow->addLayout(lowered(headerCB, 3));
    headerrow->addStretch();
    headerrow->addWidget(csvhelpB, 0, Qt::AlignTop);

    auto* buttonrow = new QHBoxLayout;
    buttonrow->setSpacing(px(10));
    buttonrow->addStretch();
    buttonrow->addWidget(savesepB);
    buttonrow->addWidget(cancelsepopt);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(px(16), px(12), px(12), px(11));
    page->setSpacing(0);
    page->addWidget(txtRB);
    page->addSpacing(px(3));
    page->addWidget(csvRB);
    page->addSpacing(px(4));
    page->addLayout(headerrow);
    page->addSpacing(px(9));
    page->addWidget(sepgb);
    page->addSpacing(px(12));
    page->addLayout(buttonrow);
    page->setSizeConstraint(QLayout::SetFixedSize);
    page->activate();
}

// A new font (larger text on this screen, say) lays the dialog out anew.
void TsepF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange && layout() != nullptr) placecontrols();
}

bool TsepF::execute(bool& txt, bool& header, std::string& separatorcode) {
    if (!FormShow(txt, header, separatorcode)) return false;
    if (exec() != QDialog::Accepted) return false;
    txt = txtRB->isChecked();
    header = headerCB->isChecked();
    // CSV always means one address per line, whatever the box holds.
    separatorcode = txt ? encodeseparator(separator_) : std::string(defaultseparatorcode);
    return true;
}

bool TsepF::FormShow(bool txt, bool header, const std::string& separatorcode) {
    // The code is decoded before anything is filled in: a malformed one ends
    // the program, and the dialog must not appear half-filled meanwhile.
    const auto separator = separatororquit(separatorcode, desktop_);
    if (!separator) return false;
    savesepB->setFocus();
    if (txt)
        txtRB->setChecked(true);
    else
        csvRB->setChecked(true);
    headerCB->setChecked(header);
    setseparator(*separator);
    return true;
}

void TsepF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    savesepB->setFocus();
}

void TsepF::txtRBClick() { sepgb->setEnabled(true); }

// A disabled group greys its title, labels, box and help button alike.
void TsepF::csvRBClick() { sepgb->setEnabled(false); }

void TsepF::setseparator(const std::string& text) {
    separator_ = text;
    sepE->setText(showntext(separator_));
    sepL->setText(showntext(describeseparator(separator_)));
}

// Enter is the only way to type a line break: it replaces the whole box by
// CR LF instead of reaching the dialog.
bool TsepF::sepEKeyPress(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    setseparator("\r\n");
    return true;
}

void TsepF::sepEKeyUp() { sepL->setText(showntext(describeseparator(separator_))); }

// Ordinary typing, deleting and pasting go through the box's own editing;
// the bytes are read back from what it shows. A character without a
// single-byte code is refused.
void TsepF::sepEEdited(const QString& shown) {
    std::string typed;
    for (const QChar c : shown)
        if (const auto byte = typedbyte(c)) typed += *byte;
    separator_ = typed;
    const QString again = showntext(separator_);
    if (again != shown) {
        const int cursor = sepE->cursorPosition();
        sepE->setText(again);
        sepE->setCursorPosition(std::min(cursor, static_cast<int>(again.size())));
        desktop_.beep();
    }
    // Edits by mouse (paste, delete from the context menu) have no key
    // release, so the explanation follows every change as well.
    sepEKeyUp();
}

bool TsepF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sepE) {
        if (event->type() == QEvent::KeyPress && sepEKeyPress(static_cast<QKeyEvent*>(event))) return true;
        if (event->type() == QEvent::KeyRelease) sepEKeyUp();
    }
    return QDialog::eventFilter(watched, event);
}

// Neither button is the default or the cancel button: Escape does nothing,
// and Enter only presses the button that has the focus. (The close box still
// cancels through closeEvent.)
void TsepF::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
                button->click();
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void TsepF::sephelpBClick() { desktop_.showinfo(separatorhelptext); }

void TsepF::csvhelpBClick() { desktop_.showinfo(outputkindhelptext); }

void TsepF::savesepBClick() { accept(); }

void TsepF::cancelsepoptClick() { reject(); }

}  // namespace pellacot
