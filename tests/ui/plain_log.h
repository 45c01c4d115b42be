// Qt's own plain text edit set up as the log used to be one: no wrapping, Tab moves the
// focus on, and the program's lines appended past the undo history, the caret, the
// selection and the view left where they were. The log's tests compare with it.
#pragma once

#include <private/qtextdocument_p.h>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vellaro::test {

namespace plain_log_detail {

// Whether a document records its edits for undo. Qt keeps the switch to itself (its own
// undo and redo write with it off); turning it off through the public call would throw
// the whole history away.
using RecordingSwitch = bool QTextDocumentPrivate::*;
RecordingSwitch recordingSwitch();
template <RecordingSwitch Switch>
struct RecordingSwitchOf {
    friend RecordingSwitch recordingSwitch() { return Switch; }
};
template struct RecordingSwitchOf<&QTextDocumentPrivate::undoEnabled>;

}  // namespace plain_log_detail

class PlainLog : public QPlainTextEdit {
public:
    // Whether every line is as high as the first: a glyph of a fallback font with other
    // metrics makes Qt's line taller, where the log draws every line alike.
    bool linesAlike() const {
        const auto height = [this](const QTextBlock& block) {
            // The last line's rectangle holds the bottom margin too.
            const qreal margin = block.next().isValid() ? 0 : document()->documentMargin();
            return blockBoundingRect(block).height() - margin;
        };
        const qreal first = height(document()->firstBlock());
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
            if (height(block) != first) {
                return false;
            }
        }
        return true;
    }

    explicit PlainLog(QWidget* parent = nullptr) : QPlainTextEdit(parent) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setTabChangesFocus(true);
    }

    // The program's line after the last line, on a line of its own unless the log is
    // empty and the user has never written in it.
    void add(const QString& line) {
        using plain_log_detail::recordingSwitch;
        const int anchorBefore = anchor();
        const int positionBefore = position();
        const int verticalScroll = verticalScrollBar()->value();
        const int horizontalScroll = horizontalScrollBar()->value();
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        const bool newLine = !document()->isEmpty() || document()->isUndoAvailable() || document()->isRedoAvailable();
        // Inside an edit block: its end, with recording back on, is where the document
        // tidies up, and tidying with it off would drop what the user's undo brings back.
        end.beginEditBlock();
        QTextDocumentPrivate* document = QTextDocumentPrivate::get(this->document());
        const bool recording = document->*recordingSwitch();
        document->*recordingSwitch() = false;
        if (newLine) {
            end.insertBlock();
        }
        end.insertText(line);
        document->*recordingSwitch() = recording;
        end.endEditBlock();
        if (anchor() != anchorBefore || position() != positionBefore) {
            setSelection(anchorBefore, positionBefore);  // scrolls to the caret: put back below
        }
        verticalScrollBar()->setValue(verticalScroll);
        horizontalScrollBar()->setValue(horizontalScroll);
    }

    int position() const { return textCursor().position(); }
    int anchor() const { return textCursor().anchor(); }
    void setSelection(int anchor, int position) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    int firstVisibleLine() const { return firstVisibleBlock().blockNumber(); }
};

}  // namespace vellaro::test
