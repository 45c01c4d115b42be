// What the log holds, without a caret or a widget: its lines, where each starts (each line
// break one position, as QTextCursor counts them), where their texts would lie in Qt's
// buffer, and the undo history QTextDocument would keep, with the same commands, merges
// and edit blocks. Positions are found through a Fenwick tree over the lines, and the
// history holds a bounded amount of memory. Each line also keeps what the cursor and the
// view measured of it, until it changes.
#pragma once

#include "DocumentChange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vellaro::ui {

class LogDocument {
public:
    // The text at position changed: removed went, inserted came (a line break as \n).
    // Undo, redo and the program's lines included; setPlainText() excepted.
    using Edited = std::function<void(int position, const QString& removed, const QString& inserted)>;

    LogDocument();

    void setEdited(Edited edited) { edited_ = std::move(edited); }

    // Replaces the whole text (line breaks: \n, \r\n, \r, U+2029), no history, as the
    // plain text edit's setPlainText().
    void setPlainText(const QString& text);

    int lineCount() const noexcept { return static_cast<int>(lines_.size()); }
    const QString& line(int index) const { return lines_[static_cast<std::size_t>(index)].text; }
    // The whole text with \n between lines.
    QString toPlainText() const;
    // Positions: the end of the text is length().
    int length() const;
    int lineStart(int index) const;
    // The line a position is on, and the position's column in it.
    std::pair<int, int> lineAt(int position) const;
    // The text from one position to another, lines joined by \n, as a screen reader reads
    // it; and as the clipboard gets it: every line break as \n, no-break spaces as blanks.
    QString text(int from, int to) const;
    QString copiedText(int from, int to) const;

    // The direction of a line from its first strong character: as the plain text edit's
    // caret steps and its screen reader take it, and as its layout does (passing over
    // what an isolate holds).
    bool isRightToLeft(int line) const;
    bool isLaidOutRightToLeft(int line) const;

    // What was measured of a line, -1 when it changed since: how wide the view found it,
    // and the mean advance of its first characters (LogCursor::averageAdvance()).
    float measuredWidth(int index) const { return lines_[static_cast<std::size_t>(index)].width; }
    void setMeasuredWidth(int index, float width) const { lines_[static_cast<std::size_t>(index)].width = width; }
    float measuredAdvance(int index) const { return lines_[static_cast<std::size_t>(index)].average; }
    void setMeasuredAdvance(int index, float advance) const {
        lines_[static_cast<std::size_t>(index)].average = advance;
    }
    // Another font: every line's advance is measured again.
    void forgetAdvances() const;

    // --- edits, each recorded as QTextDocument records it
    // An edit block is one undo step; blocks nest, the outermost counts.
    void beginEditBlock() noexcept { ++editBlock_; }
    void endEditBlock();
    void remove(int from, int to);
    // QTextCursor::insertText() at position: the whole text goes into the buffer first,
    // then each line break of it as it comes, in an edit block once there is a break.
    // Returns the end of what went in.
    int insert(int position, const QString& text);
    // A line break (Enter) at position; returns the position after it.
    int insertBreak(int position);
    // The plain text edit's paste at position, inside an edit block: a fragment of the
    // text's lines, copied line by line. Returns the end of what went in.
    int paste(int position, const QString& text);
    // Enter on an empty line first puts the plain text edit's default formats back, on the
    // lines from from to to and on the characters between them.
    void resetFormats(int from, int to);
    // Where Backspace at position takes from: a surrogate pair goes whole when both halves
    // came in as one piece.
    int backspaceFrom(int position) const;

    // The program's line after the last line, on a line of its own unless the log is
    // empty and the user never wrote in it. Not in the history, so no undo or redo takes
    // it away.
    void append(const QString& line);

    // --- the history
    bool isUndoAvailable() const noexcept { return undoState_ > 0; }
    bool isRedoAvailable() const noexcept { return undoState_ < history_.size(); }
    // Take back or do again one step; give where the caret goes, nothing when there was
    // no step.
    std::optional<int> undo() { return undoRedo(true); }
    std::optional<int> redo() { return undoRedo(false); }
    // What the history holds: its records and the removed texts they keep, in bytes, as
    // the budget counts it; and its records.
    std::size_t historyMemory() const noexcept { return history_.size() * sizeof(Record) + historyBytes_; }
    std::size_t historyRecords() const noexcept { return history_.size(); }
    // The history's memory: drops the oldest steps while it is over its budget.
    void trimHistory();

private:
    // A run of a line's text that went into the document in one piece: Qt's undo merges
    // only texts that lie side by side in its buffer, so the document keeps where each would.
    struct Piece {
        int length;
        std::int64_t bufferPosition;
    };
    struct Line {
        QString text;
        std::vector<Piece> pieces;
        // isRightToLeft() and isLaidOutRightToLeft(): -1 unknown, 0 no, 1 yes.
        mutable std::int8_t blockDirection = -1;
        mutable std::int8_t layoutDirection = -1;
        mutable float width = -1;    // as the view last measured it; -1 unknown
        mutable float average = -1;  // the cursor's averageAdvance(), once measured
        void forget() noexcept {
            blockDirection = -1;
            layoutDirection = -1;
            width = -1;
            average = -1;
        }
    };
    // QTextDocument's undo commands, with the state each is in.
    enum class Command : std::uint8_t {
        Inserted,
        Removed,
        BlockInserted,
        BlockRemoved,
        BlockFormatChanged,
        CharFormatChanged
    };
    struct Record {
        Command command;
        bool blockPart;
        bool blockEnd;
        int position;
        std::int64_t bufferPosition;
        int length;
        QString text;  // a removed text, while it is out of the document
    };
    // What one removal took out: a part of one piece, or a line break.
    struct Removed {
        bool lineBreak;
        std::int64_t bufferPosition;
        QString text;
    };

    // The lines' lengths, each with its line break, as a Fenwick tree.
    void rebuildIndex();
    void indexAdd(int line, int delta);
    int prefix(int lines) const;  // the positions the first lines take

    // --- raw edits: the text and where its pieces lie in Qt's buffer, not recorded
    void rawInsertText(int position, const QString& text, std::int64_t bufferPosition);
    void rawInsertBreak(int position);
    std::vector<Removed> rawRemove(int position, int count);
    void removeInLine(int index, int column, int take, std::vector<Removed>& removed);
    void joinLines(int index, std::size_t last);

    void insertPart(int position, const QString& part, std::int64_t bufferPosition);
    void appendRecord(Record record);
    void clearHistory();
    std::optional<int> undoRedo(bool undo);
    // The edit an undo step's caret goes to the end of: it grows while the records stay at one
    // place, and a record elsewhere starts it anew.
    struct EditExtent {
        int position = -1;
        int length = -1;
        void start(int at) {
            position = at;
            length = 0;
        }
        void extend(int at, int size) {
            if (position != at) {
                start(at);
            }
            length += size;
        }
    };
    // Takes one record back (or does it again) and turns it into its reverse.
    void reverse(Record& record, EditExtent& edit);
    // Whether the record at index is in the same edit block as the one before it.
    bool continuesBlock(std::size_t index) const;

    std::vector<Line> lines_;
    std::vector<int> tree_;    // Fenwick tree, 1-based
    std::int64_t buffer_ = 0;  // how far Qt's buffer would reach
    std::vector<Record> history_;
    std::size_t undoState_ = 0;
    std::size_t historyBytes_ = 0;
    int editBlock_ = 0;
    // The change made within an undo step, as QTextDocument tracks it.
    DocumentChange change_;
    Edited edited_;
};

}  // namespace vellaro::ui
