// A text from the clipboard, decoded by QString::fromUtf8, in a string with room after it:
// a pasted line of millions of characters is then typed after in place, where a string
// without room is copied whole at the first keystroke.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace vellaro::ui {

inline constexpr qsizetype RoomAfterPaste = 4096;

inline QString decodedWithRoom(QByteArrayView utf8) {
    QString text = QString::fromUtf8(utf8);
    // The string is the decoder's own, so the room comes by growing its block where it
    // lies, not by a copy (a fraction of a millisecond at 10^7 characters).
    text.reserve(text.size() + RoomAfterPaste);
    return text;
}

}  // namespace vellaro::ui
