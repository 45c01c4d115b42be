// What both editors' widgets do alike: put text on the clipboard, tell a screen reader of
// a change, blink the caret.
#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

#include "ClipboardHooks.h"

class QAccessibleEvent;
class QObject;
class QString;

namespace vellaro::ui {

class PendingPastes;

// Sets the clipboard of that mode; the primary selection only where the system has one.
void toClipboard(const QString& text, QClipboard::Mode mode);

// An editor's model copies to the clipboard, and asks paste to paste. While a paste waits,
// the selection it replaces is not the user's to claim: the primary selection stays.
ClipboardHooks editorClipboardHooks(const PendingPastes& pendingPastes, std::function<void(QClipboard::Mode)> paste);

// Tells a screen reader of the event, if one listens.
void notifyAccessibility(QAccessibleEvent&& event);

// The caret's blink, at half the style's flash time: shown at once with each restart, and
// not at all without focus.
class CaretBlink {
public:
    void restart(QObject* owner, bool focused);
    void stop() { timer_.stop(); }
    // Whether the timer event is the blink's: the caret then shows or hides.
    bool toggles(int timerId) {
        if (timerId != timer_.timerId()) {
            return false;
        }
        on_ = !on_;
        return true;
    }
    bool on() const noexcept { return on_; }
    void hide() noexcept { on_ = false; }

private:
    QBasicTimer timer_;
    bool on_ = false;
};

// Hands input that waited behind a paste to the editor's own handler, as it would have gone
// when it came. The editor befriends it for its protected handlers.
template <typename Editor>
void handleHeldInput(Editor& editor, QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress:
            editor.keyPressEvent(static_cast<QKeyEvent*>(&event));
            break;
        case QEvent::InputMethod:
            editor.inputMethodEvent(static_cast<QInputMethodEvent*>(&event));
            break;
        case QEvent::MouseButtonPress:
            editor.mousePressEvent(static_cast<QMouseEvent*>(&event));
            break;
        case QEvent::MouseButtonDblClick:
            editor.mouseDoubleClickEvent(static_cast<QMouseEvent*>(&event));
            break;
        case QEvent::MouseMove:
            editor.mouseMoveEvent(static_cast<QMouseEvent*>(&event));
            break;
        case QEvent::MouseButtonRelease:
            editor.mouseReleaseEvent(static_cast<QMouseEvent*>(&event));
            break;
        case QEvent::ContextMenu:
            editor.contextMenuEvent(static_cast<QContextMenuEvent*>(&event));
            break;
        default:
            break;
    }
}

}  // namespace vellaro::ui
