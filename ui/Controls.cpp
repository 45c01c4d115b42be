#include "Controls.h"

#include "EditMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>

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

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Without wrapping every line is one step of the bar, so a click in its groove pages
    // by the bar's own page step, one screenful of lines.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { keepLongLinesShaped(position, added); });
}

void LogMemo::keepLongLinesShaped(int position, int added) {
    // A line's layout throws its shaped glyphs away after each use, and the caret's blink
    // repaints the line it is on: a line of a million characters was shaped afresh twice a
    // second. Long lines keep theirs; the short lines of the log would cost more memory
    // kept than time shaped.
    constexpr int LongLine = 4096;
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

void LogMemo::contextMenuEvent(QContextMenuEvent* event) {
    const bool selection = textCursor().hasSelection();
    const bool writable = !isReadOnly();
    const EditEntry entries[] = {
        {"Cut", writable && selection, [this] { cut(); }},
        {"Copy", selection, [this] { copy(); }},
        {"Paste", writable && canPaste(), [this] { paste(); }},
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
