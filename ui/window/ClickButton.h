// The window's buttons: Qt's own, with the few behaviours in which the calculator's buttons
// have always differed from Qt's defaults.
#pragma once

#include <QPushButton>

namespace vellaro::ui {

// A push button that clicks once for a double click and answers Enter as well as
// Space, both only without modifiers and both on the key press.
class ClickButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vellaro::ui
