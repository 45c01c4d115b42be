#include "Controls.h"

#include "ClipboardReader.h"
#include "EditMenu.h"

#include <algorithm>

#include <private/qtextdocument_p.h>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace vellaro::ui {

void showEditMenu(QWidget* owner, const EditEntry (&entries)[5], const QPoint& globalPos) {
    QMenu menu(owner);
    for (const EditEntry& entry : entries) {
        if (&entry == &entries[4]) {
            menu.addSeparator();
        }
        QAction* action = menu.addAction(editMenuLabel(entry.text));
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, owner, entry.run);
    }
    menu.exec(globalPos);
}

QuietScrollBar::Look QuietScrollBar::currentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (currentLook() == shown_) {
        return;  // the same pixels again
    }
    QScrollBar::sliderChange(change);
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    shown_ = currentLook();
    QScrollBar::paintEvent(event);
}

namespace {

// Lines longer than this are drawn in part: Qt draws every glyph of a line, however
// little of it shows, and the caret's blink on a line of 10^6 characters drew them all
// twice a second.
constexpr int LongLine = 4096;
// Characters drawn beyond either edge of what shows, for glyphs that reach over it.
constexpr int PartMargin = 16;

// Whether a part of the line shows as it does within the whole line: no tab, whose
// width depends on where it starts, and only left-to-right text, which reads the same in
// any part. Other long lines are drawn whole.
bool isDrawnInPart(const QString& line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x0590; });
}

// Whether a document records its edits for undo. Qt keeps the switch to itself: its own
// undo and redo write with it off, and so does the log for the lines the program appends.
// Turning it off through the public call would throw the whole history away.
using RecordingSwitch = bool QTextDocumentPrivate::*;
RecordingSwitch recordingSwitch();
template <RecordingSwitch Switch>
struct RecordingSwitchOf {
    friend RecordingSwitch recordingSwitch() { return Switch; }
};
template struct RecordingSwitchOf<&QTextDocumentPrivate::undoEnabled>;

// Writes to a document without recording, for as long as it lives. It must live inside an
// edit block: the block's end, with recording back on, is where the document tidies up,
// and tidying with it off would drop the text that the user's undo brings back.
class UnrecordedEdit {
public:
    explicit UnrecordedEdit(QTextDocument* document)
        : document_(QTextDocumentPrivate::get(document)), recording_(document_->*recordingSwitch()) {
        document_->*recordingSwitch() = false;
    }
    ~UnrecordedEdit() { document_->*recordingSwitch() = recording_; }
    UnrecordedEdit(const UnrecordedEdit&) = delete;
    UnrecordedEdit& operator=(const UnrecordedEdit&) = delete;

private:
    QTextDocumentPrivate* document_;
    bool recording_;
};

// The first character at or left of x in a line. Qt measures a line in fixed point, which
// wraps past 2^25 pixels: a line wider than that has a width below zero, every x is past
// its end and the whole line would be drawn. Such a line shows its start, as Qt draws it.
int firstShownCharacter(const QTextLine& line, qreal x) {
    const qreal width = line.naturalTextWidth();
    if (x <= 0 || width <= 0) {
        return line.textStart();
    }
    return line.xToCursor(std::min(x, width));
}

}  // namespace

LinePart shownPart(const QTextLine& line, qreal left, qreal right) {
    const int end = line.textStart() + line.textLength();
    const int from = std::max(line.textStart(), firstShownCharacter(line, left) - PartMargin);
    // However few characters fill the area, never more than a bounded part: a line wider
    // than Qt can measure answers every x with its end.
    const qsizetype mostShown = 4 * (static_cast<qsizetype>(std::max<qreal>(right - left, 0)) + 1) + 2 * PartMargin;
    const qsizetype shownTo = qsizetype{line.xToCursor(right)} + PartMargin;
    return {from, static_cast<int>(std::min({qsizetype{end}, qsizetype{from} + mostShown, shownTo}))};
}

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Without wrapping every line is one step of the bar, so a click in its groove pages
    // by the bar's own page step, one screenful of lines.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        pendingPastes_.edited(position, removed, added);
        keepLongLinesShaped(position, added);
    });
}

void LogMemo::keepLongLinesShaped(int position, int added) {
    // A line's layout throws its shaped glyphs away after each use, and the caret's blink
    // repaints the line it is on: a line of a million characters was shaped afresh twice a
    // second. Long lines keep theirs; the short lines of the log would cost more memory
    // kept than time shaped.
    const QTextBlock last = document()->findBlock(position + added);
    for (QTextBlock block = document()->findBlock(position); block.isValid(); block = block.next()) {
        if (QTextLayout* layout = block.layout()) {
            layout->setCacheEnabled(block.length() > LongLine);
        }
        if (block == last) {
            break;
        }
    }
}

void LogMemo::add(const QString& line) {
    // A second cursor writes, so the user's caret keeps its place; only a caret at the
    // very end would be pushed along, and that one is put back.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    const int verticalScroll = verticalScrollBar()->value();
    const int horizontalScroll = horizontalScrollBar()->value();

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // An empty log that the user has written in gets the line on a line of its own too:
    // an undo or redo may yet bring the user's text back in front of it.
    const bool newLine = !document()->isEmpty() || document()->isUndoAvailable() || document()->isRedoAvailable();
    end.beginEditBlock();
    {
        // At the end, after every position the user's history refers to: that history
        // stays true, and neither undo nor redo can take the line away.
        const UnrecordedEdit unrecorded(document());
        if (newLine) {
            end.insertBlock();
        }
        end.insertText(line);
    }
    end.endEditBlock();

    if (textCursor().anchor() != anchor || textCursor().position() != position) {
        QTextCursor restored = textCursor();
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(restored);  // scrolls to the caret: the view is put back below
    }
    verticalScrollBar()->setValue(verticalScroll);
    horizontalScrollBar()->setValue(horizontalScroll);
}

bool LogMemo::showsLongLine(const QRect& area) const {
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= area.bottom(); block = block.next()) {
        const QRectF bounds = blockBoundingRect(block).translated(offset);
        if (bounds.bottom() >= area.top() && block.length() > LongLine) {
            return true;
        }
        offset.ry() += bounds.height();
    }
    return false;
}

void LogMemo::paintEvent(QPaintEvent* event) {
    if (showsLongLine(event->rect())) {
        paintBlocks(event);
    } else {
        QPlainTextEdit::paintEvent(event);
    }
}

// QPlainTextEdit's own painting, but for the long lines: of those only the part in view.
void LogMemo::paintBlocks(QPaintEvent* event) {
    QPainter painter(viewport());
    QPointF offset = contentOffset();
    QRect area = event->rect();
    const qreal widest = document()->documentLayout()->documentSize().width();
    const int right =
            static_cast<int>(offset.x() + std::max<qreal>(viewport()->width(), widest) - document()->documentMargin()) +
            cursorWidth();
    if (widest >= 0) {  // below zero a line is wider than Qt can measure, and runs on past the view
        area.setRight(std::min(area.right(), right));
    }
    painter.setClipRect(area);
    painter.setBrushOrigin(offset);
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && bounds.bottom() >= area.top() && bounds.top() <= area.bottom()) {
            const int start = block.position();
            const int length = block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
                const int from = selection.cursor.selectionStart() - start;
                const int to = selection.cursor.selectionEnd() - start;
                if (from < length && to > 0 && to > from) {
                    selections.append({from, to - from, selection.format});
                }
            }
            const bool caretHere = context.cursorPosition >= start && context.cursorPosition < start + length;
            const int cursor = caretHere ? context.cursorPosition - start : -1;
            if (length > LongLine && isDrawnInPart(block.text())) {
                drawPart(painter, block, offset, selections, area, cursor);
            } else {
                block.layout()->draw(&painter, offset, selections, area);
                if (cursor >= 0) {
                    block.layout()->drawCursor(&painter, offset, cursor, cursorWidth());
                }
            }
        }
        offset.ry() += bounds.height();
        if (offset.y() > viewport()->height()) {
            break;
        }
    }
}

void LogMemo::drawPart(QPainter& painter, const QTextBlock& block, const QPointF& offset,
                       const QList<QTextLayout::FormatRange>& selections, const QRect& area, int cursor) const {
    const QTextLine line = block.layout()->lineAt(0);
    const auto [from, to] = shownPart(line, area.left() - offset.x(), area.right() - offset.x());
    QTextLayout part(block.text().mid(from, to - from), document()->defaultFont());
    part.setTextOption(block.layout()->textOption());
    part.beginLayout();
    QTextLine partLine = part.createLine();
    part.endLayout();
    partLine.setPosition(QPointF(line.x(), line.y()));

    QList<QTextLayout::FormatRange> partSelections;
    for (const QTextLayout::FormatRange& range : selections) {
        const int start = std::clamp(range.start - from, 0, to - from);
        const int end = std::clamp(range.start + range.length - from, 0, to - from);
        if (start < end) {
            partSelections.append({start, end - start, range.format});
        }
    }
    const QPointF origin = offset + QPointF(line.cursorToX(from) - line.x(), 0);
    part.draw(&painter, origin, partSelections, area);
    if (cursor >= from && cursor <= to) {
        part.drawCursor(&painter, origin, cursor - from, cursorWidth());
    }
}

void LogMemo::pasteFrom(QClipboard::Mode mode) {
    // The text alone, asked for once and without waiting on its owner: Qt's own paste asks
    // the clipboard's owner again and again for what it offers, and waits for each answer.
    const QTextCursor at = textCursor();
    const PendingPastes::Id paste = pendingPastes_.add(at.selectionStart(), at.selectionEnd());
    ClipboardReader::instance().read(mode, this, [this, paste](const QString& pasted) {
        const std::optional<PendingPastes::Range> range = pendingPastes_.take(paste);
        if (!range || pasted.isEmpty() || isReadOnly()) {
            return;
        }
        // A cursor of its own: the user's caret moves along as the text goes in, to its end
        // when it was at the paste.
        QTextCursor cursor(document());
        cursor.setPosition(range->from);
        cursor.setPosition(range->to, QTextCursor::KeepAnchor);
        cursor.insertText(pasted);
        if (textCursor().position() == cursor.position()) {
            ensureCursorVisible();
        }
    });
}

void LogMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The middle button pastes the primary selection where it is released, as Qt's text
// controls do, but without waiting for it.
void LogMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void LogMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        event->accept();
        if (!isReadOnly()) {
            setTextCursor(cursorForPosition(event->position().toPoint()));
            pasteFrom(QClipboard::Selection);
        }
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

bool LogMemo::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void LogMemo::insertFromMimeData(const QMimeData* source) {
    // What is dropped: its plain text, read once.
    const QString text = source->text();
    if (!text.isEmpty()) {
        insertPlainText(text);
        ensureCursorVisible();
    }
}

void LogMemo::contextMenuEvent(QContextMenuEvent* event) {
    const bool selection = textCursor().hasSelection();
    const bool writable = !isReadOnly();
    const EditEntry entries[] = {
            {"Cut", writable && selection, [this] { cut(); }},
            {"Copy", selection, [this] { copy(); }},
            {"Paste", writable && ClipboardReader::instance().mayHaveText(QClipboard::Clipboard),
             [this] { pasteFrom(QClipboard::Clipboard); }},
            {"Delete", writable && selection, [this] { textCursor().removeSelectedText(); }},
            {"Select All", !document()->isEmpty(), [this] { selectAll(); }},
    };
    showEditMenu(this, entries, event->globalPos());
}

void ClickButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives just before this event and has put the
    // button down; taking it up again without a click makes the release a no-op.
    setDown(false);
    event->accept();
}

namespace {

bool isActivationKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Space;
}

bool hasNoModifier(const QKeyEvent& event) {
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void ClickButton::keyPressEvent(QKeyEvent* event) {
    if (!isActivationKey(*event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    if (hasNoModifier(*event)) {
        click();
        event->accept();
    } else {
        event->ignore();  // Qt's own handling would press on Shift+Space
    }
}

}  // namespace vellaro::ui
