#include "Controls.h"

#include <memory>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vellaro::ui {

namespace {

struct EditAction {
    const char* objectName;  // as Qt names the action in its standard menus
    const char* text;
};

constexpr EditAction EditActions[] = {
    {"edit-cut", "Cut"},
    {"edit-copy", "Copy"},
    {"edit-paste", "Paste"},
    {"edit-delete", "Delete"},
    {"select-all", "Select All"},
};

void showEditMenu(std::unique_ptr<QMenu> menu, const QPoint& globalPos) {
    keepEditActions(*menu);
    menu->exec(globalPos);
}

}  // namespace

void keepEditActions(QMenu& menu) {
    const QList<QAction*> standard = menu.actions();
    for (QAction* action : standard) {
        menu.removeAction(action);  // still owned by the menu, which deletes it
    }
    for (const EditAction& wanted : EditActions) {
        for (QAction* action : standard) {
            if (action->objectName() == QLatin1String(wanted.objectName)) {
                if (action->objectName() == QLatin1String("select-all")) {
                    menu.addSeparator();
                }
                action->setText(QString::fromLatin1(wanted.text));
                menu.addAction(action);
            }
        }
    }
}

void LogMemo::add(const QString& line) {
    // A second cursor writes, so the user's caret keeps its place; only a caret at the
    // very end would be pushed along, and that one is put back.
    const QTextCursor caret = textCursor();
    const int anchor = caret.anchor();
    const int position = caret.position();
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
    showEditMenu(std::unique_ptr<QMenu>(createStandardContextMenu(event->pos())), event->globalPos());
}

void OperandEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // neither the window nor a button hears of it
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void OperandEdit::contextMenuEvent(QContextMenuEvent* event) {
    showEditMenu(std::unique_ptr<QMenu>(createStandardContextMenu()), event->globalPos());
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

void ClickButton::keyReleaseEvent(QKeyEvent* event) {
    // The press made the click already; Qt's release of Space would make another one
    // when the mouse holds the button down.
    if (event->key() == Qt::Key_Space) {
        event->ignore();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

}  // namespace vellaro::ui
