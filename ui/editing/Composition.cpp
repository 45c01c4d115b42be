/*
 * Mirrors what the input method last reported: each event replaces the whole composition, and
 * commit() looks at the text both before and after asking the method.
 */
#include "Composition.h"

#include <algorithm>

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QTextCharFormat>

namespace vellaro::ui {

void Composition::set(const QInputMethodEvent& event) {
    text = event.preeditString();
    // Holds unless a Cursor attribute says otherwise: the caret is shown after the last unit.
    cursor = static_cast<int>(text.size());
    caretShown = true;
    formats.clear();
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            cursor = std::clamp(attribute.start, 0, static_cast<int>(text.size()));
            caretShown = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid()) {
                formats.append({attribute.start, attribute.length, format});
            }
        }
    }
}

void Composition::clear() {
    text.clear();
    cursor = 0;
    caretShown = true;
    formats.clear();
}

bool Composition::commit() {
    if (isEmpty()) {
        return false;
    }
    QGuiApplication::inputMethod()->commit();
    // The method's event may have emptied the text during the call; only what is still here is
    // dropped and reported.
    if (isEmpty()) {
        return false;
    }
    clear();
    return true;
}

}  // namespace vellaro::ui
