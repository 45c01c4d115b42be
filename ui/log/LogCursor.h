// The log's caret and keys, without any widget: the caret and the anchor as positions of a
// LogDocument, the moves and steps of the standard keys, and the edits they make there.
// The rules are those of Qt's plain text edit: its caret and word steps come from
// QTextLayout on the line around the caret, Up and Down keep the x the caret wants, and its
// keys are matched as QKeySequence's standard keys of the desktop's keyboard scheme. Only
// slices of a line are laid out, however long it is.
#pragma once

#include "ClipboardHooks.h"
#include "LogDocument.h"

#include <QFont>
#include <QString>
#include <QTextOption>

#include <algorithm>
#include <optional>
#include <utility>

class QKeyEvent;

namespace vellaro::ui {

// How the view lays out its lines, which Up and Down measure as it does: the font and the
// text option, the width lines are laid out in (a right-to-left line is aligned to its
// right edge) and the margin around the text. The view fills it; the cursor only reads it.
// Whoever changes the font has the document forget the advances measured with the old one
// (LogDocument::forgetAdvances()).
struct LogMetrics {
    QFont font;
    QTextOption option = plainTextOption();
    qreal textWidth = 0;
    qreal margin = 4;

    // The plain text edit's: no wrapping, a tab stop every 80 pixels.
    static QTextOption plainTextOption();
};

class LogCursor {
public:
    // Lines up to this long are laid out whole to measure the caret's x; longer ones in a
    // slice around the caret.
    static constexpr int WholeLine = 4096;

    // Both outlive the cursor.
    LogCursor(LogDocument& document, const LogMetrics& metrics) : document_(document), metrics_(metrics) {}

    void setHooks(ClipboardHooks hooks) { hooks_ = std::move(hooks); }

    // Replaces the document's whole text, caret at its start, no history, as the plain
    // text edit's setPlainText().
    void setPlainText(const QString& text);
    // The program's line after the document's last line: the caret and the selection
    // keep their places.
    void append(const QString& line);

    int position() const noexcept { return position_; }
    int anchor() const noexcept { return anchor_; }
    bool hasSelection() const noexcept { return position_ != anchor_; }
    int selectionStart() const noexcept { return std::min(position_, anchor_); }
    int selectionEnd() const noexcept { return std::max(position_, anchor_); }
    // As the clipboard gets it: line breaks as \n, no-break spaces as blanks.
    QString selectedText() const { return document_.copiedText(selectionStart(), selectionEnd()); }
    // The x the caret keeps for Up and Down.
    qreal wantedX() const noexcept { return x_; }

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

    // What the last measurement laid out, in characters: bounded however long the line.
    int lastLaidOut() const noexcept { return lastLaidOut_; }

    // Where a column of a line is laid out, and the column nearest to an x, as Up and Down
    // measure them: exact on a line of up to WholeLine characters, estimated beyond.
    qreal xOf(int line, int column) const;
    int columnAtX(int line, qreal x) const;
    // The mean advance of a line's first characters: what a long line is estimated with,
    // here and where the view draws it.
    qreal averageAdvance(int line) const;

    // The next and previous cursor positions within a line, as QTextLayout gives them.
    int nextInLine(int line, int column, bool words) const;
    int previousInLine(int line, int column, bool words) const;

private:
    void removeSelection();  // within an edit block: the caret goes to where it was
    void finishStep();
    void placeAfterUndo(std::optional<int> caret);
    void setX();
    std::optional<int> moveTarget(Move op, bool keepAnchor) const;
    int stepFrom(bool forward, bool words) const;
    int stepInLine(int index, int column, bool forward, bool words) const;
    bool moveByKey(const QKeyEvent& event);
    bool editByKey(const QKeyEvent& event);
    void pasteByKey(const QKeyEvent& event);
    void deleteWord(Move step);
    void deleteEndOfLine();

    LogDocument& document_;
    const LogMetrics& metrics_;
    int position_ = 0;
    int anchor_ = 0;
    qreal x_ = 0;
    ClipboardHooks hooks_;
    mutable int lastLaidOut_ = 0;
};

}  // namespace vellaro::ui
