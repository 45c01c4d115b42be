// How an error's message quotes the user's text: long texts shortened in the middle, texts
// that could turn the sentence around set in an isolate, the message itself left whole.
#include <gtest/gtest.h>

#include <string>

#include "display.h"
#include "support/text.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"

namespace vellaro {
namespace {

using test::printable;

std::u16string repeated(std::size_t count, char16_t c) {
    return std::u16string(count, c);
}

// The box's message for a field holding text, as reading it raises it.
std::u16string shownFor(const std::u16string& text) {
    try {
        StrToFloat(text, TFormatSettings{});
    } catch (const EConvertError& error) {
        return displayedMessage(error);
    }
    // Not FAIL(), which returns without a value and so compiles only in void functions; the empty
    // string then makes the caller's comparison fail as well.
    ADD_FAILURE() << "read without error: " << printable(text);
    return {};
}

TEST(ShortenedQuote, WholeUpToTheLimit) {
    // The limit is inclusive: a text of exactly LongestWholeQuote units is still quoted whole.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, LongestWholeQuote - 1, LongestWholeQuote}) {
        const std::u16string text = repeated(length, u'x');
        EXPECT_EQ(shortenedQuote(text), text) << length;
    }
}

TEST(ShortenedQuote, LongerKeepsBothEnds) {
    // The shown length does not depend on the input's: one unit over the limit and a million units
    // give the same text. The distinct first and last units prove that the kept parts come from
    // the very ends.
    for (const std::size_t length : {LongestWholeQuote + 1, std::size_t{1000}, std::size_t{1'000'000}}) {
        std::u16string text = repeated(length, u'5');
        text.front() = u'A';
        text.back() = u'Z';
        const std::u16string shown = shortenedQuote(text);
        EXPECT_EQ(shown, u"A" + repeated(QuoteEndsKept - 1, u'5') + Ellipsis + repeated(QuoteEndsKept - 1, u'5') + u"Z")
                << length;
    }
}

TEST(ShortenedQuote, NeverSplitsASurrogatePair) {
    // U+1F600 as a pair whose halves fall on either side of each cut.
    const std::u16string pair = u"\U0001F600";
    // Keeping QuoteEndsKept units at the front would end on the first pair's high half, and as
    // many at the back would start on the second pair's low half. Each end gives up that half, so
    // one unit fewer remains on either side.
    const std::u16string text =
            repeated(QuoteEndsKept - 1, u'a') + pair + repeated(100, u'b') + pair + repeated(QuoteEndsKept - 1, u'c');
    const std::u16string shown = shortenedQuote(text);
    EXPECT_EQ(shown, repeated(QuoteEndsKept - 1, u'a') + Ellipsis + repeated(QuoteEndsKept - 1, u'c'));
}

// The views point into string literals, which outlive the table.
struct IsolateCase {
    const char* name;
    std::u16string_view text;
    std::u16string_view shown;
};

// Text that needs isolating gets U+2068 in front and U+2069 behind. Inside, each initiator still
// open at the end gets a pop of its own, so three nested ones end in four pops, the last closing
// the outer isolate. A pop with nothing open is dropped, since it would close the outer isolate
// early. Order matters, not just the totals: in the last case the early pop must not count against
// the initiator after it.
const IsolateCase IsolateCases[] = {
        {"plain ASCII stays", u"abc 1.5e3 <b>", u"abc 1.5e3 <b>"},
        {"right-to-left mark", u"\u200F5", u"\u2068\u200F5\u2069"},
        {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD", u"\u2068\u05E9\u05DC\u05D5\u05DD\u2069"},
        {"Cyrillic", u"\u0430\u0431", u"\u2068\u0430\u0431\u2069"},
        {"a control character", u"1\t2", u"\u20681\t2\u2069"},
        {"an isolate left open is closed", u"\u2067\u05D0x", u"\u2068\u2067\u05D0x\u2069\u2069"},
        {"a matched isolate stays", u"\u2066a\u2069b", u"\u2068\u2066a\u2069b\u2069"},
        {"an unmatched pop is left out", u"a\u2069\u05D0", u"\u2068a\u05D0\u2069"},
        {"an embedding needs no pop of ours", u"\u202Ba", u"\u2068\u202Ba\u2069"},
        // Each of the three initiators a text may hold counts as open until its pop.
        {"a first-strong isolate left open is closed", u"\u2068\u05D0", u"\u2068\u2068\u05D0\u2069\u2069"},
        {"a left-to-right isolate left open is closed", u"\u2066a", u"\u2068\u2066a\u2069\u2069"},
        {"a matched first-strong isolate, then a stray pop", u"\u2068a\u2069\u2069b", u"\u2068\u2068a\u2069b\u2069"},
        {"nested isolates, all left open", u"\u2066\u2067\u2068x",
         u"\u2068\u2066\u2067\u2068x\u2069\u2069\u2069\u2069"},
        {"a pop before any initiator, then one left open", u"\u2069\u2068\u05D0", u"\u2068\u2068\u05D0\u2069\u2069"},
};

TEST(Isolated, Cases) {
    for (const IsolateCase& c : IsolateCases) {
        EXPECT_EQ(isolated(c.text), c.shown) << c.name;
    }
}

TEST(DisplayedMessage, ShortTextsAsTheMessageSays) {
    // Each text must fail to read, or shownFor reports it. The blanks around 1x show that the
    // quote is not trimmed, and the empty text leaves two bare quotation marks without an isolate.
    for (const char16_t* text : {u"abc", u"", u" 1x ", u"x"}) {
        EXPECT_EQ(shownFor(text), u"'" + std::u16string(text) + u"' is not a valid floating point value");
    }
}

TEST(DisplayedMessage, LongTextShortenedMessageWhole) {
    std::u16string text = repeated(1'000'000, u'7');
    text.front() = u'x';
    text.back() = u'y';
    try {
        StrToFloat(text, TFormatSettings{});
        FAIL() << "read without error";
    } catch (const EConvertError& error) {
        // The error itself keeps all million units in both its message and its quote; shortening
        // happens only when the message is displayed.
        EXPECT_EQ(error.Message(), u"'" + text + u"' is not a valid floating point value");
        EXPECT_EQ(error.Quote(), text);
        // The x and the y count among the QuoteEndsKept units of their ends, hence one 7 fewer on
        // each side.
        EXPECT_EQ(displayedMessage(error), u"'x" + repeated(QuoteEndsKept - 1, u'7') + Ellipsis +
                                                   repeated(QuoteEndsKept - 1, u'7') +
                                                   u"y' is not a valid floating point value");
    }
}

TEST(DisplayedMessage, RightToLeftTextIsolatedInsideTheSentence) {
    // The isolate sits within the quotation marks, so the marks and the rest of the sentence keep
    // their left-to-right order.
    EXPECT_EQ(shownFor(u"\u200F5"), u"'\u2068\u200F5\u2069' is not a valid floating point value");
}

TEST(DisplayedMessage, MessageWithoutQuoteAsItIs) {
    // Only a quote is isolated: a message that carries none passes unchanged, even when it starts
    // with a right-to-left mark.
    EXPECT_EQ(displayedMessage(Exception(u"\u200Fplain")), u"\u200Fplain");
}

}  // namespace
}  // namespace vellaro
