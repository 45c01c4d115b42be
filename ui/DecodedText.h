// A text from the clipboard, decoded as QString::fromUtf8 decodes it, into a string with
// room after it: a pasted line of millions of characters is then typed after in place,
// where a string without room is copied whole at the first keystroke.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace vellaro::ui {

inline constexpr qsizetype RoomAfterPaste = 4096;

inline QString decodedWithRoom(QByteArrayView utf8) {
    // As fromUtf8: a leading byte order mark dropped, a sequence cut short at the end a
    // replacement character, not held back for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // UTF-8 never takes fewer bytes than UTF-16 takes code units.
    QString text(utf8.size() + RoomAfterPaste, Qt::Uninitialized);
    const QChar* end = decoder.appendToBuffer(text.data(), utf8);
    text.truncate(end - text.constData());
    return text;
}

}  // namespace vellaro::ui
