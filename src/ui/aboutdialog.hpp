#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pellacot {

// The "About..." box: program name, version and a few lines about the program.
class TAboutF : public QDialog {
    Q_OBJECT
public:
    explicit TAboutF(const QString& settingspath, QWidget* parent = nullptr);

    QLabel* ProgramL;
    QLabel* VersionL;
    QPlainTextEdit* aboutM;
    QPushButton* CloseB;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QString& settingspath);
    void CloseBClick();
};

}  // namespace pellacot
