#include "ParagraphDirection.h"

#include <algorithm>

#include <QChar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellaro::ui {

namespace {

// Skips, sixteen at a time, code units below 'A': digits, signs and blanks, of which
// none is strong or an isolate. Where the processor has no SSE2 the caller's own loop
// does all the work.
int skipBelowLetters(const char16_t* units, int from, int size) {
#if defined(__SSE2__)
    const __m128i belowLetters = _mm_set1_epi16(u'A' - 1);
    const __m128i zero = _mm_setzero_si128();
    while (from + 16 <= size) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from + 8));
        // A unit from 'A' on leaves something after a saturating subtraction of '@'.
        const __m128i above = _mm_or_si128(_mm_subs_epu16(low, belowLetters), _mm_subs_epu16(high, belowLetters));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, zero)) != 0xFFFF) {
            break;
        }
        from += 16;
    }
#else
    static_cast<void>(units);
    static_cast<void>(size);
#endif
    return from;
}

}  // namespace

Qt::LayoutDirection ParagraphDirection::of(QStringView text) {
    if (found_ == Found::Unknown) {
        const int size = static_cast<int>(text.size());
        const char16_t* units = text.utf16();
        const bool isolates = rule_ == DirectionRule::Layout;
        int i = neutralPrefix_;
        if (i > 0 && i < size && QChar::isLowSurrogate(units[i]) && QChar::isHighSurrogate(units[i - 1])) {
            --i;  // never from the middle of a pair
        }
        while (i < size && found_ == Found::Unknown) {
            i = skipBelowLetters(units, i, size);
            if (i >= size) {
                break;
            }
            char32_t c = units[i];
            int width = 1;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                c = QChar::surrogateToUcs4(units[i], units[i + 1]);
                width = 2;
            } else if (isolates && QChar::isSurrogate(c)) {
                c = QChar::ReplacementCharacter;  // half a pair is no letter
            }
            // Digits, signs and blanks in a hurry: of ASCII only the letters are strong.
            const char32_t folded = c | 0x20;
            const QChar::Direction direction = c >= 0x80                          ? QChar::direction(c)
                                               : folded >= U'a' && folded <= U'z' ? QChar::DirL
                                                                                  : QChar::DirON;
            switch (direction) {
                case QChar::DirLRI:
                case QChar::DirRLI:
                case QChar::DirFSI:
                    isolateDepth_ += isolates ? 1 : 0;
                    isolateSeen_ = isolateSeen_ || isolates;
                    break;
                case QChar::DirPDI:
                    isolateDepth_ = std::max(isolateDepth_ - 1, 0);
                    isolateSeen_ = isolateSeen_ || isolates;
                    break;
                case QChar::DirL:
                    found_ = isolateDepth_ == 0 ? Found::LeftToRight : Found::Unknown;
                    break;
                case QChar::DirR:
                case QChar::DirAL:
                    found_ = isolateDepth_ == 0 ? Found::RightToLeft : Found::Unknown;
                    break;
                default:
                    break;
            }
            if (found_ == Found::Unknown) {
                i += width;
            }
        }
        neutralPrefix_ = i;
        if (found_ == Found::Unknown) {
            found_ = Found::None;  // left to right until a strong character comes
        }
    }
    return found_ == Found::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

// Keeps what is known where the edit cannot have changed it.
void ParagraphDirection::edited(int position) noexcept {
    // An edit may make or break a surrogate pair with the character before it.
    const int from = std::max(position - 1, 0);
    const bool strongBefore = (found_ == Found::LeftToRight || found_ == Found::RightToLeft) && from > neutralPrefix_;
    if (strongBefore) {
        return;
    }
    if (from < neutralPrefix_) {
        // What comes before the edit is as neutral as it was; without isolates it is not
        // nested either, so the scan goes on from the edit.
        neutralPrefix_ = isolateSeen_ ? 0 : from;
        isolateDepth_ = 0;
        isolateSeen_ = false;
    }
    found_ = Found::Unknown;
}

}  // namespace vellaro::ui
