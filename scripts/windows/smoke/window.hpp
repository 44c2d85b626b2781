#pragma once

#include <QMainWindow>

class QLabel;

namespace smoke {

// A small main window with a label, enough to load the platform and style
// plugins and lay out widgets.
class Window : public QMainWindow {
public:
    Window();
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

}  // namespace smoke
