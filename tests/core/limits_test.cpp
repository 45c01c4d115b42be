// The limits of a reading: very long fields, the extended range of the digit
// accumulator, the cut-offs of the fraction and of the exponent.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/exact_values.h"
#include "support/text.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"
#include "vellaro/operations.h"

namespace vellaro {
namespace {

using test::bitsOf;
using test::nearestDouble;

constexpr double Infinity = std::numeric_limits<double>::infinity();
const TFormatSettings FullStop{u'.'};

bool readable(const std::u16string& text) {
    Extended value;
    return TextToFloat(text, value, FullStop);
}

double read(const std::u16string& text) {
    return readOperand(text, FullStop);
}

std::u16string zeros(std::size_t n) {
    return std::u16string(n, u'0');
}
std::u16string nines(std::size_t n) {
    return std::u16string(n, u'9');
}

TEST(LongFields, AMillionDigits) {
    const std::size_t million = 1'000'000;
    // Leading zeros never enlarge the accumulator.
    EXPECT_EQ(read(zeros(million) + u"123456789"), 123456789.0);
    EXPECT_EQ(bitsOf(read(u"-" + zeros(million) + u"." + zeros(million))), bitsOf(-0.0));
    // A million fraction digits put the adjustment far below -5120: zero.
    EXPECT_EQ(read(u"0." + zeros(million) + u"5e4999"), 0.0);
    // A million significant digits overflow the accumulator.
    EXPECT_FALSE(readable(nines(million)));
    EXPECT_FALSE(readable(u"0." + nines(million)));
    // The syntax is still checked after a million digits.
    EXPECT_FALSE(readable(zeros(million) + u"x"));
    EXPECT_EQ(read(zeros(million) + u"1  "), 1.0);
}

TEST(AccumulatorRange, DigitsBeyondTheExtendedRangeFail) {
    EXPECT_EQ(read(u"1" + zeros(4932)), Infinity);
    EXPECT_FALSE(readable(u"1" + zeros(4933)));
    EXPECT_EQ(read(u"1." + zeros(4932)), 1.0);
    EXPECT_FALSE(readable(u"1." + zeros(4933)));
    // Overflow of the accumulator fails even where scaling would bring it back.
    EXPECT_FALSE(readable(u"1" + zeros(4933) + u"e-4999"));
    EXPECT_FALSE(readable(u"0." + nines(5200)));
}

TEST(FractionCutoff, AdjustmentAtMinus5120ReadsAsZero) {
    const std::u16string mantissa = u"0." + zeros(200) + nines(4920);  // 5120 fraction digits
    EXPECT_EQ(read(mantissa), 0.0);
    EXPECT_EQ(read(mantissa + u"e1"), nearestDouble("1e-199"));
    EXPECT_EQ(read(u"0." + zeros(200) + nines(4919)), nearestDouble("1e-200"));
    EXPECT_EQ(bitsOf(read(u"-" + mantissa)), bitsOf(-0.0));
}

TEST(ExponentCutoff, DigitsStopRightAfterReaching500) {
    EXPECT_EQ(read(u"1e499"), Infinity);
    EXPECT_EQ(read(u"1e500"), Infinity);
    EXPECT_EQ(read(u"1e-499"), 0.0);
    EXPECT_EQ(read(u"0e4999"), 0.0);
    EXPECT_EQ(read(u"0e-4999"), 0.0);
    EXPECT_EQ(read(u"1e00000000500"), Infinity);  // leading zeros do not count
    EXPECT_EQ(read(u"0e00000004999"), 0.0);
    EXPECT_FALSE(readable(u"1e4999"));  // read in full, but overflows
    EXPECT_FALSE(readable(u"0e5000"));  // 500 reached, one digit left over
    EXPECT_FALSE(readable(u"1e-5000"));
    EXPECT_FALSE(readable(u"1e49990"));
    // The largest exponent value brings a long fraction back into range.
    EXPECT_EQ(read(u"0." + zeros(5000) + u"1e4999"), nearestDouble("1e-2"));
}

TEST(ExponentCutoff, LargestReadableScale) {
    EXPECT_EQ(read(u"1.1e4932"), Infinity);
    EXPECT_FALSE(readable(u"1.2e4932"));
    EXPECT_FALSE(readable(u"1e4933"));
    EXPECT_EQ(read(u"1e-4950"), 0.0);
}

}  // namespace
}  // namespace vellaro
