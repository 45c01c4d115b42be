// What an operand field holds and how its text is edited, without any widget: the text,
// the caret and the selection, the undo history, and the steps of the standard keys. The
// rules are those of Qt's line edit: its caret and word steps come from QTextLayout on the
// text around the caret, its keys are matched as QKeySequence's standard keys of the
// desktop's keyboard scheme, and its undo steps group the same edits. What differs is the
// cost: a run of typed, pasted or deleted characters is one record sharing its text, not
// one record per character, and the history holds a bounded amount of memory. Where the
// line edit's rules changed between Qt versions, the model keeps those of the Qt it runs with.
#pragma once

#include "ClipboardHooks.h"
#include "ParagraphDirection.h"

#include <QClipboard>
#include <QString>

#include "QtRules.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;

namespace vellaro::ui {

class EditModel {
public:
    // How the model reaches the clipboard and tells of changes; unset hooks do nothing.
    struct Hooks : ClipboardHooks {
        // After removed gave way to inserted at position.
        std::function<void(int position, const QString& removed, const QString& inserted)> edited;
    };

    explicit EditModel(const QtRules& rules = QtRules::running()) : rules_(rules) {}

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    const QString& text() const noexcept { return text_; }
    // Replaces the whole text, caret at its end, no selection, no history.
    void setText(const QString& text);

    int cursor() const noexcept { return cursor_; }
    // The other end of the selection; the caret when there is none.
    int anchor() const noexcept;
    bool hasSelectedText() const noexcept { return !text_.isEmpty() && selEnd_ > selStart_; }
    int selectionStart() const noexcept { return hasSelectedText() ? selStart_ : -1; }
    int selectionEnd() const noexcept { return hasSelectedText() ? selEnd_ : -1; }
    QString selectedText() const;

    bool isUndoAvailable() const noexcept { return undoState_ > 0; }
    bool isRedoAvailable() const noexcept { return undoState_ < history_.size(); }
    // What the history holds: its records and their texts, in bytes, as the budget counts
    // it; and its number of records.
    std::size_t historyMemory() const noexcept { return history_.size() * sizeof(Record) + historyBytes_; }
    std::size_t historyRecords() const noexcept { return history_.size(); }

    // Counts the changes of the text: equal counts, equal texts.
    std::uint64_t revision() const noexcept { return revision_; }

    // What the screen shows of a character: controls and line breaks as blanks (and U+FFFC,
    // where the rules say so). Steps are taken on what is shown, as in the line edit.
    static QChar displayed(QChar c, const QtRules& rules = QtRules::running());
    QString displayedPart(int from, int to) const;

    // The paragraph's direction, from its first strong character, as a line edit takes it;
    // Qt::LayoutDirectionAuto for an empty text.
    Qt::LayoutDirection direction() const;

    // --- steps: where the caret goes, from Qt's text layout of the text around it
    int nextCharacter(int position) const;
    int previousCharacter(int position) const;
    int nextWord(int position) const;
    int previousWord(int position) const;

    // --- edits and moves, each as the line edit's function of the same name does it
    void moveCursor(int position, bool mark);
    void setCursorPosition(int position);
    void setSelection(int start, int length);
    void selectAll();
    void deselect();
    void selectWordAt(int position);
    void insert(const QString& text);  // typed or dropped text, over the selection
    void paste(const QString& text);   // one undo step of its own
    void backspace();
    void del();  // the selection, or the character after the caret
    void cut();
    void copy(QClipboard::Mode mode = QClipboard::Clipboard) const;
    void undo();
    void redo();
    // Replaces [from, to) as one undo step: what a screen reader or input method asks for.
    void replace(int from, int to, const QString& text);
    // Starts a new undo step with the next edit.
    void separate() noexcept { separator_ = true; }

    // What an input method commits, replaces or selects; gettingInput when it brings or
    // changes text (a commit, a replacement or a new composing text), which then takes
    // the selection's place. The composing text itself is the widget's. A selection the
    // method sets counts from selectionOrigin: where the text it was given starts.
    void inputMethod(const QInputMethodEvent& event, bool gettingInput, int selectionOrigin = 0);

    // The standard keys of the desktop's keyboard scheme, and typed text. Returns false
    // for a key the field leaves to its parent.
    bool handleKey(QKeyEvent* event);

    // The history's memory: drops the oldest steps while it is over its budget.
    void trimHistory();

private:
    // The line edit's kinds of undo record, in its order: the order is part of the rules
    // of where an undo or redo stops.
    enum class Kind : std::uint8_t {
        Separator,
        Insert,
        Remove,
        Delete,
        RemoveSelection,
        DeleteSelection,
        SetSelection
    };
    // A run of records of one kind. Insert: text went in at position. Remove and the two
    // selection removals: text, once at [position, position + size), went out from its
    // end backwards; Delete: it went out at position, forwards. Separator and SetSelection
    // hold the caret (position) and selection then.
    struct Record {
        Kind kind;
        int position;
        int selStart;
        int selEnd;
        QString text;
    };

    void addRecord(Kind kind, int position, const QString& text, int selStart = -1, int selEnd = -1);
    void putText(int position, const QString& text);
    void takeText(int position, int length);
    void internalInsert(const QString& text);
    void internalDelete(bool wasBackspace, int count);
    void removeSelectedText();
    void clearHistory();
    void internalDeselect() noexcept { selStart_ = selEnd_ = 0; }
    void textChanged(int position, const QString& removed, const QString& inserted);
    int cursorStep(int position, bool forward, bool words) const;
    void pasteByKey(const QKeyEvent& event);
    void stepKey(bool forward, bool words, bool mark);
    void cutSelection(int start, int length);
    void deleteWord(bool forward);
    void restoreSelection(const Record& record);
    static bool undoStopsBetween(Kind earlier, Kind later);
    static bool redoStopsBetween(Kind done, Kind next);

    QString text_;
    int cursor_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
    std::vector<Record> history_;
    std::size_t undoState_ = 0;  // records in effect; the rest can be redone
    std::size_t historyBytes_ = 0;
    bool separator_ = false;
    std::uint64_t revision_ = 0;
    Hooks hooks_;
    QtRules rules_;

    // The paragraph's direction, as far as it is known.
    mutable ParagraphDirection direction_;
};

}  // namespace vellaro::ui
