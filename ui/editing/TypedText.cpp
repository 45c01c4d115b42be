/*
 * Judges a key by its text's first character, or leading surrogate pair, and its modifiers.
 */
#include "TypedText.h"

#include <QKeyEvent>
#include <QString>

namespace vellaro::ui {

bool typesText(const QKeyEvent& event, bool tabIsText) {
    const QString text = event.text();
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    // Comes before the modifier test, so a format character is typed even while Ctrl is held.
    if (first.category() == QChar::Other_Format) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Compares the whole modifier set, so Ctrl+Alt is not caught here.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) || (tabIsText && first == u'\t');
}

}  // namespace vellaro::ui
