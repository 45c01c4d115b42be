// What the log holds and how its text is edited, without any widget: the lines, the caret
// and the anchor as document positions (each line break one position, as QTextCursor
// counts them), the undo history, and the steps of the standard keys. The rules are
// those of Qt's plain text edit: its caret and word steps come from QTextLayout on the
// line around the caret, Up and Down keep the x the caret wants, its keys are matched as
// QKeySequence's standard keys of the desktop's keyboard scheme, and its undo history
// records and merges the same commands QTextDocument does. What differs is the cost:
// only slices of a line are laid out, positions are found through a Fenwick tree over
// the lines, and the history holds a bounded amount of memory.
#pragma once

#include "DocumentChange.h"

#include <QClipboard>
#include <QFont>
#include <QString>
#include <QTextOption>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;

namespace vellaro::ui {

class LogModel {
public:
    // Lines up to this long are laid out whole to measure the caret's x; longer ones in a
    // slice around the caret.
    static constexpr int WholeLine = 4096;

    // How the model reaches the clipboard; unset hooks do nothing.
    struct Hooks {
        std::function<void(const QString& text, QClipboard::Mode mode)> copy;
        // Asked to paste the clipboard of that mode: the owner reads it and calls paste().
        std::function<void(QClipboard::Mode mode)> paste;
        // The text at position changed: removed went, inserted came (a line break as \n).
        // Undo, redo and the program's lines included; setPlainText() excepted.
        std::function<void(int position, const QString& removed, const QString& inserted)> edited;
    };

    LogModel();

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // How lines are measured for Up and Down: the font, the width the view lays its lines
    // out in (a right-to-left line is aligned to its right edge) and the margin.
    void setFont(const QFont& font) {
        if (font == font_) {
            return;
        }
        font_ = font;
        for (const Line& measured : lines_) {
            measured.average = -1;
        }
    }
    void setTextOption(const QTextOption& option) { option_ = option; }
    void setTextWidth(qreal width) noexcept { textWidth_ = width; }
    void setDocumentMargin(qreal margin) noexcept { margin_ = margin; }

    // Replaces the whole text (line breaks: \n, \r\n, \r, U+2029), caret at its start, no
    // history, as the plain text edit's setPlainText().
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

    int position() const noexcept { return position_; }
    int anchor() const noexcept { return anchor_; }
    bool hasSelection() const noexcept { return position_ != anchor_; }
    int selectionStart() const noexcept { return std::min(position_, anchor_); }
    int selectionEnd() const noexcept { return std::max(position_, anchor_); }
    // As the clipboard gets it: line breaks as \n, no-break spaces as blanks.
    QString selectedText() const;
    // The x the caret keeps for Up and Down.
    qreal wantedX() const noexcept { return x_; }

    bool isUndoAvailable() const noexcept { return undoState_ > 0; }
    bool isRedoAvailable() const noexcept { return undoState_ < history_.size(); }
    // What the history holds: its records and the removed texts they keep, in bytes, as
    // the budget counts it; and its records.
    std::size_t historyMemory() const noexcept { return history_.size() * sizeof(Record) + historyBytes_; }
    std::size_t historyRecords() const noexcept { return history_.size(); }

    // The program's line after the last line, on a line of its own unless the log is
    // empty and the user never wrote in it. Not in the history, so no undo or redo takes
    // it away; the caret and the selection keep their places.
    void append(const QString& line);

    // The direction of a line from its first strong character: as the plain text edit's
    // caret steps and its screen reader take it, and as its layout does (passing over
    // what an isolate holds).
    bool isRightToLeft(int line) const;
    bool isLaidOutRightToLeft(int line) const;

    // --- what the keys do, as QTextCursor does it
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
        StartOfLine,
        EndOfLine,
        Start,
        End,
        Up,
        Down,
        NextCharacter,
        PreviousCharacter,
        NextWord,
        PreviousWord
    };
    // Returns whether the caret moved.
    bool move(Move op, bool keepAnchor);
    void setPosition(int position, bool keepAnchor = false);
    void selectAll();
    void insertText(const QString& text);  // typed, over the selection
    void insertBlock();                    // Enter
    void paste(const QString& text);       // plain text over the selection, one step
    void deleteChar();                     // Delete: the selection or the character ahead
    void deletePreviousChar();             // Backspace
    void removeSelectedText();
    void cut();
    void copy() const;
    void undo();
    void redo();

    // The standard keys of the desktop's keyboard scheme, and typed text. Returns false
    // for a key the log leaves to its parent.
    bool handleKey(QKeyEvent* event);
    static bool movesCaret(const QKeyEvent& event);

    // The history's memory: drops the oldest steps while it is over its budget.
    void trimHistory();

    // What the last measurement laid out, in characters: bounded however long the line.
    int lastLaidOut() const noexcept { return lastLaidOut_; }

    // How wide a line was when the view last measured it; -1 when it changed since.
    float measuredWidth(int index) const { return lines_[static_cast<std::size_t>(index)].width; }
    void setMeasuredWidth(int index, float width) const { lines_[static_cast<std::size_t>(index)].width = width; }
    // Where a column of a line is laid out, and the column nearest to an x, as Up and Down
    // measure them: exact on a line of up to WholeLine characters, estimated beyond.
    qreal xOf(int line, int column) const;
    int columnAtX(int line, qreal x) const;
    // The mean advance of a line's first characters: what a long line is estimated with.
    qreal averageAdvance(int line) const;
    const QFont& font() const noexcept { return font_; }
    const QTextOption& textOption() const noexcept { return option_; }
    qreal textWidth() const noexcept { return textWidth_; }
    qreal documentMargin() const noexcept { return margin_; }

    // The next and previous cursor positions within a line, as QTextLayout gives them.
    int nextInLine(int line, int column, bool words) const;
    int previousInLine(int line, int column, bool words) const;

private:
    // A run of a line's text that went into the document in one piece: Qt's undo merges
    // only texts that lie side by side in its buffer, so the model keeps where each would.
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
        mutable float average = -1;  // averageAdvance(), once measured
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

    void rawInsertText(int position, const QString& text, std::int64_t bufferPosition);
    void rawInsertBreak(int position);
    std::vector<Removed> rawRemove(int position, int count);
    void removeInLine(int index, int column, int take, std::vector<Removed>& removed);
    void joinLines(int index, std::size_t last);

    void beginEditBlock() noexcept { ++editBlock_; }
    void endEditBlock();
    void appendRecord(Record record);
    void removeRange(int from, int to);  // records what goes
    void documentChanged(int from, int addedOrRemoved);
    void resetFormats();
    void clearHistory();
    void undoRedo(bool undo);
    void setX();
    std::optional<int> moveTarget(Move op, bool keepAnchor) const;
    int stepFrom(bool forward, bool words) const;
    bool moveByKey(const QKeyEvent& event);
    bool editByKey(const QKeyEvent& event);
    void pasteByKey(const QKeyEvent& event);
    void deleteWord(Move step);
    void deleteEndOfLine();
    int stepInLine(int index, int column, bool forward, bool words) const;

    std::vector<Line> lines_;
    std::vector<int> tree_;  // Fenwick tree, 1-based
    int position_ = 0;
    int anchor_ = 0;
    qreal x_ = 0;
    std::int64_t buffer_ = 0;  // how far Qt's buffer would reach
    std::vector<Record> history_;
    std::size_t undoState_ = 0;
    std::size_t historyBytes_ = 0;
    int editBlock_ = 0;
    // The change made within an undo step, as QTextDocument tracks it.
    DocumentChange change_;
    Hooks hooks_;
    QFont font_;
    QTextOption option_;
    qreal textWidth_ = 0;
    qreal margin_ = 4;
    mutable int lastLaidOut_ = 0;
};

}  // namespace vellaro::ui
