/*
 * Keeps a text with its caret, selection and undo history, and turns key presses and input method
 * events into edits of them. An edit first writes what it is about to do with addRecord, then
 * changes the text and moves the caret, and ends in textChanged, which tells the edited hook. Undo
 * and redo walk the same records back and forth and add none of their own. Steps between them are
 * cut by separator records and by the order of the record kinds, so separate() must be called
 * before the edit that is to start a new step. Caret steps are measured on the text as displayed,
 * which has the same length as the text held.
 */
#include "EditModel.h"

#include "HistoryBudget.h"
#include "KeyBindings.h"
#include "TextSlices.h"
#include "TypedText.h"

#include <algorithm>

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextLayout>

namespace vellaro::ui {

namespace {

enum class Scheme { X11, Kde, Gnome, Windows, Other };

// The desktop's keyboard scheme, told apart by bindings only one scheme has.
Scheme keyboardScheme() {
    // Worked out on the first call and kept for the life of the process, so a later change of the
    // desktop's bindings is not noticed.
    static const Scheme scheme = [] {
        const auto has = [](QKeySequence::StandardKey key, QKeyCombination combination) {
            return QKeySequence::keyBindings(key).contains(QKeySequence(combination));
        };
        if (has(QKeySequence::Undo, Qt::ALT | Qt::Key_Backspace)) {
            return Scheme::Windows;
        }
        // Ctrl+U is common to the three schemes that follow, so its absence settles Other before
        // Replace is used to tell those three apart.
        if (!has(QKeySequence::DeleteCompleteLine, Qt::CTRL | Qt::Key_U)) {
            return Scheme::Other;
        }
        if (has(QKeySequence::Replace, Qt::CTRL | Qt::Key_R)) {
            return Scheme::Kde;
        }
        if (has(QKeySequence::Replace, Qt::CTRL | Qt::Key_H)) {
            return Scheme::Gnome;
        }
        return Scheme::X11;
    }();
    return scheme;
}

}  // namespace

// One character gives exactly one character, so positions in the displayed text are positions in
// the text itself. A tab stays a tab.
QChar EditModel::displayed(QChar c, const QtRules& rules) {
    const char16_t unit = c.unicode();
    if ((unit < 0x20 && unit != u'\t') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
        (c == QChar::ObjectReplacementCharacter && rules.objectReplacementShownBlank)) {
        return QLatin1Char(' ');
    }
    return c;
}

// The range must lie within the text, as it is not checked here. The new string starts
// uninitialized and the transform fills each of its characters.
QString EditModel::displayedPart(int from, int to) const {
    QString part(to - from, Qt::Uninitialized);
    std::transform(text_.constBegin() + from, text_.constBegin() + to, part.begin(),
                   [this](QChar c) { return displayed(c, rules_); });
    return part;
}

// --- state ------------------------------------------------------------------------------

void EditModel::setText(const QString& text) {
    // Holds the old text until the end, because textChanged reports it after text_ has been
    // replaced.
    const QString old = text_;
    internalDeselect();
    text_ = text;  // shared, not copied
    clearHistory();
    cursor_ = sizeOf(text_);
    textChanged(0, old, text_);
}

// A pending separator_ may outlive this: addRecord writes no separator while no record is in
// effect, and then clears the flag.
void EditModel::clearHistory() {
    history_.clear();
    undoState_ = 0;
    historyBytes_ = 0;
}

// The caret sits at one end of a selection and the anchor is the other: with 2 to 5 selected and
// the caret at 2, the anchor is 5.
int EditModel::anchor() const noexcept {
    if (!hasSelectedText()) {
        return cursor_;
    }
    return cursor_ == selStart_ ? selEnd_ : selStart_;
}

QString EditModel::selectedText() const {
    if (!hasSelectedText()) {
        return {};
    }
    if (selStart_ == 0 && selEnd_ == sizeOf(text_)) {
        return text_;  // shared
    }
    return text_.mid(selStart_, selEnd_ - selStart_);
}

Qt::LayoutDirection EditModel::direction() const {
    return text_.isEmpty() ? Qt::LayoutDirectionAuto : direction_.of(text_);
}

// Call it once the text and the caret are in their new state, since the hook may read them. The
// revision goes up even when both strings are empty, though the hook is then not called. The hook
// must not edit the model: undo and redo still hold a reference into history_ at this point.
void EditModel::textChanged(int position, const QString& removed, const QString& inserted) {
    direction_.edited(position);
    ++revision_;
    if (hooks_.edited && (!removed.isEmpty() || !inserted.isEmpty())) {
        hooks_.edited(position, removed, inserted);
    }
}

// --- steps ------------------------------------------------------------------------------

int EditModel::cursorStep(int position, bool forward, bool words) const {
    // Handing over displayedPart makes a control character count as a blank when word bounds are
    // looked for.
    return stepInSlices(text_, position, forward, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters,
                        [this](int from, int to) { return displayedPart(from, to); })
            .target;
}

int EditModel::nextCharacter(int position) const {
    // The end is answered here, so no layout is made for an empty text or for a position with
    // nothing after it.
    return position >= sizeOf(text_) ? sizeOf(text_) : cursorStep(position, true, false);
}

int EditModel::previousCharacter(int position) const {
    return position <= 0 ? 0 : cursorStep(position, false, false);
}

int EditModel::nextWord(int position) const {
    return position >= sizeOf(text_) ? sizeOf(text_) : cursorStep(position, true, true);
}

int EditModel::previousWord(int position) const {
    return position <= 0 ? 0 : cursorStep(position, false, true);
}

// --- moves ------------------------------------------------------------------------------

void EditModel::moveCursor(int position, bool mark) {
    // A real move ends the current run, so typing before and after it is undone separately. A move
    // to the same place leaves the run open.
    if (position != cursor_) {
        separate();
    }
    if (mark) {
        // The anchor is worked out from cursor_, so it has to be read before the caret changes.
        // With 2 to 5 selected and the caret at 5, a marked move to 1 keeps anchor 2 and selects 1
        // to 2.
        const int from = anchor();
        selStart_ = std::min(from, position);
        selEnd_ = std::max(from, position);
    } else {
        internalDeselect();
    }
    cursor_ = position;
}

void EditModel::setCursorPosition(int position) {
    // A position past the end is ignored, while a negative one goes to the start.
    if (position <= sizeOf(text_)) {
        moveCursor(std::max(position, 0), false);
    }
}

// A negative length selects backwards and leaves the caret at the front: start 5 with length -3
// selects 2 to 5, caret at 2. A start outside the text changes nothing, and a length reaching too
// far is cut at the text's ends. Unlike moveCursor, this does not ask for a new undo step.
void EditModel::setSelection(int start, int length) {
    if (start < 0 || start > sizeOf(text_)) {
        return;
    }
    if (length > 0) {
        selStart_ = start;
        selEnd_ = std::min(start + length, sizeOf(text_));
        cursor_ = selEnd_;
    } else if (length < 0) {
        selStart_ = std::max(start + length, 0);
        selEnd_ = start;
        cursor_ = selStart_;
    } else {
        internalDeselect();
        cursor_ = start;
    }
}

void EditModel::selectAll() {
    // Clearing everything first puts the anchor at 0, so the marked move selects from the start
    // whatever was selected before.
    selStart_ = selEnd_ = cursor_ = 0;
    moveCursor(sizeOf(text_), true);
}

void EditModel::deselect() {
    internalDeselect();
}

// The word under position, without the blanks after it, as a double click selects it.
void EditModel::selectWordAt(int position) {
    // Stepping back from one past the position finds the word's start even when the position is
    // that start. In "ab cd" position 0 gives start 0, nextWord goes to 3, and dropping the blank
    // leaves 0 to 2 selected.
    const int next = std::min(position + 1, sizeOf(text_));
    const int start = previousWord(next);
    moveCursor(start, false);
    int end = nextWord(start);
    while (end > position && text_[end - 1].isSpace()) {
        --end;
    }
    moveCursor(end, true);
}

// --- edits ------------------------------------------------------------------------------

void EditModel::addRecord(Kind kind, int position, const QString& text, int selStart, int selEnd) {
    // A new edit ends what could be redone. The records past undoState_ must be gone before
    // history_.back() is looked at and before undoState_ is set to the full size below.
    dropRedoable(history_, undoState_, historyBytes_);
    // The separator keeps the caret and selection as they stand before the edit. None is written
    // at the start of the history or straight after another one.
    if (separator_ && undoState_ > 0 && history_.back().kind != Kind::Separator) {
        history_.push_back({Kind::Separator, cursor_, selStart_, selEnd_, {}});
    }
    separator_ = false;
    historyBytes_ += textMemory(text);
    Record* last = history_.empty() ? nullptr : &history_.back();
    // A separator is of another kind than an edit, so no run grows across it. SetSelection records
    // have no text and so are never merged.
    const bool sameRun = last != nullptr && last->kind == kind && last->selStart == selStart &&
                         last->selEnd == selEnd && !text.isEmpty();
    // Typing "a" at 0 and then "b" at 1 gives one record, "ab" at 0.
    if (sameRun && kind == Kind::Insert && position == last->position + sizeOf(last->text)) {
        last->text += text;
    } else if (sameRun && kind == Kind::Delete && position == last->position) {
        last->text += text;
    } else if (sameRun && (kind == Kind::Remove || kind == Kind::RemoveSelection || kind == Kind::DeleteSelection) &&
               position + sizeOf(text) == last->position) {
        last->text.prepend(text);
        last->position = position;
    } else {
        history_.push_back({kind, position, selStart, selEnd, text});
    }
    undoState_ = history_.size();
}

void EditModel::internalInsert(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (hasSelectedText()) {
        addRecord(Kind::SetSelection, cursor_, {}, selStart_, selEnd_);
    }
    addRecord(Kind::Insert, cursor_, text);
    putText(cursor_, text);
    // Kept because the caret moves past the new text before textChanged is told where that text
    // went in.
    const int position = cursor_;
    cursor_ += sizeOf(text);
    textChanged(position, {}, text);
}

// Into an empty text the inserted one goes shared, not copied: a paste of millions of
// characters and its undo record hold one copy between them.
void EditModel::putText(int position, const QString& text) {
    if (text_.isEmpty()) {
        text_ = text;
    } else {
        text_.insert(position, text);
    }
}

// Taking out the whole text lets go of it, which an undo record may share, rather than
// keep its buffer.
void EditModel::takeText(int position, int length) {
    if (position == 0 && length == sizeOf(text_)) {
        text_ = QString();
    } else {
        text_.remove(position, length);
    }
}

// Removes count characters after the caret (Delete) or before it (Backspace: the caret
// has already been moved back over them).
void EditModel::internalDelete(bool wasBackspace, int count) {
    if (count <= 0 || cursor_ >= sizeOf(text_)) {
        return;
    }
    // A count reaching past the end is cut by mid, so the record holds just what is removed. The
    // kind decides where undo leaves the caret: after the text for Remove, before it for Delete.
    const QString removed = text_.mid(cursor_, count);
    addRecord(wasBackspace ? Kind::Remove : Kind::Delete, cursor_, removed);
    text_.remove(cursor_, count);
    textChanged(cursor_, removed, {});
}

void EditModel::removeSelectedText() {
    if (!(selStart_ < selEnd_ && selEnd_ <= sizeOf(text_))) {
        return;
    }
    // Undo does not stop between an ordinary edit and a SetSelection record. Without a separator
    // here, undoing this removal would run on into the edit before it.
    separate();
    addRecord(Kind::SetSelection, cursor_, {}, selStart_, selEnd_);
    const bool whole = selStart_ == 0 && selEnd_ == sizeOf(text_);
    // Taking the whole text shares its buffer with the record instead of copying it.
    const QString removed = whole ? text_ : text_.mid(selStart_, selEnd_ - selStart_);
    if (selStart_ <= cursor_ && cursor_ < selEnd_) {
        // The caret inside the selection: two runs, so that undo puts it back where it was.
        addRecord(Kind::DeleteSelection, selStart_, removed.left(cursor_ - selStart_ + 1), -1, 1);
        // In "abcde" with 1 to 4 selected and the caret at 2, the runs are "bc" and "d", both at
        // 1. Undo puts back "d", then "bc", whose last character is at 2, and so the caret returns
        // to 2.
        if (selEnd_ - 1 > cursor_) {
            addRecord(Kind::DeleteSelection, selStart_, removed.mid(cursor_ - selStart_ + 1), -1, -1);
        }
    } else {
        addRecord(Kind::RemoveSelection, selStart_, removed);
    }
    const int position = selStart_;
    takeText(selStart_, selEnd_ - selStart_);
    // A caret inside the selection falls back to its start, and one behind it moves by the removed
    // length. With 1 to 4 removed, 2 becomes 1 and 6 becomes 3.
    if (cursor_ > selStart_) {
        cursor_ -= std::min(cursor_, selEnd_) - selStart_;
    }
    internalDeselect();
    textChanged(position, removed, {});
}

// The removal and the insertion get no separator between them, so one undo takes back both. An
// empty text just deletes the selection, which replace and paste make use of. Trimming waits until
// all records of the edit are written.
void EditModel::insert(const QString& text) {
    removeSelectedText();
    internalInsert(text);
    trimHistory();
}

// Pasting nothing with nothing selected does not even end the current typing run.
void EditModel::paste(const QString& text) {
    if (!text.isEmpty() || hasSelectedText()) {
        separate();
        insert(text);
        separate();
    }
}

void EditModel::backspace() {
    if (hasSelectedText()) {
        removeSelectedText();
    } else if (cursor_ > 0) {
        int count = 1;
        if (cursor_ > 1 && text_[cursor_ - 1].isLowSurrogate() && text_[cursor_ - 2].isHighSurrogate()) {
            count = 2;  // a pair goes whole; a mark typed last goes alone, its letter stays
        }
        cursor_ -= count;
        internalDelete(true, count);
    }
    trimHistory();
}

void EditModel::del() {
    if (hasSelectedText()) {
        removeSelectedText();
    } else {
        // The step covers whatever the layout treats as one character, so a letter goes together
        // with its combining marks, unlike in backspace. At the end of the text the count is 0 and
        // nothing happens.
        internalDelete(false, nextCharacter(cursor_) - cursor_);
    }
    trimHistory();
}

void EditModel::cut() {
    // The test matters because del() without a selection would take the character after the caret.
    if (hasSelectedText()) {
        copy();
        del();
    }
}

void EditModel::copy(QClipboard::Mode mode) const {
    const QString selected = selectedText();
    // An empty selection leaves the clipboard as it is, so handleKey can call this after a key
    // without checking first.
    if (!selected.isEmpty() && hooks_.copy) {
        hooks_.copy(selected, mode);
    }
}

void EditModel::replace(int from, int to, const QString& text) {
    from = std::clamp(from, 0, sizeOf(text_));
    // An end before the start counts as an empty range, so the text is then inserted at from and
    // nothing is removed.
    to = std::clamp(to, from, sizeOf(text_));
    separate();
    setSelection(from, to - from);
    insert(text);
    separate();
}

void EditModel::inputMethod(const QInputMethodEvent& event, bool gettingInput, int selectionOrigin) {
    if (gettingInput) {
        removeSelectedText();
    }
    const QString& commit = event.commitString();
    // The caret's place when nothing is committed, keeping it in front of the same following text.
    // With the caret at 5 and two characters replaced from -3, it is 5 - min(3, 2) = 3, while the
    // removal itself happens at 2. A replacement starting after the caret does not shift it.
    int after = cursor_;
    if (event.replacementStart() <= 0) {
        after += sizeOf(commit) - std::min(-event.replacementStart(), event.replacementLength());
    }
    cursor_ = std::max(cursor_ + event.replacementStart(), 0);
    // The replaced range is made the selection so that its removal is recorded like any other.
    if (event.replacementLength() > 0) {
        selStart_ = cursor_;
        selEnd_ = selStart_ + event.replacementLength();
        removeSelectedText();
    }
    if (!commit.isEmpty()) {
        internalInsert(commit);
    } else {
        cursor_ = std::clamp(after, 0, sizeOf(text_));
    }
    // Selections come last because their positions count in the text as the commit and the
    // replacement left it.
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type != QInputMethodEvent::Selection) {
            continue;
        }
        const int start = selectionOrigin + attribute.start;
        cursor_ = std::clamp(start + attribute.length, 0, sizeOf(text_));
        if (attribute.length != 0) {
            selStart_ = std::clamp(start, 0, sizeOf(text_));
            selEnd_ = cursor_;
            // A negative length puts the caret in front: with origin 0, start 4 and length -2 give
            // the caret 2 and, once swapped, the selection 2 to 4.
            if (selEnd_ < selStart_) {
                std::swap(selStart_, selEnd_);
            }
        } else {
            internalDeselect();
        }
    }
    trimHistory();
}

// --- undo -------------------------------------------------------------------------------

// Undo goes back over records until a record of another kind that is not a removal of a
// selection; removals of a selection go back with the step they belong to.
bool EditModel::undoStopsBetween(Kind earlier, Kind later) {
    // The comparison relies on the order of Kind, where Separator, Insert, Remove and Delete come
    // before RemoveSelection. Typing followed by Backspace is two steps, while typing over a
    // selection is one with the removal before it.
    return earlier != later && earlier < Kind::RemoveSelection &&
           (later < Kind::RemoveSelection || earlier == Kind::Separator);
}

// There is never a stop before a separator, so redo takes it along with the step it follows and
// stops after it.
bool EditModel::redoStopsBetween(Kind done, Kind next) {
    return next != done && done < Kind::RemoveSelection && next != Kind::Separator &&
           (next < Kind::RemoveSelection || done == Kind::Separator);
}

// The caret and the selection a record keeps.
void EditModel::restoreSelection(const Record& record) {
    // Edit records carry -1 for both ends by default, which hasSelectedText reads as no selection.
    selStart_ = record.selStart;
    selEnd_ = record.selEnd;
    cursor_ = record.position;
}

void EditModel::undo() {
    if (!isUndoAvailable()) {
        return;
    }
    // The present selection would not fit the text that comes back. A SetSelection record on the
    // way restores the one that belongs to it.
    internalDeselect();
    while (undoState_ > 0) {
        // For Insert, Separator, SetSelection, RemoveSelection, Insert, the first undo takes back
        // the last three records and stops at the separator. The second passes the separator and
        // takes back the first Insert. The records stay in history_ for redo.
        const Record& record = history_[--undoState_];
        const int size = sizeOf(record.text);
        switch (record.kind) {
            case Kind::Separator:
                // Goes straight on to the record before, without the stop test below, so that a
                // separator never uses up an undo by itself.
                continue;
            case Kind::Insert:
                takeText(record.position, size);
                cursor_ = record.position;
                textChanged(record.position, record.text, {});
                break;
            case Kind::SetSelection:
                restoreSelection(record);
                break;
            case Kind::Remove:
            case Kind::RemoveSelection:
            case Kind::Delete:
            case Kind::DeleteSelection:
                putText(record.position, record.text);
                // The caret returns to where it stood before the removal: in front of the text for
                // Delete, on its last character for DeleteSelection, and behind it for the other
                // two.
                cursor_ = record.kind == Kind::Delete            ? record.position
                          : record.kind == Kind::DeleteSelection ? record.position + size - 1
                                                                 : record.position + size;
                textChanged(record.position, {}, record.text);
                break;
        }
        if (undoState_ > 0 && undoStopsBetween(history_[undoState_ - 1].kind, record.kind)) {
            break;
        }
    }
}

void EditModel::redo() {
    if (!isRedoAvailable()) {
        return;
    }
    internalDeselect();
    while (undoState_ < history_.size()) {
        // undoState_ already points at the following record here, which is the one the stop test
        // below compares with.
        const Record& record = history_[undoState_++];
        const int size = sizeOf(record.text);
        switch (record.kind) {
            case Kind::Insert:
                putText(record.position, record.text);
                cursor_ = record.position + size;
                textChanged(record.position, {}, record.text);
                break;
            case Kind::Separator:
            case Kind::SetSelection:
                // A separator reached at the end of a step puts back the caret and selection that
                // were there just before the next edit.
                restoreSelection(record);
                break;
            case Kind::Remove:
            case Kind::Delete:
            case Kind::RemoveSelection:
            case Kind::DeleteSelection:
                takeText(record.position, size);
                restoreSelection(record);
                textChanged(record.position, record.text, {});
                break;
        }
        if (undoState_ < history_.size() && redoStopsBetween(record.kind, history_[undoState_].kind)) {
            break;
        }
    }
}

void EditModel::trimHistory() {
    // A step is what one undo takes back: it ends where an undo stops, and a separator
    // goes with the step before it.
    const auto startsStep = [&](std::size_t i) {
        // For Insert, Separator, SetSelection, RemoveSelection, Insert, steps start at 0 and 2.
        // The rule must stay the one undo uses, or trimming could cut a step in half.
        return i == 0 ||
               (history_[i].kind != Kind::Separator && undoStopsBetween(history_[i - 1].kind, history_[i].kind));
    };
    trimOldSteps(history_, undoState_, historyBytes_, startsStep);
}

// --- keys -------------------------------------------------------------------------------

bool EditModel::handleKey(QKeyEvent* event) {
    using Binding = KeyBinding<EditModel>;
    // In the line edit's order.
    static const Binding bindings[] = {
            {QKeySequence::Undo, [](EditModel& field, const QKeyEvent&) { field.undo(); }},
            {QKeySequence::Redo, [](EditModel& field, const QKeyEvent&) { field.redo(); }},
            {QKeySequence::SelectAll, [](EditModel& field, const QKeyEvent&) { field.selectAll(); }},
            {QKeySequence::Copy, [](EditModel& field, const QKeyEvent&) { field.copy(); }},
            {QKeySequence::Paste, [](EditModel& field, const QKeyEvent& key) { field.pasteByKey(key); }},
            {QKeySequence::Cut, [](EditModel& field, const QKeyEvent&) { field.cut(); }},
            {QKeySequence::DeleteEndOfLine,
             [](EditModel& field, const QKeyEvent&) { field.cutSelection(field.cursor_, sizeOf(field.text_)); }},
            {QKeySequence::MoveToStartOfLine, [](EditModel& field, const QKeyEvent&) { field.moveCursor(0, false); }},
            {QKeySequence::MoveToStartOfBlock, [](EditModel& field, const QKeyEvent&) { field.moveCursor(0, false); }},
            {QKeySequence::MoveToEndOfLine,
             [](EditModel& field, const QKeyEvent&) { field.moveCursor(sizeOf(field.text_), false); }},
            {QKeySequence::MoveToEndOfBlock,
             [](EditModel& field, const QKeyEvent&) { field.moveCursor(sizeOf(field.text_), false); }},
            {QKeySequence::SelectStartOfLine, [](EditModel& field, const QKeyEvent&) { field.moveCursor(0, true); }},
            {QKeySequence::SelectStartOfBlock, [](EditModel& field, const QKeyEvent&) { field.moveCursor(0, true); }},
            {QKeySequence::SelectEndOfLine,
             [](EditModel& field, const QKeyEvent&) { field.moveCursor(sizeOf(field.text_), true); }},
            {QKeySequence::SelectEndOfBlock,
             [](EditModel& field, const QKeyEvent&) { field.moveCursor(sizeOf(field.text_), true); }},
            {QKeySequence::MoveToNextChar,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(true, false, false); }},
            {QKeySequence::SelectNextChar,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(true, false, true); }},
            {QKeySequence::MoveToPreviousChar,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(false, false, false); }},
            {QKeySequence::SelectPreviousChar,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(false, false, true); }},
            {QKeySequence::MoveToNextWord,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(true, true, false); }},
            {QKeySequence::MoveToPreviousWord,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(false, true, false); }},
            {QKeySequence::SelectNextWord, [](EditModel& field, const QKeyEvent&) { field.stepKey(true, true, true); }},
            {QKeySequence::SelectPreviousWord,
             [](EditModel& field, const QKeyEvent&) { field.stepKey(false, true, true); }},
            {QKeySequence::Delete, [](EditModel& field, const QKeyEvent&) { field.del(); }},
            {QKeySequence::DeleteEndOfWord, [](EditModel& field, const QKeyEvent&) { field.deleteWord(true); }},
            {QKeySequence::DeleteStartOfWord, [](EditModel& field, const QKeyEvent&) { field.deleteWord(false); }},
            {QKeySequence::DeleteCompleteLine,
             [](EditModel& field, const QKeyEvent&) { field.cutSelection(0, sizeOf(field.text_)); }},
    };
    // The standard bindings have precedence, and the cases below see just the keys that none of
    // them matched.
    if (!runKeyBinding(bindings, *this, *event)) {
        if (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier)) {
            // Ctrl+Shift+Backspace: a word back, or the character ahead at the start.
            moveCursor(previousWord(cursor_), true);
            del();
        } else if (event->key() == Qt::Key_Backspace) {
            backspace();
        } else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
                   (event->modifiers() & Qt::ControlModifier)) {
            // Kept, as a line edit keeps it for its completer: the field has none.
        } else if (typesText(*event, false)) {
            // Returns at once, as nothing is selected after an insertion and so the primary
            // selection has nothing to take.
            insert(event->text());
            return true;
        } else {
            return false;
        }
    }
    // Whatever a key leaves selected is the primary selection.
    copy(QClipboard::Selection);
    return true;
}

// Ctrl+Shift+Insert pastes the primary selection on the X11 desktops.
void EditModel::pasteByKey(const QKeyEvent& event) {
    const Scheme scheme = keyboardScheme();
    hooks_.pasteByKey(event, scheme == Scheme::X11 || scheme == Scheme::Kde || scheme == Scheme::Gnome);
}

// A character or word step of a key. Forward and back follow the paragraph: in a
// right-to-left text Right goes back. With a selection, Left and Right without Shift go to
// its ends, except in the Windows scheme.
void EditModel::stepKey(bool forward, bool words, bool mark) {
    if (!words && !mark && hasSelectedText() && keyboardScheme() != Scheme::Windows) {
        moveCursor(forward ? selEnd_ : selStart_, false);
        return;
    }
    // Ahead means towards the end of the text, so it is true for a back key in a right-to-left
    // text. An empty text has no direction, but either step then stays at 0.
    const bool ahead = forward == (direction() == Qt::LeftToRight);
    if (words) {
        moveCursor(ahead ? nextWord(cursor_) : previousWord(cursor_), mark);
    } else {
        moveCursor(ahead ? nextCharacter(cursor_) : previousCharacter(cursor_), mark);
    }
}

// What a deleting key takes goes to the clipboard too.
void EditModel::cutSelection(int start, int length) {
    // The length may reach past the end, since setSelection cuts it: deleting to the end of the
    // line passes the whole size, and with size 10 and the caret at 4 it selects 4 to 10. With the
    // caret at the end the selection is empty and del() finds nothing to take.
    setSelection(start, length);
    copy();
    del();
}

// Ctrl+Delete and Ctrl+Backspace: a word from the caret, or a selection as it is where the
// rules say so. A step that ends on the anchor leaves no selection; then Ctrl+Delete takes
// the character ahead and Ctrl+Backspace nothing.
void EditModel::deleteWord(bool forward) {
    if (!hasSelectedText() || !rules_.wordDeletionTakesSelection) {
        moveCursor(forward ? nextWord(cursor_) : previousWord(cursor_), true);
    }
    // In "ab cd" with the anchor at 3 and the caret at 0, the step forward lands on 3 and the
    // selection vanishes, so del() takes "c". Going back, the second test keeps del() from taking
    // a character ahead.
    if (forward || hasSelectedText()) {
        del();
    }
}

}  // namespace vellaro::ui
