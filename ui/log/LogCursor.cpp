#include "LogCursor.h"

#include "KeyBindings.h"
#include "TextSlices.h"
#include "TypedText.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextLayout>

namespace vellaro::ui {

namespace {

// The slice of a long line that measures the caret's x.
constexpr int MeasureReach = 1024;

// The keys that move the caret, with or without the selection.
struct Binding {
    QKeySequence::StandardKey key;
    LogCursor::Move op;
    bool keepAnchor;
};
const Binding moveBindings[] = {
        {QKeySequence::MoveToNextChar, LogCursor::Move::Right, false},
        {QKeySequence::MoveToPreviousChar, LogCursor::Move::Left, false},
        {QKeySequence::SelectNextChar, LogCursor::Move::Right, true},
        {QKeySequence::SelectPreviousChar, LogCursor::Move::Left, true},
        {QKeySequence::SelectNextWord, LogCursor::Move::WordRight, true},
        {QKeySequence::SelectPreviousWord, LogCursor::Move::WordLeft, true},
        {QKeySequence::SelectStartOfLine, LogCursor::Move::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, LogCursor::Move::EndOfLine, true},
        {QKeySequence::SelectStartOfBlock, LogCursor::Move::StartOfLine, true},
        {QKeySequence::SelectEndOfBlock, LogCursor::Move::EndOfLine, true},
        {QKeySequence::SelectStartOfDocument, LogCursor::Move::Start, true},
        {QKeySequence::SelectEndOfDocument, LogCursor::Move::End, true},
        {QKeySequence::SelectPreviousLine, LogCursor::Move::Up, true},
        {QKeySequence::SelectNextLine, LogCursor::Move::Down, true},
        {QKeySequence::MoveToNextWord, LogCursor::Move::WordRight, false},
        {QKeySequence::MoveToPreviousWord, LogCursor::Move::WordLeft, false},
        {QKeySequence::MoveToEndOfBlock, LogCursor::Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfBlock, LogCursor::Move::StartOfLine, false},
        {QKeySequence::MoveToNextLine, LogCursor::Move::Down, false},
        {QKeySequence::MoveToPreviousLine, LogCursor::Move::Up, false},
        {QKeySequence::MoveToStartOfLine, LogCursor::Move::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, LogCursor::Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfDocument, LogCursor::Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, LogCursor::Move::End, false},
};

}  // namespace

QTextOption LogMetrics::plainTextOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(80);
    return option;
}

// --- the text as a whole ---------------------------------------------------------------------

void LogCursor::setPlainText(const QString& text) {
    document_.setPlainText(text);
    position_ = anchor_ = 0;
    x_ = 0;  // a new cursor's, not yet measured
}

void LogCursor::append(const QString& line) {
    const int end = document_.length();
    // A caret at the end would be pushed along: it is put back, and measured again.
    const bool pushed = position_ == end || anchor_ == end;
    document_.append(line);
    if (pushed) {
        setX();
    }
}

// --- edits at the caret, as QTextCursor makes them -------------------------------------------

void LogCursor::removeSelection() {
    const int from = selectionStart();
    document_.remove(from, selectionEnd());
    position_ = anchor_ = from;
}

// After a step of the user's: the caret's x measured again, the history within its budget.
void LogCursor::finishStep() {
    setX();
    document_.trimHistory();
}

void LogCursor::removeSelectedText() {
    if (!hasSelection()) {
        return;
    }
    document_.beginEditBlock();
    removeSelection();
    document_.endEditBlock();
    setX();
}

// A selection or a line break makes typing one edit block.
void LogCursor::insertText(const QString& text) {
    const bool replaces = hasSelection();
    if (replaces) {
        document_.beginEditBlock();
        removeSelection();
    }
    position_ = anchor_ = document_.insert(position_, text);
    if (replaces) {
        document_.endEditBlock();
    }
    finishStep();
}

void LogCursor::insertBlock() {
    if (document_.line(document_.lineAt(position_).first).isEmpty()) {
        document_.resetFormats(selectionStart(), selectionEnd());
    }
    document_.beginEditBlock();
    if (hasSelection()) {
        removeSelection();
    }
    position_ = anchor_ = document_.insertBreak(position_);
    document_.endEditBlock();
    finishStep();
}

// The plain text edit's paste: the selection and the text's lines in one edit block.
void LogCursor::paste(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    document_.beginEditBlock();
    if (hasSelection()) {
        removeSelection();
    }
    position_ = anchor_ = document_.paste(position_, text);
    document_.endEditBlock();
    finishStep();
}

void LogCursor::deleteChar() {
    if (hasSelection()) {
        removeSelectedText();
        document_.trimHistory();
        return;
    }
    document_.remove(position_, stepFrom(true, false));
    anchor_ = position_;
    finishStep();
}

void LogCursor::deletePreviousChar() {
    if (hasSelection()) {
        removeSelectedText();
        document_.trimHistory();
        return;
    }
    if (position_ < 1) {
        setX();  // measured again even so, as the plain text edit does after the key
        return;
    }
    const int from = document_.backspaceFrom(position_);
    document_.remove(from, position_);
    position_ = anchor_ = from;
    finishStep();
}

void LogCursor::cut() {
    if (hasSelection()) {
        copy();
        removeSelectedText();
        document_.trimHistory();
    }
}

void LogCursor::copy() const {
    const QString selected = selectedText();
    if (!selected.isEmpty() && hooks_.copy) {
        hooks_.copy(selected, QClipboard::Clipboard);
    }
}

void LogCursor::undo() {
    placeAfterUndo(document_.undo());
}

void LogCursor::redo() {
    placeAfterUndo(document_.redo());
}

void LogCursor::placeAfterUndo(std::optional<int> caret) {
    if (caret) {
        position_ = anchor_ = *caret;
        setX();
    }
}

// --- steps ----------------------------------------------------------------------------------

int LogCursor::nextInLine(int index, int column, bool words) const {
    const int size = sizeOf(document_.line(index));
    return column >= size ? size : stepInLine(index, column, true, words);
}

int LogCursor::previousInLine(int index, int column, bool words) const {
    return column <= 0 ? 0 : stepInLine(index, column, false, words);
}

int LogCursor::stepInLine(int index, int column, bool forward, bool words) const {
    const SliceStep step = stepInSlices(document_.line(index), column, forward,
                                        words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    lastLaidOut_ = std::max(lastLaidOut_, step.laidOut);
    return step.target;
}

namespace {

// One line of text laid out as the plain text edit lays out a block.
struct LaidOut {
    QTextLayout layout;
    QTextLine line;
};

void layOut(LaidOut& out, const QString& text, const LogMetrics& metrics) {
    out.layout.setText(text);
    out.layout.setFont(metrics.font);
    out.layout.setTextOption(metrics.option);
    out.layout.beginLayout();
    out.line = out.layout.createLine();
    if (out.line.isValid()) {
        out.line.setLeadingIncluded(true);
        out.line.setLineWidth(metrics.textWidth > 0 ? metrics.textWidth - 2 * metrics.margin : qreal(INT_MAX));
        out.line.setPosition(QPointF(metrics.margin, 0));
    }
    out.layout.endLayout();
}

}  // namespace

// A line longer than WholeLine is measured in part: its first WholeLine characters as
// they are, and past them a slice around the column, the characters before the slice
// counted at the average width of the line's start. Both ways of the measure use the same
// estimate, so Up and Down come back to where they left.
qreal LogCursor::averageAdvance(int index) const {
    if (const float known = document_.measuredAdvance(index); known >= 0) {
        return known;
    }
    const QString& text = document_.line(index);
    int from = 0;
    int to = WholeLine;
    widenToPairs(text, from, to);
    LaidOut out;
    layOut(out, text.left(to), metrics_);
    lastLaidOut_ = std::max(lastLaidOut_, to);
    const float average = out.line.isValid() && to > 0 ? static_cast<float>(out.line.naturalTextWidth() / to) : 0;
    document_.setMeasuredAdvance(index, average);
    return average;
}

qreal LogCursor::xOf(int index, int column) const {
    const QString& text = document_.line(index);
    int from = 0;
    int to = sizeOf(text);
    qreal before = 0;
    if (to > WholeLine) {
        if (column <= WholeLine) {
            to = WholeLine;
        } else {
            from = column - MeasureReach;
            to = std::min(to, column + MeasureReach);
            before = averageAdvance(index) * from;
        }
        widenToPairs(text, from, to);
    }
    LaidOut out;
    layOut(out, text.mid(from, to - from), metrics_);
    lastLaidOut_ = std::max(lastLaidOut_, to - from);
    return out.line.isValid() ? before + out.line.cursorToX(column - from) : 0;
}

int LogCursor::columnAtX(int index, qreal x) const {
    const QString& text = document_.line(index);
    const int size = sizeOf(text);
    LaidOut out;
    if (size <= WholeLine) {
        layOut(out, text, metrics_);
        lastLaidOut_ = std::max(lastLaidOut_, size);
        return out.line.isValid() ? out.line.xToCursor(x) : 0;
    }
    int from = 0;
    int to = WholeLine;
    widenToPairs(text, from, to);
    layOut(out, text.left(to), metrics_);
    lastLaidOut_ = std::max(lastLaidOut_, to);
    if (!out.line.isValid()) {
        return 0;
    }
    if (x < out.line.naturalTextWidth() + metrics_.margin) {
        return out.line.xToCursor(x);
    }
    const qreal average = out.line.naturalTextWidth() / to;
    const int column = average > 0 ? static_cast<int>(std::min<qreal>((x - metrics_.margin) / average, size)) : size;
    from = std::clamp(column - MeasureReach, 0, size);
    to = std::min(size, std::max(column, from) + MeasureReach);
    widenToPairs(text, from, to);
    LaidOut slice;
    layOut(slice, text.mid(from, to - from), metrics_);
    lastLaidOut_ = std::max(lastLaidOut_, to - from);
    return slice.line.isValid() ? from + slice.line.xToCursor(x - average * from) : from;
}

void LogCursor::setX() {
    const auto [index, column] = document_.lineAt(position_);
    x_ = xOf(index, column);
}

// --- moves ----------------------------------------------------------------------------------

namespace {

// In a right-to-left line Left and Right, and the word steps, go the other way along the text.
LogCursor::Move mirrored(LogCursor::Move op) {
    switch (op) {
        case LogCursor::Move::Left:
            return LogCursor::Move::NextCharacter;
        case LogCursor::Move::Right:
            return LogCursor::Move::PreviousCharacter;
        case LogCursor::Move::WordLeft:
            return LogCursor::Move::NextWord;
        case LogCursor::Move::WordRight:
            return LogCursor::Move::PreviousWord;
        default:
            return op;
    }
}

}  // namespace

bool LogCursor::move(Move op, bool keepAnchor) {
    if (document_.isRightToLeft(document_.lineAt(position_).first)) {
        op = mirrored(op);
    }
    const std::optional<int> target = moveTarget(op, keepAnchor);
    if (!target) {
        return false;
    }
    const bool moved = *target != position_;
    position_ = *target;
    if (!keepAnchor) {
        anchor_ = position_;
    }
    // Up and Down keep the x the caret wants.
    if (op != Move::Up && op != Move::Down) {
        setX();
    }
    return moved;
}

// Where a move takes the caret; nothing where it cannot go: up from the first line, down
// from the last.
std::optional<int> LogCursor::moveTarget(Move op, bool keepAnchor) const {
    const auto [index, column] = document_.lineAt(position_);
    // Without Shift, Left and Right go to the selection's ends.
    const bool collapse = !keepAnchor && position_ != anchor_;
    switch (op) {
        case Move::Start:
            return 0;
        case Move::End:
            return document_.length();
        case Move::StartOfLine:
            return document_.lineStart(index);
        case Move::EndOfLine:
            return document_.lineStart(index) + sizeOf(document_.line(index));
        case Move::Left:
        case Move::PreviousCharacter:
            return collapse ? selectionStart() : stepFrom(false, false);
        case Move::Right:
        case Move::NextCharacter:
            return collapse ? selectionEnd() : stepFrom(true, false);
        case Move::WordLeft:
        case Move::PreviousWord:
            return stepFrom(false, true);
        case Move::WordRight:
        case Move::NextWord:
            return stepFrom(true, true);
        case Move::Up:
            if (index == 0) {
                return std::nullopt;
            }
            return document_.lineStart(index - 1) + columnAtX(index - 1, x_);
        case Move::Down:
            if (index + 1 >= document_.lineCount()) {
                return std::nullopt;
            }
            return document_.lineStart(index + 1) + columnAtX(index + 1, x_);
    }
    return position_;
}

// The caret's next or previous position: over a line break, or a step within its line.
int LogCursor::stepFrom(bool forward, bool words) const {
    const auto [index, column] = document_.lineAt(position_);
    if (forward) {
        if (position_ >= document_.length()) {
            return position_;
        }
        return column == sizeOf(document_.line(index)) ? position_ + 1
                                                       : document_.lineStart(index) + nextInLine(index, column, words);
    }
    if (position_ == 0) {
        return 0;
    }
    return column == 0 ? position_ - 1 : document_.lineStart(index) + previousInLine(index, column, words);
}

void LogCursor::setPosition(int position, bool keepAnchor) {
    position_ = std::clamp(position, 0, document_.length());
    if (!keepAnchor) {
        anchor_ = position_;
    }
    setX();
}

void LogCursor::selectAll() {
    anchor_ = 0;
    position_ = document_.length();
    setX();
}

// --- keys -----------------------------------------------------------------------------------

bool LogCursor::movesCaret(const QKeyEvent& event) {
    return std::any_of(std::begin(moveBindings), std::end(moveBindings),
                       [&](const Binding& binding) { return event.matches(binding.key); });
}

bool LogCursor::handleKey(QKeyEvent* event) {
    lastLaidOut_ = 0;
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    } else if (!moveByKey(*event) && !editByKey(*event)) {
        if (!typesText(*event, true)) {
            return false;
        }
        insertText(event->text());
    }
    // Whatever a key leaves selected is the primary selection.
    if (hasSelection() && hooks_.copy) {
        hooks_.copy(selectedText(), QClipboard::Selection);
    }
    return true;
}

bool LogCursor::moveByKey(const QKeyEvent& event) {
    const auto binding = std::find_if(std::begin(moveBindings), std::end(moveBindings),
                                      [&](const Binding& candidate) { return event.matches(candidate.key); });
    if (binding == std::end(moveBindings)) {
        return false;
    }
    Move op = binding->op;
    // Selecting up from the first line goes to the start, down from the last to the end.
    if (binding->keepAnchor && op == Move::Up && document_.lineAt(position_).first == 0) {
        op = Move::Start;
    } else if (binding->keepAnchor && op == Move::Down &&
               document_.lineAt(position_).first == document_.lineCount() - 1) {
        op = Move::End;
    }
    move(op, binding->keepAnchor);
    return true;
}

bool LogCursor::editByKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier)) {
        deletePreviousChar();
        return true;
    }
    static const KeyBinding<LogCursor> edits[] = {
            {QKeySequence::InsertParagraphSeparator, [](LogCursor& log, const QKeyEvent&) { log.insertBlock(); }},
            // A line of its own, as every break of the log.
            {QKeySequence::InsertLineSeparator, [](LogCursor& log, const QKeyEvent&) { log.insertBlock(); }},
            {QKeySequence::Undo, [](LogCursor& log, const QKeyEvent&) { log.undo(); }},
            {QKeySequence::Redo, [](LogCursor& log, const QKeyEvent&) { log.redo(); }},
            {QKeySequence::Cut, [](LogCursor& log, const QKeyEvent&) { log.cut(); }},
            {QKeySequence::Paste, [](LogCursor& log, const QKeyEvent& key) { log.pasteByKey(key); }},
            {QKeySequence::Delete, [](LogCursor& log, const QKeyEvent&) { log.deleteChar(); }},
            {QKeySequence::Backspace, [](LogCursor& log, const QKeyEvent&) { log.deletePreviousChar(); }},
            {QKeySequence::DeleteEndOfWord, [](LogCursor& log, const QKeyEvent&) { log.deleteWord(Move::NextWord); }},
            {QKeySequence::DeleteStartOfWord,
             [](LogCursor& log, const QKeyEvent&) { log.deleteWord(Move::PreviousWord); }},
            {QKeySequence::DeleteEndOfLine, [](LogCursor& log, const QKeyEvent&) { log.deleteEndOfLine(); }},
    };
    return runKeyBinding(edits, *this, event);
}

// Ctrl+Shift+Insert pastes the primary selection where there is one.
void LogCursor::pasteByKey(const QKeyEvent& event) {
    hooks_.pasteByKey(event, QGuiApplication::clipboard()->supportsSelection());
}

// The selection, or from the caret to where the word step goes.
void LogCursor::deleteWord(Move step) {
    if (!hasSelection()) {
        move(step, true);
    }
    removeSelectedText();
    document_.trimHistory();
}

// As the plain text edit does it: from the last character, a step right (back, in a
// right-to-left line), else to the end of the line.
void LogCursor::deleteEndOfLine() {
    const auto [index, column] = document_.lineAt(position_);
    move(column == sizeOf(document_.line(index)) - 1 ? Move::Right : Move::EndOfLine, true);
    removeSelectedText();
    document_.trimHistory();
}

}  // namespace vellaro::ui
