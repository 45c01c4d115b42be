// Reading operand texts: the accepted syntax, the refused texts, the values after
// the narrowing to double, the message of the conversion error.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conversion_internal.h"
#include "support/exact_values.h"
#include "support/hex.h"
#include "support/text.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"
#include "vellaro/operations.h"

namespace vellaro {
namespace {

using test::bitsOf;
using test::nearestDouble;
using test::printable;
using test::u16;
using test::withSeparator;

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Marks table rows whose text must be refused. NaN is free for this because no accepted text reads
// as one; it has to be tested with isnan, as it never equals itself.
constexpr double Refused = std::numeric_limits<double>::quiet_NaN();

struct Accepted {
    std::string text;  // with "." standing for the separator
    double expected;
};

// Texts that read alike under any separator once "." is replaced by it.
std::vector<Accepted> acceptedTexts() {
    // A lone separator counts as zero, and an exponent mark without digits as exponent 0. Overflow
    // of the double range alone is accepted: 1e400 fits the extended format and narrows to
    // infinity. At the low end, 2.5e-324 lies above half the smallest subnormal, about 4.94e-324,
    // and rounds up to it, while 2e-324 lies below and gives 0.
    return {
            {"1.5", 1.5},
            {"  42  ", 42},
            {"+7", 7},
            {"007", 7},
            {"-0", -0.0},
            {"5.", 5},
            {".5", 0.5},
            {".", 0},
            {"-.", -0.0},
            {"1e3", 1000},
            {"1E+3", 1000},
            {"1000e0", 1000},
            {"1e00003", 1000},
            {"2.e5", 200000},
            {".e5", 0},
            {"1e", 1},
            {"1e+", 1},
            {"1e-", 1},
            {"0.1", nearestDouble("0.1")},
            {"18446744073709551617", nearestDouble("18446744073709551616")},
            {"1e400", Infinity},
            {"1E1000", Infinity},
            {"1e0500", Infinity},
            {"1.1e4932", Infinity},
            {"-1e400", -Infinity},
            {"1e-400", 0},
            {"-1e-400", -0.0},
            {"2.5e-324", test::doubleFromBits(1)},
            {"2e-324", 0},
            {"0e4999", 0},
            {"1e-4999", 0},
            {"-12.5e-1", -1.25},
            {"   -3.25E2", -325},
    };
}

// Compares bits because == would take -0.0 for 0.0, and the table tells them apart.
void expectSameDouble(double actual, double expected, std::u16string_view text) {
    EXPECT_EQ(bitsOf(actual), bitsOf(expected))
            << "text '" << printable(text) << "': got " << actual << ", expected " << expected;
}

TEST(ReadAccepted, ValuesAfterNarrowingWithFullStop) {
    const TFormatSettings settings{u'.'};
    for (const Accepted& c : acceptedTexts()) {
        const std::u16string text = u16(c.text);
        expectSameDouble(readOperand(text, settings), c.expected, text);
    }
}

TEST(ReadAccepted, ValuesAfterNarrowingWithComma) {
    const TFormatSettings settings{u','};
    for (const Accepted& c : acceptedTexts()) {
        // Only the separator changes, so the expected values stay those of the full-stop table.
        const std::u16string text = withSeparator(c.text, u',');
        expectSameDouble(readOperand(text, settings), c.expected, text);
    }
}

// Pins the two roundings, first to 64 bits and then to 53. A reader that went straight to the
// nearest double would fail here.
TEST(ReadAccepted, DoubleRoundingIsTheBehaviour) {
    const TFormatSettings settings{u'.'};
    // 7500444 / 10^7 is one division, so the extended result is the nearest one ...
    EXPECT_EQ(StrToFloat(u"0.7500444", settings), test::nearestExtended("0.7500444"));
    // ... and its rounding to double lands one unit below the nearest double.
    const double nearest = nearestDouble("0.7500444");
    expectSameDouble(readOperand(u"0.7500444", settings), std::nextafter(nearest, 0.0), u"0.7500444");
}

TEST(ReadAccepted, AccumulatorRoundsBeyond64Bits) {
    const TFormatSettings settings{u'.'};
    // 2^64 + 1 needs 65 bits: the last "+ 7" rounds to even, 2^64 exactly.
    EXPECT_EQ(StrToFloat(u"18446744073709551617", settings), test::nearestExtended("18446744073709551616"));
    // 2^64 - 1 fills all 64 bits of the significand and is still exact.
    EXPECT_EQ(StrToFloat(u"18446744073709551615", settings), test::nearestExtended("18446744073709551615"));
}

TEST(ReadAccepted, CommaSeparator) {
    const TFormatSettings comma{u','};
    expectSameDouble(readOperand(u"1,5", comma), 1.5, u"1,5");
    expectSameDouble(readOperand(u"1,5e1", comma), 15, u"1,5e1");
    expectSameDouble(readOperand(u",", comma), 0, u",");
    // Once the comma is the separator, the full stop is just a foreign character.
    EXPECT_THROW(readOperand(u"1.5", comma), EConvertError);
}

// The texts at the edges of the range and of the cut-offs are in limits_test.cpp.
TEST(ReadRefused, TextsThatBreakTheSyntaxOrTheRange) {
    const TFormatSettings settings{u'.'};
    // Blanks may lead or trail but not stand inside, and tab, newline, no-break space and the
    // full-width digit don't count as blanks or digits. INF and NAN are refused although
    // FloatToStr writes them, so those texts can't be read back.
    const std::vector<std::u16string> refused = {
            u"",    u"   ", u"+",     u"-",       u"e5",    u"E",     u"--1",     u"+-1",    u"- 1",
            u"\t1", u"1,5", u"1 000", u"1,000.5", u"1.2.3", u"1e2.5", u"1e+-5",   u"1e 5",   u"0x10",
            u"INF", u"NAN", u"1.5f",  u"1e5000",  u"1 e5",  u"1\n",   u"\u00A01", u"\uFF11",
    };
    for (const std::u16string& text : refused) {
        Extended value;
        EXPECT_FALSE(TextToFloat(text, value, settings)) << "'" << printable(text) << "'";
    }
}

TEST(ReadRefused, MessageQuotesTheCompleteText) {
    using namespace std::string_literals;
    const TFormatSettings settings{u'.'};
    // The message must keep what reading skips: the outer blanks, and the part after a NUL. The s
    // suffix keeps that NUL and the y in the string; without it the text would end at x.
    const struct {
        std::u16string text;
        std::u16string message;
    } cases[] = {
            {u" 1,5 ", u"' 1,5 ' is not a valid floating point value"},
            {u"", u"'' is not a valid floating point value"},
            {u"\u0445", u"'\u0445' is not a valid floating point value"},
            {u"x\0y"s, u"'x\0y' is not a valid floating point value"s},
    };
    for (const auto& c : cases) {
        try {
            StrToFloat(c.text, settings);
            // Reached only when StrToFloat returns, which makes a missing exception a failure.
            ADD_FAILURE() << "no error for '" << printable(c.text) << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(ReadEndMarker, FirstNulEndsTheText) {
    const TFormatSettings settings{u'.'};
    using namespace std::string_literals;
    // With the s suffix the string really holds the text after the NUL, so the result 12 shows
    // that the reader stops there and not the literal.
    expectSameDouble(readOperand(u"12\0junk"s, settings), 12, u"12");
    expectSameDouble(readOperand(u" 1 \0 x"s, settings), 1, u" 1 ");
    // Two pieces, because \05 in one literal would be a single octal escape; the suffix applies to
    // the joined literal. Nothing stands before the NUL, so the text counts as empty.
    EXPECT_THROW(readOperand(u"\0"s
                             u"5",
                             settings),
                 EConvertError);
    // A NUL separator is never found: the text has ended where a NUL stands.
    const TFormatSettings nul{u'\0'};
    expectSameDouble(readOperand(u"1\0"s
                                 u"5",
                                 nul),
                     1, u"1");
    // Choosing NUL takes the role of separator from the full stop, which is now refused.
    EXPECT_THROW(readOperand(u".5", nul), EConvertError);
}

// A separator may be any code unit; the order of the scanning steps decides.
TEST(ReadSeparator, AnyCodeUnit) {
    // Leading blanks go first, then one sign, digits, the separator, more digits and the exponent.
    // So in "++5" with '+' the first is the sign and the second the separator, giving 0.5. With
    // '5', "15" is used up as digits and stays 15. The separator comes before the exponent mark:
    // "1E5E1" with 'E' is 1.5 x 10^1 = 15.
    const struct {
        char16_t separator;
        std::u16string text;
        double expected;
    } cases[] = {
            {u' ', u"1 5", 1.5},
            {u' ', u"  1 5  ", 1.5},
            {u' ', u"1 ", 1},
            {u' ', u" ", Refused},
            {u' ', u"1  5", Refused},
            {u'+', u"1+5", 1.5},
            {u'+', u"+5", 5},
            {u'+', u"++5", 0.5},
            {u'+', u"+", Refused},
            {u'+', u"1e+5", 1e5},
            {u'-', u"--5", -0.5},
            {u'-', u"-", Refused},
            {u'5', u"15", 15},
            {u'5', u"1.5", Refused},
            {u'E', u"1E5", 1.5},
            {u'E', u"1E5E1", 15},
            {u'E', u"E", 0},
            {u'E', u"e5", Refused},
            {u'e', u"2e5e", 2.5},
            {u'0', u"100", 100},
            {u'\u00A0', u"1\u00A05", 1.5},
            {char16_t{0xD800}, std::u16string{u'1', char16_t{0xD800}, u'5'}, 1.5},
    };
    for (const auto& c : cases) {
        const TFormatSettings settings{c.separator};
        Extended value;
        const bool accepted = TextToFloat(c.text, value, settings);
        const std::string where =
                "separator " + printable(std::u16string(1, c.separator)) + ", text '" + printable(c.text) + "'";
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(accepted) << where;
        } else {
            // Fatal, because the value can't be checked after a refusal; the remaining rows are
            // then not run.
            ASSERT_TRUE(accepted) << where;
            FloatStatus status;
            EXPECT_EQ(bitsOf(extToDouble(value, status)), bitsOf(c.expected)) << where;
        }
    }
}

TEST(ReadFloatingPointMode, HardwareRoundingModeNeitherMattersNorChanges) {
    const TFormatSettings settings{u'.'};
    const double before = readOperand(u"0.7500444", settings);
    // A leaked upward mode would affect the tests that follow. The checks up to the restoring call
    // are therefore non-fatal, so a failed one doesn't skip it.
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    const double upward = readOperand(u"0.7500444", settings);
    // The path through an exception must leave the mode alone as well.
    EXPECT_THROW(readOperand(u"1e5000", settings), EConvertError);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(bitsOf(before), bitsOf(upward));
}

// The integer fast path of the accumulator against every digit through the extended steps.
TEST(DigitAccumulator, MatchesTheStepwiseDefinition) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    // The texts surround 2^64 = 18446744073709551616. After 1844674407370955161 one more digit
    // decides: 5 still fits into 64 bits, 6 does not. Leading zeros must not use up any of that
    // room.
    std::vector<std::string> texts = {
            "18446744073709551615", "18446744073709551616", "18446744073709551619",  "1844674407370955161",
            "18446744073709551620", "99999999999999999999", "184467440737095516150", "00000000000000000000000001",
    };
    for (int i = 0; i < 20000; ++i) {
        // One to 45 digits, so some texts stay within 64 bits and others go far beyond.
        std::string digits(1 + random() % 45, '0');
        for (char& c : digits) {
            c = static_cast<char>('0' + random() % 10);
        }
        texts.push_back(digits);
    }
    texts.push_back(std::string(4933, '9'));  // overflows the extended range
    for (const std::string& text : texts) {
        const std::u16string digits = u16(text);
        detail::DigitAccumulator accumulator;
        const char16_t* const stop = accumulator.read(digits.data(), digits.data() + digits.size());
        FloatStatus status;
        const Extended stepwise = detail::accumulateDigitsStepwise(digits, status);
        // The stopping place is checked only without overflow; after one, this test leaves it
        // open.
        if (!accumulator.overflowed()) {
            EXPECT_EQ(stop, digits.data() + digits.size());
        }
        EXPECT_EQ(accumulator.overflowed(), status.raised(FlagOverflow)) << text.substr(0, 40);
        // After an overflow only the flag has to agree, as there is no value to compare.
        if (!status.raised(FlagOverflow)) {
            EXPECT_EQ(accumulator.value(), stepwise) << text;
        }
    }
}

TEST(ExponentAdjustment, SaturatesAtThe32BitRange) {
    // 4999 - 5120 = -121 is plain subtraction. With 2^31 fraction digits, exponent 0 lands exactly
    // on the minimum, 4999 stays above it and -4999 has to be held at it. The largest count would
    // be -1 as a signed number and give 5000, so it must not simply be converted.
    const struct {
        std::uint64_t fractionDigits;
        std::int32_t exponent;
        std::int32_t expected;
    } cases[] = {
            {0, 0, 0},
            {3, 0, -3},
            {5120, 4999, -121},
            {2147483648ULL, 0, std::numeric_limits<std::int32_t>::min()},
            {2147483648ULL, 4999, -2147478649},
            {2147483648ULL, -4999, std::numeric_limits<std::int32_t>::min()},
            {std::numeric_limits<std::uint64_t>::max(), 4999, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::exponentAdjustment(c.fractionDigits, c.exponent), c.expected)
                << c.fractionDigits << " digits, exponent " << c.exponent;
    }
}

}  // namespace
}  // namespace vellaro
