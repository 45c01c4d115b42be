// What the user can tell of a single-line editor's state: the operand field and Qt's line
// edit are compared by it.
#pragma once

#include <QString>

namespace vellaro::test {

struct EditState {
    QString text;
    int cursor;
    int selectionStart;
    QString selected;
    bool undo;
    bool redo;

    bool operator==(const EditState&) const = default;
};

template <typename Edit>
EditState editState(const Edit& edit) {
    return {edit.text(),         edit.cursorPosition(),  edit.selectionStart(),
            edit.selectedText(), edit.isUndoAvailable(), edit.isRedoAvailable()};
}

inline QString describe(const EditState& s) {
    return QStringLiteral("text \"%1\" cursor %2 selection %3 \"%4\" undo %5 redo %6")
            .arg(s.text)
            .arg(s.cursor)
            .arg(s.selectionStart)
            .arg(s.selected)
            .arg(s.undo)
            .arg(s.redo);
}

}  // namespace vellaro::test
