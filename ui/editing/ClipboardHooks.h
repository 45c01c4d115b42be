// How an editor's model reaches the clipboard without a widget: the widget sets the hooks,
// tests set their own; unset hooks do nothing.
#pragma once

#include <QClipboard>
#include <QKeyEvent>
#include <QString>

#include <functional>

namespace vellaro::ui {

struct ClipboardHooks {
    std::function<void(const QString& text, QClipboard::Mode mode)> copy;
    // Asked to paste the clipboard of that mode: the owner reads it and calls the model's paste().
    std::function<void(QClipboard::Mode mode)> paste;

    // A paste key asks for the clipboard; Ctrl+Shift+Insert for the primary selection where
    // the desktop has one.
    void pasteByKey(const QKeyEvent& event, bool desktopHasPrimary) const {
        const bool primary = desktopHasPrimary && event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                             event.key() == Qt::Key_Insert;
        if (paste) {
            paste(primary ? QClipboard::Selection : QClipboard::Clipboard);
        }
    }
};

}  // namespace vellaro::ui
