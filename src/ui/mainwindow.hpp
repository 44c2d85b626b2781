#pragma once
#include <QMainWindow>

namespace pellacot {

class TmainF : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainF(QWidget* parent = nullptr);
};

}  // namespace pellacot
