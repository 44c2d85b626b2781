#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pellacot {

// The "About..." box: the program's icon, name and version and a few lines
// about the program. Its controls carry their design names as object names.
class TAboutF : public QDialog {
    Q_OBJECT
public:
    explicit TAboutF(const QString& settingspath, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QString& settingspath);
    void CloseBClick();

    QLabel* IconImage;
    QLabel* ProgramL;
    QLabel* VersionL;
    QPlainTextEdit* aboutM;
    QPushButton* CloseB;
};

}  // namespace pellacot
