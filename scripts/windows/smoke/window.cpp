/*
 * Builds the smoke window: the label is created without a parent and added to a layout on the
 * central widget, which takes it into the window.
 */
#include "window.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace smoke {

Window::Window() : m_label(new QLabel(QStringLiteral("J\u00f6rg <j@example.com>"))) {
    setWindowTitle(QStringLiteral("Pellacot smoke"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_label);
    setCentralWidget(central);
    resize(320, 120);
}

}  // namespace smoke
