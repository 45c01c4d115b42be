#include "LogDocument.h"

#include "HistoryBudget.h"
#include "ParagraphDirection.h"
#include "TextSlices.h"

#include <algorithm>

namespace vellaro::ui {

namespace {

// Where QTextCursor's insertText() breaks a line. The log also breaks at a line separator,
// which the plain text edit keeps inside its line and draws as a break: here every line
// is drawn as one.
bool isBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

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

LogDocument::LogDocument() {
    setPlainText(QString());
}

// --- the lines and their positions -------------------------------------------------------

void LogDocument::rebuildIndex() {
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

void LogDocument::indexAdd(int line, int delta) {
    for (std::size_t i = static_cast<std::size_t>(line) + 1; i < tree_.size(); i += i & (~i + 1)) {
        tree_[i] += delta;
    }
}

int LogDocument::prefix(int lines) const {
    int sum = 0;
    for (std::size_t i = static_cast<std::size_t>(lines); i > 0; i -= i & (~i + 1)) {
        sum += tree_[i];
    }
    return sum;
}

int LogDocument::length() const {
    return prefix(lineCount()) - 1;
}

int LogDocument::lineStart(int index) const {
    return prefix(index);
}

std::pair<int, int> LogDocument::lineAt(int position) const {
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

QString LogDocument::toPlainText() const {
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

void LogDocument::setPlainText(const QString& text) {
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
}

bool LogDocument::isRightToLeft(int index) const {
    const Line& line = lines_[static_cast<std::size_t>(index)];
    if (line.blockDirection < 0) {
        line.blockDirection = paragraphDirection(line.text, DirectionRule::Block) == Qt::RightToLeft ? 1 : 0;
    }
    return line.blockDirection == 1;
}

bool LogDocument::isLaidOutRightToLeft(int index) const {
    const Line& line = lines_[static_cast<std::size_t>(index)];
    if (line.layoutDirection < 0) {
        line.layoutDirection = paragraphDirection(line.text, DirectionRule::Layout) == Qt::RightToLeft ? 1 : 0;
    }
    return line.layoutDirection == 1;
}

// --- raw edits: the text and where its pieces lie in Qt's buffer ---------------------------

void LogDocument::rawInsertText(int position, const QString& text, std::int64_t bufferPosition) {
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
    if (edited_) {
        edited_(position, QString(), text);
    }
}

void LogDocument::rawInsertBreak(int position) {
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
    if (edited_) {
        edited_(position, QString(), QStringLiteral("\n"));
    }
}

std::vector<LogDocument::Removed> LogDocument::rawRemove(int position, int count) {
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
    if (edited_) {
        QString text;
        for (const Removed& part : removed) {
            text += part.lineBreak ? QString(u'\n') : part.text;
        }
        edited_(position, text, QString());
    }
    return removed;
}

// Takes [column, column + take) out of a line, each part of a piece as one removal.
void LogDocument::removeInLine(int index, int column, int take, std::vector<Removed>& removed) {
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
void LogDocument::joinLines(int index, std::size_t last) {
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

void LogDocument::clearHistory() {
    history_.clear();
    undoState_ = 0;
    historyBytes_ = 0;
    editBlock_ = 0;
}

void LogDocument::endEditBlock() {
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
void LogDocument::appendRecord(Record c) {
    dropRedoable(history_, undoState_, historyBytes_);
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
                historyBytes_ += textMemory(c.text);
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
                historyBytes_ += textMemory(c.text);
                return;
            }
        }
    }
    historyBytes_ += textMemory(c.text);
    history_.push_back(std::move(c));
    undoState_ = history_.size();
}

void LogDocument::remove(int from, int to) {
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

// QTextDocument's undo: the records of one edit block together, the caret to the end of
// the edit's extent.
std::optional<int> LogDocument::undoRedo(bool undo) {
    if ((undo && undoState_ == 0) || (!undo && undoState_ == history_.size())) {
        return std::nullopt;
    }
    change_.clear();
    EditExtent edit;
    do {
        if (undo) {
            --undoState_;
        }
        reverse(history_[undoState_], edit);
        if (!undo) {
            ++undoState_;
        }
    } while (undoState_ > 0 && undoState_ < history_.size() && continuesBlock(undoState_));
    if (edit.position >= 0) {
        return edit.position + edit.length;
    }
    if (change_.from >= 0) {
        return std::min(change_.from + change_.length, length());
    }
    return std::nullopt;
}

void LogDocument::reverse(Record& c, EditExtent& edit) {
    switch (c.command) {
        case Command::Inserted: {
            QString text;
            for (Removed& part : rawRemove(c.position, c.length)) {
                text += part.text;
            }
            change_.merge(c.position, -c.length);
            historyBytes_ += textMemory(text);
            c.text = std::move(text);
            c.command = Command::Removed;
            edit.start(c.position);
            break;
        }
        case Command::Removed:
            rawInsertText(c.position, c.text, c.bufferPosition);
            change_.merge(c.position, c.length);
            historyBytes_ -= textMemory(c.text);
            c.text = QString();
            c.command = Command::Inserted;
            edit.extend(c.position, c.length);
            break;
        case Command::BlockInserted:
            rawRemove(c.position, 1);
            change_.merge(c.position, -1);
            c.command = Command::BlockRemoved;
            edit.start(c.position);
            break;
        case Command::BlockRemoved:
            rawInsertBreak(c.position);
            change_.merge(c.position, 1);
            c.command = Command::BlockInserted;
            edit.extend(c.position, 1);
            break;
        case Command::BlockFormatChanged: {
            // A line's format: the change spans that line, its break included.
            const int index = lineAt(c.position).first;
            change_.touch(lineStart(index), sizeOf(line(index)) + 1);
            edit.position = -1;
            break;
        }
        case Command::CharFormatChanged:
            edit.extend(c.position, c.length);
            break;
    }
}

bool LogDocument::continuesBlock(std::size_t index) const {
    return index > 0 && history_[index].blockPart && history_[index - 1].blockPart && !history_[index - 1].blockEnd;
}

void LogDocument::trimHistory() {
    // A step is what one undo takes back: the records of one edit block.
    const auto startsStep = [&](std::size_t i) { return !continuesBlock(i); };
    trimOldSteps(history_, undoState_, historyBytes_, startsStep);
}

// --- edits ---------------------------------------------------------------------------------

void LogDocument::insertPart(int position, const QString& part, std::int64_t bufferPosition) {
    rawInsertText(position, part, bufferPosition);
    appendRecord({Command::Inserted, editBlock_ > 0, false, position, bufferPosition, sizeOf(part), {}});
}

int LogDocument::insert(int position, const QString& text) {
    if (text.isEmpty()) {
        return position;
    }
    const std::int64_t base = buffer_;
    buffer_ += sizeOf(text);
    bool block = false;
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
            insertPart(position, part, base + blockStart);
            position += sizeOf(part);
        }
        position = insertBreak(position);
        blockStart = i + 1;
    }
    if (blockStart < sizeOf(text)) {
        const QString part = text.mid(blockStart);
        insertPart(position, part, base + blockStart);
        position += sizeOf(part);
    }
    if (block) {
        endEditBlock();
    }
    return position;
}

int LogDocument::insertBreak(int position) {
    rawInsertBreak(position);
    appendRecord({Command::BlockInserted, true, false, position, buffer_, 1, {}});
    ++buffer_;
    return position + 1;
}

// A text pasted at the very start also takes over the first line's format, a command of
// its own that undo takes back last.
int LogDocument::paste(int position, const QString& text) {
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
    if (position == 0 && !parts.front().isEmpty()) {
        appendRecord({Command::BlockFormatChanged, true, false, 0, 0, 1, {}});
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].isEmpty()) {
            insertPart(position, parts[i], buffer_);
            buffer_ += sizeOf(parts[i]);
            position += sizeOf(parts[i]);
        }
        if (i + 1 < parts.size()) {
            position = insertBreak(position);
        }
    }
    return position;
}

// The selected lines' block format, one step, then the selection's character format,
// another, each a command per line or per piece of text. Neither changes the text.
void LogDocument::resetFormats(int from, int to) {
    const int first = lineAt(from).first;
    const int last = lineAt(to).first;
    beginEditBlock();
    for (int i = first; i <= last; ++i) {
        appendRecord({Command::BlockFormatChanged, true, false, lineStart(i), 0, 1, {}});
    }
    endEditBlock();
    if (from == to) {
        return;
    }
    beginEditBlock();
    int at = from;
    while (at < to) {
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
                const int part = std::min(start + piece.length - column, to - at);
                appendRecord({Command::CharFormatChanged, true, false, at, 0, part, {}});
                at += part;
                break;
            }
            start += piece.length;
        }
    }
    endEditBlock();
}

int LogDocument::backspaceFrom(int position) const {
    int from = position - 1;
    const auto [index, column] = lineAt(position);
    if (column < 2) {
        return from;
    }
    const QString& text = line(index);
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
    return from;
}

void LogDocument::append(const QString& text) {
    const bool newLine = lineCount() > 1 || !lines_.front().text.isEmpty() || isUndoAvailable() || isRedoAvailable();
    if (newLine) {
        rawInsertBreak(length());
        ++buffer_;
    }
    rawInsertText(length(), text, buffer_);
    buffer_ += sizeOf(text);
}

// --- what is read and measured of the lines ---------------------------------------------------

QString LogDocument::text(int from, int to) const {
    QString out;
    from = std::max(from, 0);
    to = std::min(to, length());
    if (from >= to) {
        return out;
    }
    out.reserve(to - from);
    auto [index, column] = lineAt(from);
    int left = to - from;
    while (left > 0) {
        const QString& here = line(index);
        const int take = std::min(left, sizeOf(here) - column);
        out += QStringView(here).mid(column, take);
        left -= take;
        if (left > 0) {
            out += u'\n';
            --left;
            ++index;
            column = 0;
        }
    }
    return out;
}

QString LogDocument::copiedText(int from, int to) const {
    QString copied = text(from, to);
    for (QChar& c : copied) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
            c = u'\n';
        } else if (c == QChar::Nbsp) {
            c = u' ';
        }
    }
    return copied;
}

void LogDocument::forgetAdvances() const {
    for (const Line& measured : lines_) {
        measured.average = -1;
    }
}

}  // namespace vellaro::ui
