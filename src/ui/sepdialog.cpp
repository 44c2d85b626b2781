#include "ui/sepdialog.hpp"

#include "common/desktop.hpp"
#include "output/outputkind.hpp"
#include "output/separator.hpp"
#include "ui/windowseparator.hpp"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>
#include <optional>
#include <utility>

namespace pellacot {

namespace {

constexpr int clientwidth = 318;
constexpr int clientheight = 232;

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
    setFixedSize(clientwidth, clientheight);
    setModal(true);
    setFont(QFont("Arial", 8));

    txtRB = new QRadioButton("Text file (*.txt)", this);
    txtRB->setGeometry(16, 12, 240, 17);
    txtRB->setChecked(true);

    csvRB = new QRadioButton("Comma Separated Values (*.csv)", this);
    csvRB->setGeometry(16, 32, 260, 17);

    headerCB = new QCheckBox("Use header (better import in address book)", this);
    headerCB->setGeometry(16, 56, 262, 17);
    headerCB->setChecked(true);

    sepgb = new QGroupBox("Separator", this);
    sepgb->setGeometry(16, 84, 290, 100);

    Label2 = new QLabel("Type up to 2 characters:", sepgb);
    Label2->setGeometry(12, 20, 200, 14);

    sepE = new QLineEdit(",", sepgb);
    sepE->setGeometry(12, 36, 41, 24);
    sepE->setMaxLength(2);

    sepL = new QLabel("(character 1 and character 2)", sepgb);
    sepL->setGeometry(60, 38, 190, 44);
    sepL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sepL->setWordWrap(true);

    sephelpB = helpbutton(sepgb);
    // Picture buttons: a name for screen readers and a tooltip for the eye.
    sephelpB->setAccessibleName("Separator help");
    sephelpB->setToolTip("Separator help");
    sephelpB->setGeometry(256, 37, 22, 22);

    savesepB = new QPushButton("Save", this);
    savesepB->setGeometry(146, 196, 75, 25);
    savesepB->setAutoDefault(false);

    cancelsepopt = new QPushButton("Cancel", this);
    cancelsepopt->setGeometry(231, 196, 75, 25);
    cancelsepopt->setAutoDefault(false);

    csvhelpB = helpbutton(this);
    csvhelpB->setAccessibleName("Output kind help");
    csvhelpB->setToolTip("Output kind help");
    csvhelpB->setGeometry(284, 53, 22, 22);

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
