#pragma once
#include <QDialog>

#include <string>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pellacot {

class Desktop;

// The "Output kind" dialog: text or CSV output, the header line and the
// separator. Created once and reused; every opening refills it from the
// settings handed in, so nothing typed in a cancelled opening survives.
class TsepF : public QDialog {
    Q_OBJECT
public:
    explicit TsepF(Desktop& desktop, QWidget* parent = nullptr);

    // Shows the dialog modally, filled from the three output settings. On
    // Save stores the choices and returns true; on Cancel or the close box
    // returns false and leaves them alone. A malformed separator code goes
    // through the fatal report: the dialog is not shown and false comes back.
    bool execute(bool& txt, bool& header, std::string& separatorcode);

    // The separator as typed, byte for byte (the box shows control
    // characters as visible symbols).
    const std::string& separatortext() const { return separator_; }

    QRadioButton* txtRB;
    QRadioButton* csvRB;
    QCheckBox* headerCB;
    QGroupBox* sepgb;
    QLabel* Label2;
    QLineEdit* sepE;
    QLabel* sepL;
    QPushButton* sephelpB;
    QPushButton* savesepB;
    QPushButton* cancelsepopt;
    QPushButton* csvhelpB;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool FormShow(bool txt, bool header, const std::string& separatorcode);
    void txtRBClick();
    void csvRBClick();
    bool sepEKeyPress(QKeyEvent* event);
    void sepEKeyUp();
    void sepEEdited(const QString& shown);
    void sephelpBClick();
    void csvhelpBClick();
    void savesepBClick();
    void cancelsepoptClick();

    void setseparator(const std::string& text);
    void placecontrols();

    Desktop& desktop_;
    std::string separator_;
};

}  // namespace pellacot
