// Every power-of-ten entry against the nearest extended value computed with exact
// integers, and the scaling rules that do not depend on the table's rounding.
#include <gtest/gtest.h>

#include <climits>

#include "support/big_integer.h"
#include "support/exact_values.h"
#include "support/hex.h"
#include "vellaro/pow10.h"

namespace vellaro {
namespace {

using test::BigInteger;

void expectNearestPower(const Extended& entry, unsigned power) {
    const Extended expected = test::nearestExtended(false, BigInteger::powerOf(10, power), 1);
    EXPECT_EQ(entry, expected) << "10^" << power;
}

TEST(Pow10Table, Tab0IsNearestToEachPowerUpTo31) {
    for (unsigned l = 0; l < 32; ++l) {
        expectNearestPower(Pow10Tab0[l], l);
    }
}

TEST(Pow10Table, Tab1IsNearestToEachMultipleOf32) {
    for (unsigned m = 1; m <= 15; ++m) {
        expectNearestPower(Pow10Tab1[m - 1], 32 * m);
    }
}

TEST(Pow10Table, Tab2IsNearestToEachMultipleOf512) {
    for (unsigned q = 1; q <= 9; ++q) {
        expectNearestPower(Pow10Tab2[q - 1], 512 * q);
    }
}

TEST(Pow10Table, EntriesUpTo27AreExactAndFromThereOnRounded) {
    for (unsigned l = 0; l < 32; ++l) {
        const Extended e = Pow10Tab0[l];
        // The value is significand x 2^(exponent - 63); exact when it equals 10^l.
        const int shift = e.biasedExponent() - ExtendedExponentBias - 63;
        const BigInteger power = BigInteger::powerOf(10, l);
        const bool exact = shift >= 0 ? (BigInteger(e.significand) << static_cast<unsigned>(shift)) == power
                                      : (power << static_cast<unsigned>(-shift)) == BigInteger(e.significand);
        EXPECT_EQ(exact, l <= 27) << "10^" << l;
    }
}

TEST(FPower10, ZeroExponentReturnsTheOperandUnchanged) {
    const Extended nanWithPayload = makeExtended(false, ExtendedExponentMask, 0xC000000000001234ULL);
    const Extended subnormal = makeExtended(true, 0, 1);
    for (const Extended x : {nanWithPayload, subnormal, ExtendedPositiveInfinity, Pow10Tab0[7]}) {
        FloatStatus status;
        EXPECT_EQ(FPower10(x, 0, status), x);
        EXPECT_EQ(status.flags, 0);
    }
}

TEST(FPower10, AtOrBelowMinus5120TheResultIsPositiveZero) {
    const Extended large = test::nearestExtended("-1e4900");
    for (const int n : {-5120, -5121, INT_MIN}) {
        for (const Extended x : {large, extNeg(ExtendedPositiveInfinity), ExtendedOne}) {
            FloatStatus status;
            EXPECT_EQ(FPower10(x, n, status), ExtendedPositiveZero) << n;
        }
    }
    // One step above the limit the same large value still scales to a normal number.
    FloatStatus status;
    const Extended scaled = FPower10(large, -5119, status);
    EXPECT_TRUE(scaled.sign());
    EXPECT_GT(scaled.biasedExponent(), 0);
}

TEST(FPower10, MultiplicationOverflowRaisesTheFlagDivisionDoesNot) {
    FloatStatus status;
    EXPECT_EQ(FPower10(ExtendedOne, 4933, status), ExtendedPositiveInfinity);
    EXPECT_TRUE(status.raised(FlagOverflow));

    status.clear();
    const Extended tiny = FPower10(ExtendedOne, -5000, status);
    EXPECT_TRUE(tiny.isZero());
    EXPECT_FALSE(status.raised(FlagOverflow));
}

TEST(FPower10, SmallExactPowersGiveExactResults) {
    FloatStatus status;
    // 3 x 10^25 and 3e25 / 10^25 involve only exact entries and exact results.
    EXPECT_EQ(FPower10(test::nearestExtended("3"), 25, status), test::nearestExtended("3e25"));
    EXPECT_EQ(FPower10(test::nearestExtended("3e25"), -25, status), test::nearestExtended("3"));
    EXPECT_EQ(status.flags & FlagOverflow, 0);
}

TEST(FPower10, ExponentsBeyondTheTablesStayTotal) {
    FloatStatus status;
    EXPECT_EQ(FPower10(ExtendedPositiveZero, INT_MAX, status), ExtendedPositiveZero);
    EXPECT_EQ(FPower10(ExtendedOne, INT_MAX, status), ExtendedPositiveInfinity);
    EXPECT_TRUE(status.raised(FlagOverflow));
    // The smallest subnormal times 10^5200 is about 3.6e249, well inside the range.
    status.clear();
    const Extended scaled = FPower10(makeExtended(false, 0, 1), 5200, status);
    EXPECT_FALSE(status.raised(FlagOverflow));
    EXPECT_EQ(scaled.biasedExponent() - ExtendedExponentBias, 829);  // 2^829 ~ 2.8e249
}

}  // namespace
}  // namespace vellaro
