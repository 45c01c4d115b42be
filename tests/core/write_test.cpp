// Writing numbers: 15 significant digits, the two notations, the special values.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conversion_internal.h"
#include "support/digest.h"
#include "support/exact_values.h"
#include "support/hex.h"
#include "support/text.h"
#include "vellaro/conversion.h"

namespace vellaro {
namespace {

using test::BigInteger;
using test::doubleFromBits;
using test::nearestDouble;
using test::withSeparator;

// One expected text serves both separators, because withSeparator puts the wanted one in place of
// each full stop.
struct Written {
    double value;
    std::string text;  // with "." standing for the separator
};

// The table covers signed zeros, ties, both ends of the range and the two changes of notation. The
// notation follows from the rounded digits: 999999999999999.5 rounds up to 1E15 and gets an
// exponent, while 0.00009999999999999995 rounds up to 0.0001 and gets none. Ties go away from
// zero: 1000000000000025 ends in 3E15, where ties to even would give 2E15.
std::vector<Written> writtenDoubles() {
    const double third = nearestDouble(false, 1, 3);
    const double twoThirds = nearestDouble(false, 2, 3);
    return {
            {0.0, "0"},
            {-0.0, "0"},
            {third, "0.333333333333333"},
            {twoThirds, "0.666666666666667"},
            {nearestDouble("0.1") + nearestDouble("0.2"), "0.3"},
            {-0.5, "-0.5"},
            {nearestDouble("12345678.9"), "12345678.9"},
            {nearestDouble("1e14"), "100000000000000"},
            {nearestDouble("999999999999999.5"), "1E15"},
            {nearestDouble("1e15"), "1E15"},
            {nearestDouble("1.5e15"), "1.5E15"},
            {nearestDouble("1000000000000005"), "1.00000000000001E15"},
            {nearestDouble("1000000000000025"), "1.00000000000003E15"},
            {nearestDouble("123456789012345678"), "1.23456789012346E17"},
            {nearestDouble("123456789012345"), "123456789012345"},
            {nearestDouble("0.0001"), "0.0001"},
            {nearestDouble("-0.0001"), "-0.0001"},
            {nearestDouble("0.00009999999999999995"), "0.0001"},
            {nearestDouble("0.00012345678901234567"), "0.000123456789012346"},
            {nearestDouble("0.00001"), "1E-5"},
            {nearestDouble("-0.0000123"), "-1.23E-5"},
            {nearestDouble(false, 1699, BigInteger(1) << 32), "3.95579263567925E-7"},
            {nearestDouble("9.97e-206"), "9.97E-206"},
            {nearestDouble("9.99e-265"), "9.99E-265"},
            {nearestDouble("1e-310"), "9.99999999999997E-311"},
            {doubleFromBits(1), "4.94065645841247E-324"},
            {doubleFromBits(0x7FEFFFFFFFFFFFFFULL), "1.79769313486232E308"},
            {-doubleFromBits(0x7FEFFFFFFFFFFFFFULL), "-1.79769313486232E308"},
            {nearestDouble("15"), "15"},
            {nearestDouble("1e100"), "1E100"},
            {nearestDouble("2.5"), "2.5"},
            // The 18 digits of these land beside ...500 at binary exponents e where e * log10(2) lies
            // just off an integer; the texts are the x87 unit's, with the decimal exponent estimated as
            // floor(e * 19728 / 2^16) + 1. A scaling by another power of ten tips the 16th digit, and the
            // text is not always the exact value rounded (1.148069041400544994...E87 here).
            {doubleFromBits(0x520277CD1BD35DD1ULL), "1.14806904140055E87"},
            {doubleFromBits(0x7C90037E457D5748ULL), "9.98771224692288E291"},
            {doubleFromBits(0x2DE78FC88AAE19D5ULL), "1.48052941532822E-87"},
            {doubleFromBits(0x09201681B1C8D0DBULL), "9.97869211521049E-265"},
            {doubleFromBits(0x33B426D09B36C62AULL), "1.254038427405E-59"},
            {doubleFromBits(0x4C397C6032CDF95BULL), "1.59977228519242E59"},
            {std::numeric_limits<double>::infinity(), "INF"},
            {-std::numeric_limits<double>::infinity(), "-INF"},
    };
}

TEST(WriteDoubles, TextsWithFullStopAndWithComma) {
    for (const char16_t separator : {u'.', u','}) {
        const TFormatSettings settings{separator};
        for (const Written& w : writtenDoubles()) {
            // The bits are printed on failure because two neighbouring doubles can share one
            // 15-digit text.
            EXPECT_EQ(FloatToStr(w.value, settings), withSeparator(w.text, separator))
                    << "bits " << std::hex << test::bitsOf(w.value) << ", separator " << char(separator);
        }
    }
}

TEST(WriteDoubles, EveryNaNIsWrittenWithoutSign) {
    const TFormatSettings settings{u'.'};
    // Quiet and signalling patterns with either sign bit; the sign must not show in the text.
    for (const std::uint64_t bits :
         {0x7FF8000000000000ULL, 0xFFF8000000000000ULL, 0x7FF0000000000001ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        EXPECT_EQ(FloatToStr(doubleFromBits(bits), settings), u"NAN") << std::hex << bits;
    }
    EXPECT_EQ(FloatToStr(ExtendedDefaultNaN, settings), u"NAN");
}

TEST(WriteExtended, ValuesBeyondTheDoubleRange) {
    const TFormatSettings settings{u'.'};
    // The highest finite exponent field with a full significand, and below it the last bit alone,
    // 2^-16445, taken negative so that the sign is tested at this end too.
    const Extended largest = makeExtended(false, 0x7FFE, 0xFFFFFFFFFFFFFFFFULL);
    const Extended smallestSubnormal = makeExtended(true, 0, 1);
    EXPECT_EQ(FloatToStr(largest, settings), u"1.18973149535723E4932");
    EXPECT_EQ(FloatToStr(smallestSubnormal, settings), u"-3.64519953188247E-4951");
    EXPECT_EQ(FloatToStr(extNeg(ExtendedPositiveZero), settings), u"0");
}

TEST(WriteDoubles, SeparatorIsAnyCodeUnit) {
    EXPECT_EQ(FloatToStr(2.5, TFormatSettings{u'\u066B'}), u"2\u066B5");
    // The same separator in exponent notation: 1e15 * 1.5 is exact, so the digits are not in
    // question.
    EXPECT_EQ(FloatToStr(1e15 * 1.5, TFormatSettings{u'\u066B'}), u"1\u066B5E15");
}

// The texts of a few hundred thousand doubles, the same on every target and the same as
// the x87 unit's steps give (oracle_x87_test checks the recorded digest on x86-64).
TEST(WriteDoubles, SameTextsOnEveryTarget) {
    const TFormatSettings settings{u'.'};
    const auto write = [&settings](double v) { return FloatToStr(v, settings); };
    // writingDigest folds 2 x 150000 texts in order, each with its length first. A mismatch says
    // that some text changed but not which one; the table above is the place to find a single
    // case.
    EXPECT_EQ(test::hexBits(test::writingDigest(write)), test::WritingDigest);
}

// The integer shortcut for N / 10 against the two extended roundings it stands for.
TEST(EighteenDigits, DivisionByTenMatchesTheExtendedSteps) {
    std::mt19937_64 random(1018);
    // The fixed values are the lowest N, ties such as ...005 and ...015, whose tenth ends in
    // exactly .5, and the top of the 64-bit range.
    std::vector<std::uint64_t> values = {1'000'000'000'000'000'000ULL,
                                         1'000'000'000'000'000'005ULL,
                                         1'000'000'000'000'000'015ULL,
                                         2'400'000'000'000'000'025ULL,
                                         UINT64_MAX,
                                         UINT64_MAX - 4};
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t tail = random() % 100;
        const std::uint64_t n = 1'000'000'000'000'000'000ULL + random() % (UINT64_MAX - 1'000'000'000'000'000'000ULL);
        // Puts the random tail in place of the last two digits. Near UINT64_MAX, which ends in
        // 615, the sum can wrap: ...600 + 20 becomes 4.
        values.push_back(n - n % 100 + tail);
    }
    const Extended ten = extFromUint64(10);
    for (const std::uint64_t n : values) {
        // Drops the sums that wrapped around above; they lie outside the range the shortcut is
        // tested on.
        if (n < 1'000'000'000'000'000'000ULL) {
            continue;
        }
        FloatStatus status;
        // The first rounding is to the 64 bits of an extended quotient, the second to an integer.
        // The shortcut has to give what both together give, not what one exact rounding would.
        const std::uint64_t expected = extToUint64(extRoundToInt(extDiv(extFromUint64(n), ten, status), status));
        ASSERT_EQ(detail::dividedByTenTwice(n), expected) << n;
    }
}

}  // namespace
}  // namespace vellaro
