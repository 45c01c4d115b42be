// What both editors' widgets do alike: put text on the clipboard, tell a screen reader of
// a change, blink the caret.
#pragma once

#include <QBasicTimer>
#include <QClipboard>

class QAccessibleEvent;
class QObject;
class QString;

namespace vellaro::ui {

// Sets the clipboard of that mode; the primary selection only where the system has one.
void toClipboard(const QString& text, QClipboard::Mode mode);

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

}  // namespace vellaro::ui
