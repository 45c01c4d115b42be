/*
 * Ties the editors to the application's clipboard, accessibility and style hints; copies made
 * through the hooks are filtered before toClipboard gets them.
 */
#include "EditorWidget.h"

#include "PendingPastes.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QStyleHints>

namespace vellaro::ui {

void toClipboard(const QString& text, QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode != QClipboard::Selection || clipboard->supportsSelection()) {
        clipboard->setText(text, mode);
    }
}

ClipboardHooks editorClipboardHooks(const PendingPastes& pendingPastes, std::function<void(QClipboard::Mode)> paste) {
    // Holds a reference, so pendingPastes must outlive the hooks.
    return {[&pendingPastes](const QString& text, QClipboard::Mode mode) {
                if (mode != QClipboard::Selection || pendingPastes.empty()) {
                    toClipboard(text, mode);
                }
            },
            std::move(paste)};
}

void notifyAccessibility(QAccessibleEvent&& event) {
    if (QAccessible::isActive()) {
        QAccessible::updateAccessibility(&event);
    }
}

void CaretBlink::restart(QObject* owner, bool focused) {
    on_ = focused;
    // The flash time covers shown and hidden together: 1000 ms gives a period of 500. At 0 no
    // timer runs, and a focused caret is on without blinking.
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (focused && period > 0) {
        timer_.start(period, owner);
    } else {
        timer_.stop();
    }
}

}  // namespace vellaro::ui
