#include "ui/mainwindow.hpp"

namespace pellacot {

TmainF::TmainF(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Pellacot");
    resize(749, 522);
}

}  // namespace pellacot
