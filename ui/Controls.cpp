#include "Controls.h"

#include "ClipboardReader.h"
#include "EditMenu.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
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
        QAction* action = menu.addAction(QString::fromLatin1(entry.text));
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

}  // namespace

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Without wrapping every line is one step of the bar, so a click in its groove pages
    // by the bar's own page step, one screenful of lines.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        pendingPastes_.edited(position, removed, added);
        keepLongLinesShaped(position, added);
    });
}

void LogMemo::pasteFrom(QClipboard::Mode mode) {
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
    end.beginEditBlock();
    if (!document()->isEmpty()) {
        end.insertBlock();
    }
    end.insertText(line);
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
    area.setRight(std::min(area.right(), right));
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
    const int length = static_cast<int>(block.text().size());
    const int from = std::max(0, line.xToCursor(area.left() - offset.x()) - PartMargin);
    const int to = std::min(length, line.xToCursor(area.right() - offset.x()) + PartMargin);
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
