#pragma once
// Finding the window's controls by their design names, as the tests do.

#include "ui/qtstrings.hpp"

#include <gtest/gtest.h>
#include <QListWidget>
#include <QObject>

#include <stdexcept>
#include <string>
#include <vector>

namespace pellacot::testing {

// The child of parent named name, of type T; a missing one fails the test.
template <typename T = QWidget>
T* named(const QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
        throw std::runtime_error(std::string("missing control ") + name);
    }
    return found;
}

inline std::vector<std::string> texts(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(ss(list->item(i)->text()));
    return out;
}

}  // namespace pellacot::testing
