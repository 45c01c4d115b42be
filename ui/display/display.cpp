/*
 * Builds what the user is shown of a message: displayedMessage cuts the quote out by its offset
 * and size, passes it through shortenedQuote and then isolated, and puts the result back between
 * the untouched parts. Sizes and offsets count UTF-16 code units, so the cuts look out for
 * surrogate pairs. Each step returns a new string and leaves its input as it was.
 */
#include "display.h"

#include <algorithm>

namespace vellaro {

namespace {

constexpr char16_t LeftToRightIsolate = u'\u2066';
constexpr char16_t RightToLeftIsolate = u'\u2067';
constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';

constexpr bool isHighSurrogate(char16_t c) noexcept {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) noexcept {
    return c >= 0xDC00 && c <= 0xDFFF;
}

constexpr bool isIsolateInitiator(char16_t c) noexcept {
    return c == LeftToRightIsolate || c == RightToLeftIsolate || c == FirstStrongIsolate;
}

// Printable ASCII is left-to-right or neutral and holds no control: it needs no isolate,
// nor does the neutral ellipsis of a shortened text.
bool needsNoIsolate(std::u16string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return (c >= 0x20 && c < 0x7F) || c == Ellipsis; });
}

}  // namespace

std::u16string shortenedQuote(std::u16string_view text) {
    if (text.size() <= LongestWholeQuote) {
        return std::u16string(text);
    }
    // The text has more than 64 units here, so head and tail cannot meet: of 65 units, [0, 30) and
    // [35, 65) stay, 61 with the ellipsis.
    std::size_t headEnd = QuoteEndsKept;
    if (isHighSurrogate(text[headEnd - 1]) && isLowSurrogate(text[headEnd])) {
        --headEnd;  // the pair goes with the middle
    }
    std::size_t tailBegin = text.size() - QuoteEndsKept;
    if (isLowSurrogate(text[tailBegin]) && isHighSurrogate(text[tailBegin - 1])) {
        ++tailBegin;
    }
    std::u16string shown;
    shown.reserve(headEnd + 1 + (text.size() - tailBegin));
    shown.append(text.substr(0, headEnd));
    shown += Ellipsis;
    shown.append(text.substr(tailBegin));
    return shown;
}

std::u16string isolated(std::u16string_view text) {
    if (needsNoIsolate(text)) {
        return std::u16string(text);
    }
    std::u16string shown;
    shown.reserve(text.size() + 2);
    shown += FirstStrongIsolate;
    std::size_t open = 0;  // isolates of the text's own that are open
    for (const char16_t c : text) {
        if (c == PopDirectionalIsolate) {
            if (open == 0) {
                continue;  // would close ours; within the text alone it does nothing
            }
            --open;
        } else if (isIsolateInitiator(c)) {
            ++open;
        }
        shown += c;
    }
    // One closes our own isolate, the others those still open: a text of U+2067 and one letter
    // ends in two U+2069.
    shown.append(open + 1, PopDirectionalIsolate);
    return shown;
}

std::u16string displayedMessage(const Exception& error) {
    const std::u16string_view message = error.Message();
    const std::u16string_view quote = error.Quote();
    if (quote.empty()) {
        return std::u16string(message);
    }
    // Shortening comes first: done after, it could cut away a U+2069 and leave an isolate open
    // into the rest of the sentence.
    const std::u16string shownQuote = isolated(shortenedQuote(quote));
    // The quote must lie within the message: substr throws for a start past the end, and gives an
    // empty tail for one right at it.
    const std::size_t quoteEnd = error.QuoteOffset() + quote.size();
    std::u16string shown;
    shown.reserve(message.size() - quote.size() + shownQuote.size());
    shown.append(message.substr(0, error.QuoteOffset()));
    shown.append(shownQuote);
    shown.append(message.substr(quoteEnd));
    return shown;
}

}  // namespace vellaro
