// Message boxes as the window's tests see them.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace vellaro::test {

// How many message boxes are on screen now.
inline int visibleMessageBoxes() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    }
    return count;
}

}  // namespace vellaro::test
