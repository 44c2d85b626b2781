#pragma once
// Finding the window's controls by their design names, as the tests do.

#include "ui/qtstrings.hpp"

#include <gtest/gtest.h>
#include <QAbstractItemView>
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

// The texts a list shows, in order.
inline std::vector<std::string> texts(const QAbstractItemView* list) {
    std::vector<std::string> out;
    const QAbstractItemModel* model = list->model();
    for (int i = 0; i < model->rowCount(); ++i) out.push_back(ss(model->index(i, 0).data().toString()));
    return out;
}

// Selects a row of a list, as a click on it does.
inline void selectrow(QAbstractItemView* list, int row) {
    list->setCurrentIndex(list->model()->index(row, 0));
}

}  // namespace pellacot::testing
