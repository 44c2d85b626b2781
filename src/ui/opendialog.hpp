#pragma once
// The open dialog the Desktop shows: Qt's file dialog (its own widgets, not
// the platform's, so that the listing is ours), in which the request's
// patterns alone decide the files listed, whatever its descriptions say
// ("All files (*.*)" lists the names without a dot too), and in which a
// folder can be chosen with Open when the request accepts one (a
// double-click still opens the folder).

#include "common/desktop.hpp"

#include <QFileDialog>

#include <memory>

namespace pellacot {

std::unique_ptr<QFileDialog> makeopendialog(QWidget* owner, const FileDialogRequest& request);

}  // namespace pellacot
