#include "ui/sepdialog.hpp"

namespace pellacot {

TsepF::TsepF(QWidget* parent) : QDialog(parent) { setWindowTitle("Output kind"); }

}  // namespace pellacot
