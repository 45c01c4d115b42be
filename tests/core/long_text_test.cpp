// Long texts: runs of zeros, which the reading steps over several code units at a
// time, against the reading carried out one code unit and one extended step at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion_internal.h"
#include "support/reading_syntax.h"
#include "support/text.h"
#include "vellaro/conversion.h"
#include "vellaro/operations.h"
#include "vellaro/pow10.h"

namespace vellaro {
namespace {

using test::printable;

struct Reading {
    bool accepted = false;
    Extended value{};
};

// The reading as its steps define it, every mantissa digit through the extended steps.
Reading readStepwise(std::u16string_view text, char16_t separator) {
    const test::ReadingSyntax syntax = test::readingSyntax(text, separator);
    if (!syntax.wellFormed) {
        return {};
    }
    FloatStatus status;
    Extended value = detail::accumulateDigitsStepwise(syntax.digits, status);
    // Every scale at or below -5120 gives +0, so the lower ones can stand in for the rest.
    const long long scale = std::max(syntax.exponent - syntax.fractionDigits, -5120LL);
    value = FPower10(value, static_cast<int>(scale), status);
    if (syntax.negative) {
        value = extNeg(value);
    }
    return {!status.raised(FlagOverflow), value};
}

std::u16string zeros(std::size_t n) {
    return std::u16string(n, u'0');
}

std::string describeText(std::u16string_view text) {
    const std::string shown = printable(text.substr(0, 60));
    return "'" + shown + (text.size() > 60 ? "...'" : "'") + " (" + std::to_string(text.size()) + " code units)";
}

// Returns whether the core accepted the text, after checking it against the steps.
bool expectStepwise(std::u16string_view text, char16_t separator = u'.') {
    Extended value;
    const bool accepted = TextToFloat(text, value, TFormatSettings{separator});
    const Reading expected = readStepwise(text, separator);
    const std::string where = describeText(text) + ", separator " + printable(std::u16string(1, separator));
    EXPECT_EQ(accepted, expected.accepted) << where;
    if (accepted && expected.accepted) {
        EXPECT_EQ(value, expected.value) << where;
    }
    return accepted;
}

// Run lengths that meet every position of the sixteen- and four-unit steps: all up to
// 40, and 21 consecutive ones near 5000, every remainder mod 16 among them.
std::vector<std::size_t> lengthsFrom(std::size_t first, std::size_t last) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = first; n <= last; ++n) {
        lengths.push_back(n);
    }
    return lengths;
}
const std::vector<std::size_t> ShortRuns = lengthsFrom(0, 40);
const std::vector<std::size_t> LongRuns = lengthsFrom(4990, 5010);

TEST(LongTexts, AMillionZerosThenADigit) {
    const std::size_t million = 1'000'000;
    const struct {
        std::u16string text;
        double expected;
    } cases[] = {
            {zeros(million) + u"7", 7},
            {u"-" + zeros(million) + u"7", -7},
            {u" " + zeros(million) + u"7.25", 7.25},
            {u"0." + zeros(million) + u"7", 0},  // the scale is far below -5120
            {u"." + zeros(million - 1) + u"7e500", 0},
            {zeros(million) + u"." + zeros(million) + u"7", 0},
            {zeros(million) + u"18446744073709551617", 18446744073709551616.0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(expectStepwise(c.text)) << describeText(c.text);
        EXPECT_EQ(readOperand(c.text, TFormatSettings{u'.'}), c.expected) << describeText(c.text);
    }
}

// The count of the zeros after the separator is the scale: 5 x 10^-(b+1), and with
// "e4999" the long runs are brought back into range, so a miscount changes the value.
TEST(LongTexts, ZeroRunsOfEveryLengthOnBothSides) {
    const std::u16string leads[] = {u"", u" ", u"  -", u"   +"};  // every start alignment of the loads
    const std::u16string tails[] = {u"", u"5", u"25e3", u"5e4999", u"1 "};
    // Runs before and after the separator: both short, or one long and the other one of
    // a few. The long ones go with the tails that end the text or make their count matter.
    std::vector<std::pair<std::size_t, std::size_t>> shortPairs;
    for (const std::size_t a : ShortRuns) {
        for (const std::size_t b : ShortRuns) {
            shortPairs.emplace_back(a, b);
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> longPairs;
    for (const std::size_t a : LongRuns) {
        for (const std::size_t b : std::initializer_list<std::size_t>{0, 1, 3, 4, 15, 16, 17}) {
            longPairs.emplace_back(a, b);
            longPairs.emplace_back(b, a);
        }
    }
    for (const std::u16string& lead : leads) {
        for (const std::u16string& tail : tails) {
            const auto check = [&](const std::vector<std::pair<std::size_t, std::size_t>>& pairs,
                                   const std::vector<std::size_t>& singles) {
                for (const auto& [a, b] : pairs) {
                    expectStepwise(lead + zeros(a) + u"." + zeros(b) + tail);
                }
                for (const std::size_t a : singles) {
                    expectStepwise(lead + zeros(a) + tail);
                }
            };
            check(shortPairs, ShortRuns);
            if (tail.empty() || tail == u"5e4999") {
                check(longPairs, LongRuns);
            }
        }
    }
}

TEST(LongTexts, ZeroRunsThatEndInANonDigit) {
    using namespace std::string_literals;
    const struct {
        std::u16string end;
        bool accepted;
    } cases[] = {
            {u".", true},
            {u".5", true},
            {u"E", true},
            {u"e-3", true},
            {u"E+5000", false},
            {u" ", true},
            {u"  x", false},
            {u"x", false},
            {u"/", false},  // "0" - 1
            {u":", false},  // "9" + 1
            {u"+", false},
            {u"-", false},
            {u",", false},
            {u"\0"s
             u"5",
             true},               // the text ends at the U+0000
            {u"\u0130", false},   // low byte 0x30
            {u"\u3030", false},   // both bytes 0x30
            {u"\u3000", false},   // high byte 0x30
            {u"\uFF10", false},   // fullwidth zero
            {u"0\u0301", false},  // a combining mark after a zero
            {std::u16string(1, char16_t{0xD800}), false},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::size_t>& lengths : {lengthsFrom(1, 40), LongRuns}) {
            for (const std::size_t n : lengths) {
                const std::u16string integer = zeros(n) + c.end;
                EXPECT_EQ(expectStepwise(integer), c.accepted) << describeText(integer);
                const std::u16string fraction = u"0." + zeros(n) + c.end;
                expectStepwise(fraction);
                // A run inside a word: one stray code unit among zeros.
                expectStepwise(zeros(n) + c.end + zeros(n));
            }
        }
    }
}

// A text that ends inside a run of zeros, in a buffer where the zeros go on and end
// in a digit: nothing beyond the end may be read.
TEST(LongTexts, ZeroRunsCutByTheEndOfTheText) {
    for (const std::u16string& prefix : {std::u16string(), std::u16string(u"0."), std::u16string(u"1.")}) {
        const std::u16string buffer = prefix + zeros(80) + u"5";
        for (std::size_t n = std::max<std::size_t>(prefix.size(), 1); n < buffer.size(); ++n) {
            const std::u16string_view text(buffer.data(), n);
            ASSERT_TRUE(expectStepwise(text)) << n;
            Extended value;
            if (prefix != u"1.") {
                ASSERT_TRUE(TextToFloat(text, value, TFormatSettings{u'.'}));
                EXPECT_EQ(value, ExtendedPositiveZero) << n;
            }
        }
    }
}

// Leading zeros, then digits up to and beyond 2^64, where the integer digits give way
// to the extended steps, with the limit at every position after a run.
TEST(LongTexts, DigitsAcrossTheNarrowLimitAfterZeros) {
    const std::u16string digitTexts[] = {
            u"1844674407370955161",   u"18446744073709551610",   u"18446744073709551615",  u"18446744073709551616",
            u"18446744073709551617",  u"18446744073709551619",   u"184467440737095516150", u"99999999999999999999",
            u"1844674407370955161.5", u"18446744073709551615.5", u"1.8446744073709551617", u"10000000000000000000000",
    };
    for (const std::u16string& digits : digitTexts) {
        for (std::size_t n = 0; n <= 40; ++n) {
            expectStepwise(zeros(n) + digits);
            expectStepwise(u"0." + zeros(n) + digits);
            expectStepwise(zeros(n) + u"." + zeros(n) + digits + u"e40");
        }
    }
}

// Texts made of runs: zeros of any length, digits, separators, exponents, blanks and
// code units that share a byte with "0", under separators that are digits or letters too.
TEST(LongTexts, RandomRunsAgainstTheStepwiseReading) {
    std::mt19937_64 random(0x10'6E'7E'575ULL);
    const char16_t separators[] = {u'.', u',', u'0', u'E', u' ', u'5'};
    const std::u16string strays[] = {u"x", u"/", u":", u"\u0130", u"\u3030", u"\u3000", u"-", u"+", u"\t"};
    const auto randomDigits = [&](std::size_t n) {
        std::u16string s;
        for (; n > 0; --n) {
            s += static_cast<char16_t>(u'0' + random() % 10);
        }
        return s;
    };
    for (int i = 0; i < 4000; ++i) {
        const char16_t separator = i % 4 == 0 ? separators[random() % std::size(separators)] : u'.';
        std::u16string text(random() % 3, u' ');
        if (random() % 3 == 0) {
            text += random() % 2 ? u'-' : u'+';
        }
        for (std::size_t pieces = 1 + random() % 5; pieces > 0; --pieces) {
            switch (random() % 8) {
                case 0:
                case 1:
                    text += zeros(random() % 48);
                    break;
                case 2:
                    text += zeros(random() % 6000);
                    break;
                case 3:
                    text += randomDigits(1 + random() % 24);
                    break;
                case 4:
                    text += u'.';
                    break;
                case 5:
                    text += separator;
                    break;
                case 6:
                    text += random() % 2 ? u"e" : u"E-";
                    text += randomDigits(random() % 4);
                    break;
                default:
                    if (random() % 4 == 0) {
                        text += strays[random() % std::size(strays)];
                    }
                    break;
            }
        }
        text += std::u16string(random() % 3, u' ');
        expectStepwise(text, separator);
    }
}

}  // namespace
}  // namespace vellaro
