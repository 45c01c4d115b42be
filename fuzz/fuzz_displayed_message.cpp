// The error box's text for an arbitrary operand text.
//
// Input: UTF-16 code units, two bytes each, low byte first: the text of a field that could
// not be read. The message quotes it whole; what the box shows of it must:
// - keep the message around the quote as it is;
// - be short: a quote of up to LongestWholeQuote code units shown whole, a longer one cut
//   to QuoteEndsKept code units of each end (one less where that would split a surrogate
//   pair) around Ellipsis, and isolated at the cost of two code units and one more for
//   each isolate the user's text leaves open;
// - split no surrogate pair: no lone surrogate that the text did not have;
// - be isolated unless it is plain printable ASCII: one isolate around it, which the
//   user's own U+2066..U+2069 can neither close early nor leave open, and apart from
//   isolates nothing else of the text is added, dropped or moved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display.h"
#include "fuzz_support.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"

namespace {

using namespace vellaro;
using namespace vellaro::fuzz;

constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';
constexpr std::u16string_view MessageTail = u"' is not a valid floating point value";

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool isInitiator(char16_t c) {
    return c >= u'\u2066' && c <= u'\u2068';
}
bool isIsolateMark(char16_t c) {
    return c >= u'\u2066' && c <= u'\u2069';
}

std::size_t loneSurrogates(std::u16string_view text) {
    std::size_t lone = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1])) {
            ++i;
        } else if (isHigh(text[i]) || isLow(text[i])) {
            ++lone;
        }
    }
    return lone;
}

std::u16string withoutIsolateMarks(std::u16string_view text) {
    std::u16string rest;
    for (const char16_t c : text) {
        if (!isIsolateMark(c)) rest += c;
    }
    return rest;
}

std::size_t initiators(std::u16string_view text) {
    std::size_t count = 0;
    for (const char16_t c : text) count += isInitiator(c) ? 1 : 0;
    return count;
}

bool plainAscii(std::u16string_view text) {
    for (const char16_t c : text) {
        if (!((c >= 0x20 && c < 0x7F) || c == Ellipsis)) return false;
    }
    return true;
}

// The cut text, before isolation: the text itself, or its two ends around Ellipsis.
void checkShortened(std::u16string_view text, std::u16string_view cut) {
    if (text.size() <= LongestWholeQuote) {
        require(cut == text, "a short text is not shown whole");
        return;
    }
    // Find how much of each end was kept: QuoteEndsKept, or one less at a surrogate pair.
    bool found = false;
    for (std::size_t head = QuoteEndsKept - 1; head <= QuoteEndsKept && !found; ++head) {
        const std::size_t tail = cut.size() - head - 1;
        if (tail + 1 < QuoteEndsKept || tail > QuoteEndsKept) continue;
        found = cut.substr(0, head) == text.substr(0, head) && cut[head] == Ellipsis &&
                cut.substr(head + 1) == text.substr(text.size() - tail);
        if (!found) continue;
        const bool pairAtHead = isHigh(text[QuoteEndsKept - 1]) && isLow(text[QuoteEndsKept]);
        require(head == (pairAtHead ? QuoteEndsKept - 1 : QuoteEndsKept), "the head is cut in the wrong place");
        const std::size_t tailBegin = text.size() - QuoteEndsKept;
        const bool pairAtTail = isLow(text[tailBegin]) && isHigh(text[tailBegin - 1]);
        require(tail == (pairAtTail ? QuoteEndsKept - 1 : QuoteEndsKept), "the tail is cut in the wrong place");
    }
    require(found, "a long text is not its two ends around the ellipsis");
}

void checkIsolated(std::u16string_view cut, std::u16string_view shown) {
    if (plainAscii(cut)) {
        require(shown == cut, "a plain ASCII text was changed");
        return;
    }
    require(shown.size() >= 2 && shown.front() == FirstStrongIsolate && shown.back() == PopDirectionalIsolate,
            "the text is not between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE");
    // Ours is open from the first code unit to the last, and only there.
    std::size_t depth = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (isInitiator(shown[i])) {
            ++depth;
        } else if (shown[i] == PopDirectionalIsolate) {
            require(depth > 0, "a POP DIRECTIONAL ISOLATE closes nothing");
            --depth;
            require(depth > 0 || i + 1 == shown.size(), "the text closes the isolate early");
        }
    }
    require(depth == 0, "an isolate is left open");
    require(withoutIsolateMarks(shown) == withoutIsolateMarks(cut), "more than isolates was changed");
    require(initiators(shown) == initiators(cut) + 1, "an isolate of the user's text was dropped");
    require(shown.size() <= cut.size() + 2 + initiators(cut), "the isolated text is longer than its bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = codeUnits(data, size);
    const std::u16string message = u"'" + text + std::u16string(MessageTail);
    const EConvertError error(message, 1, text.size());

    const std::u16string shown = displayedMessage(error);
    require(shown.size() >= 1 + MessageTail.size() && shown.front() == u'\'' &&
                    std::u16string_view(shown).substr(shown.size() - MessageTail.size()) == MessageTail,
            "the message around the quote changed");
    const std::u16string_view shownQuote = std::u16string_view(shown).substr(1, shown.size() - 1 - MessageTail.size());

    const std::u16string cut = shortenedQuote(text);
    require(shownQuote == isolated(cut), "the message does not show the cut, isolated quote");
    checkShortened(text, cut);
    checkIsolated(cut, shownQuote);
    require(shownQuote.size() <= 2 * LongestWholeQuote + 2, "the quote shown is longer than any bound");
    require(loneSurrogates(shownQuote) <= loneSurrogates(text), "a surrogate pair was split");

    // A text that cannot be read gives the same message through the reading itself.
    if (text.size() < 256) {
        try {
            (void)StrToFloat(text, TFormatSettings{});
        } catch (const EConvertError& refused) {
            require(displayedMessage(refused) == shown, "the reading's error is shown otherwise");
        }
    }
    return 0;
}
