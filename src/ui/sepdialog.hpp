#pragma once
#include <QDialog>

namespace pellacot {

// The "Output kind" dialog: text or CSV output, the header line and the separator.
class TsepF : public QDialog {
    Q_OBJECT
public:
    explicit TsepF(QWidget* parent = nullptr);
};

}  // namespace pellacot
