// The window's three kinds of control: Qt's own, with the few behaviours in which the
// calculator's controls have always differed from Qt's defaults.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vellaro::ui {

// Context menus of the log and of the fields offer "Cut", "Copy", "Paste", "Delete" and
// "Select All", and nothing else.

// The operation log: an ordinary editable text, to which the program only appends.
class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Appends line after the last line, on a line of its own unless the log is empty.
    // The view, the caret and the selection stay where they are; the cost does not
    // grow with the length of the log.
    void add(const QString& line);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// An operand field. Enter does nothing in it.
class OperandEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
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
