// What an input method is composing (its preedit), shown at the caret until the method
// commits it: the fields and the log hold one each.
#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QInputMethodEvent;

namespace vellaro::ui {

struct Composition {
    QString text;
    int cursor = 0;                           // where in the text the method wants the caret
    bool caretShown = true;                   // whether it wants one at all
    QList<QTextLayout::FormatRange> formats;  // the method's own, from the composition's start

    bool isEmpty() const noexcept { return text.isEmpty(); }
    // What the event composes now: its preedit text, caret and formats.
    void set(const QInputMethodEvent& event);
    void clear();
    // A click, a key, the focus leaving or a new line ends a composition: asks the method to
    // commit what it has, which it does by an event to the widget, where it was typed.
    // Returns whether a composition was left that the method did not take back (a method
    // that commits nothing leaves nothing behind): it is dropped, and the widget repaints.
    bool commit();
};

}  // namespace vellaro::ui
