// The window's three kinds of control: Qt's own buttons, with the few behaviours in which
// the calculator's buttons have always differed from Qt's defaults, the operand fields and
// the log.
#pragma once

#include <QClipboard>
#include <QList>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>

#include "LogMemo.h"      // the log
#include "OperandEdit.h"  // the operand fields

namespace vellaro::ui {

// A scroll bar that repaints only when what it shows has changed. A line added to a long
// log moves the slider by less than a pixel, and redrawing the bar would cost more than
// the line itself; the log's vertical bar is one.
class QuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look currentLook() const;

    Look shown_;
};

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
