#include "LogModel.h"

#include "HistoryBudget.h"
#include "KeyBindings.h"
#include "ParagraphDirection.h"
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

// Where QTextCursor's insertText() breaks a line. The log also breaks at a line separator,
// which the plain text edit keeps inside its line and draws as a break: here every line
// is drawn as one.
bool isBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The keys that move the caret, with or without the selection.
struct Binding {
    QKeySequence::StandardKey key;
    LogModel::Move op;
    bool keepAnchor;
};
const Binding moveBindings[] = {
        {QKeySequence::MoveToNextChar, LogModel::Move::Right, false},
        {QKeySequence::MoveToPreviousChar, LogModel::Move::Left, false},
        {QKeySequence::SelectNextChar, LogModel::Move::Right, true},
        {QKeySequence::SelectPreviousChar, LogModel::Move::Left, true},
        {QKeySequence::SelectNextWord, LogModel::Move::WordRight, true},
        {QKeySequence::SelectPreviousWord, LogModel::Move::WordLeft, true},
        {QKeySequence::SelectStartOfLine, LogModel::Move::StartOfLine, true},
        {QKeySequence::SelectEndOfLine, LogModel::Move::EndOfLine, true},
        {QKeySequence::SelectStartOfBlock, LogModel::Move::StartOfLine, true},
        {QKeySequence::SelectEndOfBlock, LogModel::Move::EndOfLine, true},
        {QKeySequence::SelectStartOfDocument, LogModel::Move::Start, true},
        {QKeySequence::SelectEndOfDocument, LogModel::Move::End, true},
        {QKeySequence::SelectPreviousLine, LogModel::Move::Up, true},
        {QKeySequence::SelectNextLine, LogModel::Move::Down, true},
        {QKeySequence::MoveToNextWord, LogModel::Move::WordRight, false},
        {QKeySequence::MoveToPreviousWord, LogModel::Move::WordLeft, false},
        {QKeySequence::MoveToEndOfBlock, LogModel::Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfBlock, LogModel::Move::StartOfLine, false},
        {QKeySequence::MoveToNextLine, LogModel::Move::Down, false},
        {QKeySequence::MoveToPreviousLine, LogModel::Move::Up, false},
        {QKeySequence::MoveToStartOfLine, LogModel::Move::StartOfLine, false},
        {QKeySequence::MoveToEndOfLine, LogModel::Move::EndOfLine, false},
        {QKeySequence::MoveToStartOfDocument, LogModel::Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, LogModel::Move::End, false},
};

// Where the next line break is, from a position on: every break is at most U+000D or at
// least U+2028, so a block of other characters is passed over at once, a loop the compiler
// can run many characters at a time.
int nextBreak(const QString& text, int from) {
    constexpr int Block = 64;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const int size = sizeOf(text);
    int at = from;
    while (at + Block <= size) {
        bool maybe = false;
        for (int i = 0; i < Block; ++i) {
            maybe |= data[at + i] <= u'\r' || data[at + i] >= u'\u2028';
        }
        if (maybe) {
            break;
        }
        at += Block;
    }
    while (at < size && !isBreak(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace

LogModel::LogModel() {
    option_.setWrapMode(QTextOption::NoWrap);
    option_.setTabStopDistance(80);
    setPlainText(QString());
}

// --- the lines and their positions -------------------------------------------------------

void LogModel::rebuildIndex() {
    const std::size_t n = lines_.size();
    tree_.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree_[i] += sizeOf(lines_[i - 1].text) + 1;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            tree_[parent] += tree_[i];
        }
    }
}

void LogModel::indexAdd(int line, int delta) {
    for (std::size_t i = static_cast<std::size_t>(line) + 1; i < tree_.size(); i += i & (~i + 1)) {
        tree_[i] += delta;
    }
}

int LogModel::prefix(int lines) const {
    int sum = 0;
    for (std::size_t i = static_cast<std::size_t>(lines); i > 0; i -= i & (~i + 1)) {
        sum += tree_[i];
    }
    return sum;
}

int LogModel::length() const {
    return prefix(lineCount()) - 1;
}

int LogModel::lineStart(int index) const {
    return prefix(index);
}

std::pair<int, int> LogModel::lineAt(int position) const {
    // The most lines that end at or before position: the caret's line follows them.
    std::size_t index = 0;
    int rest = position;
    std::size_t step = 1;
    while (step * 2 < tree_.size()) {
        step *= 2;
    }
    for (; step > 0; step /= 2) {
        if (index + step < tree_.size() && tree_[index + step] <= rest) {
            index += step;
            rest -= tree_[index];
        }
    }
    const int line = std::min(static_cast<int>(index), lineCount() - 1);
    return {line, position - prefix(line)};
}

QString LogModel::toPlainText() const {
    QString text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += u'\n';
        }
        text += lines_[i].text;
    }
    // As the plain text edit gives it: a no-break space as a blank.
    text.replace(QChar::Nbsp, u' ');
    return text;
}

void LogModel::setPlainText(const QString& text) {
    lines_.clear();
    // Qt's buffer holds the first line break, then the text with its breaks, then a line
    // break for each break.
    std::int64_t at = 1;
    Line current;
    int breaks = 0;
    for (int i = 0; i <= sizeOf(text); ++i) {
        if (i == sizeOf(text) || isBreak(text[i])) {
            lines_.push_back(std::move(current));
            current = Line();
            if (i < sizeOf(text)) {
                ++breaks;
                if (text[i] == u'\r' && i + 1 < sizeOf(text) && text[i + 1] == u'\n') {
                    ++i;
                }
            }
            at = 1 + i + 1;
            continue;
        }
        if (current.pieces.empty()) {
            current.pieces.push_back({0, at});
        }
        current.text += text[i];
        ++current.pieces.back().length;
    }
    buffer_ = 1 + sizeOf(text) + breaks;
    rebuildIndex();
    clearHistory();
    position_ = anchor_ = 0;
    x_ = 0;  // a new cursor's, not yet measured
}

bool LogModel::isRightToLeft(int index) const {
    const Line& line = lines_[static_cast<std::size_t>(index)];
    if (line.blockDirection < 0) {
        line.blockDirection = paragraphDirection(line.text, DirectionRule::Block) == Qt::RightToLeft ? 1 : 0;
    }
    return line.blockDirection == 1;
}

bool LogModel::isLaidOutRightToLeft(int index) const {
    const Line& line = lines_[static_cast<std::size_t>(index)];
    if (line.layoutDirection < 0) {
        line.layoutDirection = paragraphDirection(line.text, DirectionRule::Layout) == Qt::RightToLeft ? 1 : 0;
    }
    return line.layoutDirection == 1;
}

// --- raw edits: the text and where its pieces lie in Qt's buffer ---------------------------

void LogModel::rawInsertText(int position, const QString& text, std::int64_t bufferPosition) {
    if (text.isEmpty()) {
        return;
    }
    const auto [index, column] = lineAt(position);
    Line& line = lines_[static_cast<std::size_t>(index)];
    if (line.text.isEmpty()) {
        line.text = text;  // shared with the pasted text, not copied
    } else {
        line.text.insert(column, text);
    }
    line.forget();
    // The piece it goes into or after, split at the column.
    std::vector<Piece>& pieces = line.pieces;
    std::size_t i = 0;
    int start = 0;
    while (i < pieces.size() && start + pieces[i].length <= column) {
        start += pieces[i].length;
        ++i;
    }
    if (i < pieces.size() && start < column) {
        const Piece right{pieces[i].length - (column - start), pieces[i].bufferPosition + (column - start)};
        pieces[i].length = column - start;
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, right);
        ++i;
    }
    const Piece added{sizeOf(text), bufferPosition};
    if (i > 0 && pieces[i - 1].bufferPosition + pieces[i - 1].length == bufferPosition) {
        pieces[i - 1].length += added.length;
        --i;
    } else {
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i), added);
    }
    if (i + 1 < pieces.size() && pieces[i].bufferPosition + pieces[i].length == pieces[i + 1].bufferPosition) {
        pieces[i].length += pieces[i + 1].length;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    indexAdd(index, sizeOf(text));
    if (hooks_.edited) {
        hooks_.edited(position, QString(), text);
    }
}

void LogModel::rawInsertBreak(int position) {
    const auto [index, column] = lineAt(position);
    Line& line = lines_[static_cast<std::size_t>(index)];
    Line next;
    next.text = line.text.mid(column);
    line.text.truncate(column);
    line.forget();
    int start = 0;
    std::size_t i = 0;
    while (i < line.pieces.size() && start + line.pieces[i].length <= column) {
        start += line.pieces[i].length;
        ++i;
    }
    if (i < line.pieces.size()) {
        if (start < column) {
            next.pieces.push_back(
                    {line.pieces[i].length - (column - start), line.pieces[i].bufferPosition + (column - start)});
            line.pieces[i].length = column - start;
            ++i;
        }
        next.pieces.insert(next.pieces.end(), line.pieces.begin() + static_cast<std::ptrdiff_t>(i), line.pieces.end());
        line.pieces.erase(line.pieces.begin() + static_cast<std::ptrdiff_t>(i), line.pieces.end());
    }
    const int moved = sizeOf(next.text);
    const bool last = static_cast<std::size_t>(index) + 1 == lines_.size();
    lines_.insert(lines_.begin() + index + 1, std::move(next));
    if (last) {
        // A line after the last: the tree grows by one node, no rebuild.
        indexAdd(index, -moved);
        const std::size_t node = tree_.size();
        const std::size_t low = node & (~node + 1);
        tree_.push_back(moved + 1 + prefix(static_cast<int>(node) - 1) - prefix(static_cast<int>(node - low)));
    } else {
        rebuildIndex();
    }
    if (hooks_.edited) {
        hooks_.edited(position, QString(), QStringLiteral("\n"));
    }
}

std::vector<LogModel::Removed> LogModel::rawRemove(int position, int count) {
    std::vector<Removed> removed;
    const auto [index, column] = lineAt(position);
    // What goes of each line and the breaks between them; the lines after the first then join
    // it at once (one at a time, each join moved all the lines after it: a select-all and
    // Delete of 20,000 lines took 0.8 s).
    auto last = static_cast<std::size_t>(index);
    for (int from = column;; from = 0) {
        const int take = std::min(count, sizeOf(lines_[last].text) - from);
        if (take > 0) {
            removeInLine(static_cast<int>(last), from, take, removed);
            count -= take;
        }
        if (count == 0) {
            break;
        }
        removed.push_back({true, 0, {}});
        --count;
        ++last;
    }
    if (last > static_cast<std::size_t>(index)) {
        joinLines(index, last);
    }
    if (hooks_.edited) {
        QString text;
        for (const Removed& part : removed) {
            text += part.lineBreak ? QString(u'\n') : part.text;
        }
        hooks_.edited(position, text, QString());
    }
    return removed;
}

// Takes [column, column + take) out of a line, each part of a piece as one removal.
void LogModel::removeInLine(int index, int column, int take, std::vector<Removed>& removed) {
    Line& line = lines_[static_cast<std::size_t>(index)];
    std::vector<Piece>& pieces = line.pieces;
    int start = 0;
    std::size_t i = 0;
    while (start + pieces[i].length <= column) {
        start += pieces[i].length;
        ++i;
    }
    for (int at = column, left = take; left > 0; ++i) {
        const int offset = at - start;
        const int part = std::min(left, pieces[i].length - offset);
        removed.push_back({false, pieces[i].bufferPosition + offset, line.text.mid(at, part)});
        at += part;
        left -= part;
        start += pieces[i].length;
    }
    // The pieces again, without what went.
    std::vector<Piece> kept;
    kept.reserve(pieces.size() + 1);
    start = 0;
    for (const Piece& piece : pieces) {
        const int end = start + piece.length;
        if (end <= column || start >= column + take) {
            kept.push_back(piece);
        } else {
            if (start < column) {
                kept.push_back({column - start, piece.bufferPosition});
            }
            if (end > column + take) {
                const int skip = column + take - start;
                kept.push_back({end - (column + take), piece.bufferPosition + skip});
            }
        }
        start = end;
    }
    pieces = std::move(kept);
    line.text.remove(column, take);
    line.forget();
    indexAdd(index, -take);
}

// Takes out the breaks after line index up to line last: those lines join it.
void LogModel::joinLines(int index, std::size_t last) {
    Line& here = lines_[static_cast<std::size_t>(index)];
    int joined = 0;
    for (std::size_t next = static_cast<std::size_t>(index) + 1; next <= last; ++next) {
        const Line& line = lines_[next];
        here.text += line.text;
        joined += sizeOf(line.text);
        for (const Piece& piece : line.pieces) {
            if (!here.pieces.empty() &&
                here.pieces.back().bufferPosition + here.pieces.back().length == piece.bufferPosition) {
                here.pieces.back().length += piece.length;
            } else {
                here.pieces.push_back(piece);
            }
        }
    }
    here.forget();
    const bool toEnd = last + 1 == lines_.size();
    lines_.erase(lines_.begin() + index + 1, lines_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    if (!toEnd) {
        rebuildIndex();
        return;
    }
    // The index's last entries are the last lines' alone: no rebuild.
    tree_.resize(tree_.size() - (last - static_cast<std::size_t>(index)));
    indexAdd(index, joined);
}

// --- the history -----------------------------------------------------------------------------

void LogModel::clearHistory() {
    history_.clear();
    undoState_ = 0;
    historyBytes_ = 0;
    editBlock_ = 0;
}

void LogModel::endEditBlock() {
    if (--editBlock_ > 0) {
        return;
    }
    if (undoState_ > 0 && history_[undoState_ - 1].blockPart) {
        history_[undoState_ - 1].blockEnd = true;
    }
}

// QTextDocument's rules: an edit merges into the last command when both are single edits,
// both belong to one edit block still open, or a single insertion follows a block's
// insertion; and then only texts that lie side by side, in the document and in the buffer.
void LogModel::appendRecord(Record c) {
    if (undoState_ < history_.size()) {
        for (std::size_t i = undoState_; i < history_.size(); ++i) {
            historyBytes_ -= static_cast<std::size_t>(history_[i].text.size()) * sizeof(QChar);
        }
        history_.resize(undoState_);
    }
    if (!history_.empty()) {
        Record& last = history_.back();
        const bool mayMerge =
                (last.blockPart && c.blockPart && !last.blockEnd) || (!c.blockPart && !last.blockPart) ||
                (c.command == Command::Inserted && last.command == c.command && last.blockPart && !c.blockPart);
        if (mayMerge && last.command == c.command) {
            if (c.command == Command::Inserted && last.position + last.length == c.position &&
                last.bufferPosition + last.length == c.bufferPosition) {
                last.length += c.length;
                return;
            }
            if (c.command == Command::Removed && last.position == c.position &&
                last.bufferPosition + last.length == c.bufferPosition) {
                // Delete: the next text after.
                last.length += c.length;
                last.text += c.text;
                historyBytes_ += static_cast<std::size_t>(c.text.size()) * sizeof(QChar);
                return;
            }
            if (c.command == Command::Removed && c.position + c.length == last.position &&
                c.bufferPosition + c.length == last.bufferPosition) {
                // Backspace: the text before.
                last.position = c.position;
                last.bufferPosition = c.bufferPosition;
                last.length += c.length;
                last.text.prepend(c.text);
                last.blockPart = c.blockPart;
                last.blockEnd = c.blockEnd;
                historyBytes_ += static_cast<std::size_t>(c.text.size()) * sizeof(QChar);
                return;
            }
        }
    }
    historyBytes_ += static_cast<std::size_t>(c.text.size()) * sizeof(QChar);
    history_.push_back(std::move(c));
    undoState_ = history_.size();
}

void LogModel::removeRange(int from, int to) {
    if (from >= to) {
        return;
    }
    const bool blockPart = editBlock_ > 0;
    for (Removed& part : rawRemove(from, to - from)) {
        if (part.lineBreak) {
            appendRecord({Command::BlockRemoved, blockPart, false, from, 0, 1, {}});
        } else {
            const int size = sizeOf(part.text);
            appendRecord({Command::Removed, blockPart, false, from, part.bufferPosition, size, std::move(part.text)});
        }
    }
}

// What QTextDocument's undo takes as the edit's extent: the caret goes to its end.
void LogModel::documentChanged(int from, int addedOrRemoved) {
    change_.merge(from, addedOrRemoved);
}

void LogModel::undoRedo(bool undo) {
    if ((undo && undoState_ == 0) || (!undo && undoState_ == history_.size())) {
        return;
    }
    change_.clear();
    int editPosition = -1;
    int editLength = -1;
    while (true) {
        if (undo) {
            --undoState_;
        }
        Record& c = history_[undoState_];
        switch (c.command) {
            case Command::Inserted: {
                QString text;
                for (Removed& part : rawRemove(c.position, c.length)) {
                    text += part.text;
                }
                documentChanged(c.position, -c.length);
                historyBytes_ += static_cast<std::size_t>(text.size()) * sizeof(QChar);
                c.text = std::move(text);
                c.command = Command::Removed;
                editPosition = c.position;
                editLength = 0;
                break;
            }
            case Command::Removed:
                rawInsertText(c.position, c.text, c.bufferPosition);
                documentChanged(c.position, c.length);
                historyBytes_ -= static_cast<std::size_t>(c.text.size()) * sizeof(QChar);
                c.text = QString();
                c.command = Command::Inserted;
                if (editPosition != c.position) {
                    editLength = 0;
                }
                editPosition = c.position;
                editLength += c.length;
                break;
            case Command::BlockInserted:
                rawRemove(c.position, 1);
                documentChanged(c.position, -1);
                c.command = Command::BlockRemoved;
                editPosition = c.position;
                editLength = 0;
                break;
            case Command::BlockRemoved:
                rawInsertBreak(c.position);
                documentChanged(c.position, 1);
                c.command = Command::BlockInserted;
                if (editPosition != c.position) {
                    editLength = 0;
                }
                editPosition = c.position;
                editLength += 1;
                break;
            case Command::BlockFormatChanged: {
                // A line's format: the change spans that line, its break included.
                const int index = lineAt(c.position).first;
                const int from = lineStart(index);
                const int size = sizeOf(line(index)) + 1;
                change_.touch(from, size);
                editPosition = -1;
                break;
            }
            case Command::CharFormatChanged:
                if (editPosition != c.position) {
                    editLength = 0;
                }
                editPosition = c.position;
                editLength += c.length;
                break;
        }
        if (!undo) {
            ++undoState_;
        }
        const bool inBlock = undoState_ > 0 && undoState_ < history_.size() && history_[undoState_].blockPart &&
                             history_[undoState_ - 1].blockPart && !history_[undoState_ - 1].blockEnd;
        if (!inBlock) {
            break;
        }
    }
    int caret = -1;
    if (editPosition >= 0) {
        caret = editPosition + editLength;
    } else if (change_.from >= 0) {
        caret = std::min(change_.from + change_.length, length());
    }
    if (caret >= 0) {
        position_ = anchor_ = caret;
        setX();
    }
}

void LogModel::undo() {
    undoRedo(true);
}

void LogModel::redo() {
    undoRedo(false);
}

void LogModel::trimHistory() {
    // A step is what one undo takes back: the records of one edit block.
    const auto startsStep = [&](std::size_t i) {
        return i == 0 || !(history_[i].blockPart && history_[i - 1].blockPart && !history_[i - 1].blockEnd);
    };
    const auto memoryOf = [&](std::size_t i) {
        return sizeof(Record) + static_cast<std::size_t>(history_[i].text.size()) * sizeof(QChar);
    };
    const std::size_t dropped = oldStepsOverBudget(historyMemory(), undoState_, startsStep, memoryOf);
    for (std::size_t i = 0; i < dropped; ++i) {
        historyBytes_ -= static_cast<std::size_t>(history_[i].text.size()) * sizeof(QChar);
    }
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(dropped));
    undoState_ -= dropped;
}

// --- edits ---------------------------------------------------------------------------------

void LogModel::removeSelectedText() {
    if (!hasSelection()) {
        return;
    }
    beginEditBlock();
    const int from = selectionStart();
    removeRange(from, selectionEnd());
    position_ = anchor_ = from;
    endEditBlock();
    setX();
}

// QTextCursor::insertText(): the whole text goes into the buffer first, then each line
// break of it as it comes; a selection or a break makes it one edit block.
void LogModel::insertText(const QString& text) {
    bool block = false;
    if (hasSelection()) {
        block = true;
        beginEditBlock();
        const int from = selectionStart();
        removeRange(from, selectionEnd());
        position_ = anchor_ = from;
    }
    if (!text.isEmpty()) {
        const std::int64_t base = buffer_;
        buffer_ += sizeOf(text);
        int blockStart = 0;
        for (int i = 0; i < sizeOf(text); ++i) {
            const int blockEnd = i;
            QChar c = text[i];
            if (c == u'\r' && i + 1 < sizeOf(text) && text[i + 1] == u'\n') {
                ++i;
                c = text[i];
            }
            if (!isBreak(c)) {
                continue;
            }
            if (!block) {
                block = true;
                beginEditBlock();
            }
            if (blockEnd > blockStart) {
                const QString part = text.mid(blockStart, blockEnd - blockStart);
                rawInsertText(position_, part, base + blockStart);
                appendRecord(
                        {Command::Inserted, editBlock_ > 0, false, position_, base + blockStart, sizeOf(part), {}});
                position_ += sizeOf(part);
            }
            rawInsertBreak(position_);
            appendRecord({Command::BlockInserted, true, false, position_, buffer_, 1, {}});
            ++buffer_;
            ++position_;
            blockStart = i + 1;
        }
        if (blockStart < sizeOf(text)) {
            const QString part = text.mid(blockStart);
            rawInsertText(position_, part, base + blockStart);
            appendRecord({Command::Inserted, editBlock_ > 0, false, position_, base + blockStart, sizeOf(part), {}});
            position_ += sizeOf(part);
        }
    }
    anchor_ = position_;
    if (block) {
        endEditBlock();
    }
    setX();
    trimHistory();
}

// Enter on an empty line first puts the plain text edit's default formats back: the
// selected lines' block format, one step, then the selection's character format, another,
// each a command per line or per piece of text. Neither changes the text.
void LogModel::resetFormats() {
    const int first = lineAt(selectionStart()).first;
    const int last = lineAt(selectionEnd()).first;
    beginEditBlock();
    for (int i = first; i <= last; ++i) {
        appendRecord({Command::BlockFormatChanged, true, false, lineStart(i), 0, 1, {}});
    }
    endEditBlock();
    if (!hasSelection()) {
        return;
    }
    beginEditBlock();
    int at = selectionStart();
    const int end = selectionEnd();
    while (at < end) {
        const auto [index, column] = lineAt(at);
        const Line& here = lines_[static_cast<std::size_t>(index)];
        if (column == sizeOf(here.text)) {
            appendRecord({Command::CharFormatChanged, true, false, at, 0, 1, {}});
            ++at;
            continue;
        }
        int start = 0;
        for (const Piece& piece : here.pieces) {
            if (start + piece.length > column) {
                const int part = std::min(start + piece.length - column, end - at);
                appendRecord({Command::CharFormatChanged, true, false, at, 0, part, {}});
                at += part;
                break;
            }
            start += piece.length;
        }
    }
    endEditBlock();
}

void LogModel::insertBlock() {
    if (line(lineAt(position_).first).isEmpty()) {
        resetFormats();
    }
    beginEditBlock();
    if (hasSelection()) {
        const int from = selectionStart();
        removeRange(from, selectionEnd());
        position_ = anchor_ = from;
    }
    rawInsertBreak(position_);
    appendRecord({Command::BlockInserted, true, false, position_, buffer_, 1, {}});
    ++buffer_;
    anchor_ = ++position_;
    endEditBlock();
    setX();
    trimHistory();
}

// The plain text edit's paste: a fragment of the text's lines, copied line by line into
// the document in one edit block. A text pasted at the very start also takes over the
// first line's format, a command of its own that undo takes back last.
void LogModel::paste(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    beginEditBlock();
    if (hasSelection()) {
        const int from = selectionStart();
        removeRange(from, selectionEnd());
        position_ = anchor_ = from;
    }
    // The text's lines, each taken whole: a line of millions of characters is one copy.
    std::vector<QString> parts;
    int partStart = 0;
    for (int i = nextBreak(text, 0); i < sizeOf(text); i = nextBreak(text, i + 1)) {
        parts.push_back(text.mid(partStart, i - partStart));
        if (text[i] == u'\r' && i + 1 < sizeOf(text) && text[i + 1] == u'\n') {
            ++i;
        }
        partStart = i + 1;
    }
    parts.push_back(text.mid(partStart));
    if (position_ == 0 && !parts.front().isEmpty()) {
        appendRecord({Command::BlockFormatChanged, true, false, 0, 0, 1, {}});
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].isEmpty()) {
            rawInsertText(position_, parts[i], buffer_);
            appendRecord({Command::Inserted, true, false, position_, buffer_, sizeOf(parts[i]), {}});
            buffer_ += sizeOf(parts[i]);
            position_ += sizeOf(parts[i]);
        }
        if (i + 1 < parts.size()) {
            rawInsertBreak(position_);
            appendRecord({Command::BlockInserted, true, false, position_, buffer_, 1, {}});
            ++buffer_;
            ++position_;
        }
    }
    anchor_ = position_;
    endEditBlock();
    setX();
    trimHistory();
}

void LogModel::deleteChar() {
    if (hasSelection()) {
        removeSelectedText();
        trimHistory();
        return;
    }
    removeRange(position_, stepFrom(true, false));
    anchor_ = position_;
    setX();
    trimHistory();
}

void LogModel::deletePreviousChar() {
    if (hasSelection()) {
        removeSelectedText();
        trimHistory();
        return;
    }
    if (position_ < 1) {
        setX();  // measured again even so, as the plain text edit does after the key
        return;
    }
    int from = position_ - 1;
    const auto [index, column] = lineAt(position_);
    if (column >= 2) {
        const QString& text = line(index);
        // A pair goes whole when both halves came in as one piece.
        if (text[column - 1].isLowSurrogate() && text[column - 2].isHighSurrogate()) {
            int start = 0;
            for (const Piece& piece : lines_[static_cast<std::size_t>(index)].pieces) {
                if (start + piece.length >= column) {
                    if (start <= column - 2) {
                        --from;
                    }
                    break;
                }
                start += piece.length;
            }
        }
    }
    removeRange(from, position_);
    position_ = anchor_ = from;
    setX();
    trimHistory();
}

void LogModel::cut() {
    if (hasSelection()) {
        copy();
        removeSelectedText();
        trimHistory();
    }
}

QString LogModel::selectedText() const {
    if (!hasSelection()) {
        return {};
    }
    const auto [first, firstColumn] = lineAt(selectionStart());
    const auto [last, lastColumn] = lineAt(selectionEnd());
    QString text;
    for (int i = first; i <= last; ++i) {
        const int from = i == first ? firstColumn : 0;
        const int to = i == last ? lastColumn : sizeOf(line(i));
        if (i > first) {
            text += u'\n';
        }
        text += QStringView(line(i)).mid(from, to - from);
    }
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
            c = u'\n';
        } else if (c == QChar::Nbsp) {
            c = u' ';
        }
    }
    return text;
}

void LogModel::copy() const {
    const QString selected = selectedText();
    if (!selected.isEmpty() && hooks_.copy) {
        hooks_.copy(selected, QClipboard::Clipboard);
    }
}

void LogModel::append(const QString& text) {
    const bool newLine = lineCount() > 1 || !lines_.front().text.isEmpty() || isUndoAvailable() || isRedoAvailable();
    const int end = length();
    // A caret at the end would be pushed along: it is put back, and measured again.
    const bool pushed = position_ == end || anchor_ == end;
    if (newLine) {
        rawInsertBreak(end);
        ++buffer_;
    }
    rawInsertText(length(), text, buffer_);
    buffer_ += sizeOf(text);
    if (pushed) {
        setX();
    }
}

// --- steps ----------------------------------------------------------------------------------

int LogModel::nextInLine(int index, int column, bool words) const {
    const int size = sizeOf(line(index));
    return column >= size ? size : stepInLine(index, column, true, words);
}

int LogModel::previousInLine(int index, int column, bool words) const {
    return column <= 0 ? 0 : stepInLine(index, column, false, words);
}

int LogModel::stepInLine(int index, int column, bool forward, bool words) const {
    const SliceStep step =
            stepInSlices(line(index), column, forward, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    lastLaidOut_ = std::max(lastLaidOut_, step.laidOut);
    return step.target;
}

namespace {

// One line of text laid out as the plain text edit lays out a block.
struct LaidOut {
    QTextLayout layout;
    QTextLine line;
};

void layOut(LaidOut& out, const QString& text, const QFont& font, const QTextOption& option, qreal width,
            qreal margin) {
    out.layout.setText(text);
    out.layout.setFont(font);
    out.layout.setTextOption(option);
    out.layout.beginLayout();
    out.line = out.layout.createLine();
    if (out.line.isValid()) {
        out.line.setLeadingIncluded(true);
        out.line.setLineWidth(width > 0 ? width - 2 * margin : qreal(INT_MAX));
        out.line.setPosition(QPointF(margin, 0));
    }
    out.layout.endLayout();
}

}  // namespace

// A line longer than WholeLine is measured in part: its first WholeLine characters as
// they are, and past them a slice around the column, the characters before the slice
// counted at the average width of the line's start. Both ways of the measure use the same
// estimate, so Up and Down come back to where they left.
qreal LogModel::averageAdvance(int index) const {
    const Line& measured = lines_[static_cast<std::size_t>(index)];
    if (measured.average >= 0) {
        return measured.average;
    }
    const QString& text = measured.text;
    int from = 0;
    int to = WholeLine;
    widenToPairs(text, from, to);
    LaidOut out;
    layOut(out, text.left(to), font_, option_, textWidth_, margin_);
    lastLaidOut_ = std::max(lastLaidOut_, to);
    measured.average = out.line.isValid() && to > 0 ? static_cast<float>(out.line.naturalTextWidth() / to) : 0;
    return measured.average;
}

qreal LogModel::xOf(int index, int column) const {
    const QString& text = line(index);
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
    layOut(out, text.mid(from, to - from), font_, option_, textWidth_, margin_);
    lastLaidOut_ = std::max(lastLaidOut_, to - from);
    return out.line.isValid() ? before + out.line.cursorToX(column - from) : 0;
}

int LogModel::columnAtX(int index, qreal x) const {
    const QString& text = line(index);
    const int size = sizeOf(text);
    LaidOut out;
    if (size <= WholeLine) {
        layOut(out, text, font_, option_, textWidth_, margin_);
        lastLaidOut_ = std::max(lastLaidOut_, size);
        return out.line.isValid() ? out.line.xToCursor(x) : 0;
    }
    int from = 0;
    int to = WholeLine;
    widenToPairs(text, from, to);
    layOut(out, text.left(to), font_, option_, textWidth_, margin_);
    lastLaidOut_ = std::max(lastLaidOut_, to);
    if (!out.line.isValid()) {
        return 0;
    }
    if (x < out.line.naturalTextWidth() + margin_) {
        return out.line.xToCursor(x);
    }
    const qreal average = out.line.naturalTextWidth() / to;
    const int column = average > 0 ? static_cast<int>(std::min<qreal>((x - margin_) / average, size)) : size;
    from = std::clamp(column - MeasureReach, 0, size);
    to = std::min(size, std::max(column, from) + MeasureReach);
    widenToPairs(text, from, to);
    LaidOut slice;
    layOut(slice, text.mid(from, to - from), font_, option_, textWidth_, margin_);
    lastLaidOut_ = std::max(lastLaidOut_, to - from);
    return slice.line.isValid() ? from + slice.line.xToCursor(x - average * from) : from;
}

void LogModel::setX() {
    const auto [index, column] = lineAt(position_);
    x_ = xOf(index, column);
}

// --- moves ----------------------------------------------------------------------------------

namespace {

// In a right-to-left line Left and Right, and the word steps, go the other way along the text.
LogModel::Move mirrored(LogModel::Move op) {
    switch (op) {
        case LogModel::Move::Left:
            return LogModel::Move::NextCharacter;
        case LogModel::Move::Right:
            return LogModel::Move::PreviousCharacter;
        case LogModel::Move::WordLeft:
            return LogModel::Move::NextWord;
        case LogModel::Move::WordRight:
            return LogModel::Move::PreviousWord;
        default:
            return op;
    }
}

}  // namespace

bool LogModel::move(Move op, bool keepAnchor) {
    if (isRightToLeft(lineAt(position_).first)) {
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
std::optional<int> LogModel::moveTarget(Move op, bool keepAnchor) const {
    const auto [index, column] = lineAt(position_);
    // Without Shift, Left and Right go to the selection's ends.
    const bool collapse = !keepAnchor && position_ != anchor_;
    switch (op) {
        case Move::Start:
            return 0;
        case Move::End:
            return length();
        case Move::StartOfLine:
            return lineStart(index);
        case Move::EndOfLine:
            return lineStart(index) + sizeOf(line(index));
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
            return lineStart(index - 1) + columnAtX(index - 1, x_);
        case Move::Down:
            if (index + 1 >= lineCount()) {
                return std::nullopt;
            }
            return lineStart(index + 1) + columnAtX(index + 1, x_);
    }
    return position_;
}

// The caret's next or previous position: over a line break, or a step within its line.
int LogModel::stepFrom(bool forward, bool words) const {
    const auto [index, column] = lineAt(position_);
    if (forward) {
        if (position_ >= length()) {
            return position_;
        }
        return column == sizeOf(line(index)) ? position_ + 1 : lineStart(index) + nextInLine(index, column, words);
    }
    if (position_ == 0) {
        return 0;
    }
    return column == 0 ? position_ - 1 : lineStart(index) + previousInLine(index, column, words);
}

void LogModel::setPosition(int position, bool keepAnchor) {
    position_ = std::clamp(position, 0, length());
    if (!keepAnchor) {
        anchor_ = position_;
    }
    setX();
}

void LogModel::selectAll() {
    anchor_ = 0;
    position_ = length();
    setX();
}

// --- keys -----------------------------------------------------------------------------------

bool LogModel::movesCaret(const QKeyEvent& event) {
    return std::any_of(std::begin(moveBindings), std::end(moveBindings),
                       [&](const Binding& binding) { return event.matches(binding.key); });
}

bool LogModel::handleKey(QKeyEvent* event) {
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

bool LogModel::moveByKey(const QKeyEvent& event) {
    const auto binding = std::find_if(std::begin(moveBindings), std::end(moveBindings),
                                      [&](const Binding& candidate) { return event.matches(candidate.key); });
    if (binding == std::end(moveBindings)) {
        return false;
    }
    Move op = binding->op;
    // Selecting up from the first line goes to the start, down from the last to the end.
    if (binding->keepAnchor && op == Move::Up && lineAt(position_).first == 0) {
        op = Move::Start;
    } else if (binding->keepAnchor && op == Move::Down && lineAt(position_).first == lineCount() - 1) {
        op = Move::End;
    }
    move(op, binding->keepAnchor);
    return true;
}

bool LogModel::editByKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier)) {
        deletePreviousChar();
        return true;
    }
    static const KeyBinding<LogModel> edits[] = {
            {QKeySequence::InsertParagraphSeparator, [](LogModel& log, const QKeyEvent&) { log.insertBlock(); }},
            // A line of its own, as every break of the log.
            {QKeySequence::InsertLineSeparator, [](LogModel& log, const QKeyEvent&) { log.insertBlock(); }},
            {QKeySequence::Undo, [](LogModel& log, const QKeyEvent&) { log.undo(); }},
            {QKeySequence::Redo, [](LogModel& log, const QKeyEvent&) { log.redo(); }},
            {QKeySequence::Cut, [](LogModel& log, const QKeyEvent&) { log.cut(); }},
            {QKeySequence::Paste, [](LogModel& log, const QKeyEvent& key) { log.pasteByKey(key); }},
            {QKeySequence::Delete, [](LogModel& log, const QKeyEvent&) { log.deleteChar(); }},
            {QKeySequence::Backspace, [](LogModel& log, const QKeyEvent&) { log.deletePreviousChar(); }},
            {QKeySequence::DeleteEndOfWord, [](LogModel& log, const QKeyEvent&) { log.deleteWord(Move::NextWord); }},
            {QKeySequence::DeleteStartOfWord,
             [](LogModel& log, const QKeyEvent&) { log.deleteWord(Move::PreviousWord); }},
            {QKeySequence::DeleteEndOfLine, [](LogModel& log, const QKeyEvent&) { log.deleteEndOfLine(); }},
    };
    return runKeyBinding(edits, *this, event);
}

// Ctrl+Shift+Insert pastes the primary selection where there is one.
void LogModel::pasteByKey(const QKeyEvent& event) {
    const bool primary = QGuiApplication::clipboard()->supportsSelection() &&
                         event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                         event.key() == Qt::Key_Insert;
    if (hooks_.paste) {
        hooks_.paste(primary ? QClipboard::Selection : QClipboard::Clipboard);
    }
}

// The selection, or from the caret to where the word step goes.
void LogModel::deleteWord(Move step) {
    if (!hasSelection()) {
        move(step, true);
    }
    removeSelectedText();
    trimHistory();
}

// As the plain text edit does it: from the last character, a step right (back, in a
// right-to-left line), else to the end of the line.
void LogModel::deleteEndOfLine() {
    const auto [index, column] = lineAt(position_);
    move(column == sizeOf(line(index)) - 1 ? Move::Right : Move::EndOfLine, true);
    removeSelectedText();
    trimHistory();
}

}  // namespace vellaro::ui
