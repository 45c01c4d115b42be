// Reference values by exact arithmetic: the binary value nearest to a decimal or a
// ratio, and the exact decimal digits of a binary value. No floating-point conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/big_integer.h"
#include "vellaro/extended.h"

namespace vellaro::test {

// numerator / denominator rounded to `precision` bits, nearest with ties to even,
// with the weight of the last bit no lower than 2^minExponent (gradual underflow).
// The value is significand x 2^exponent; significand < 2^precision.
struct BinaryRounding {
    std::uint64_t significand;
    int exponent;
};
BinaryRounding roundRatio(const BigInteger& numerator, const BigInteger& denominator, unsigned precision,
                          int minExponent);

// The nearest double and the nearest extended value of sign x numerator / denominator,
// an infinity beyond the range, a subnormal or a zero of that sign below it.
double nearestDouble(bool negative, const BigInteger& numerator, const BigInteger& denominator);
Extended nearestExtended(bool negative, const BigInteger& numerator, const BigInteger& denominator);

// A decimal such as "-12.5e-3" (digits, at most one ".", an optional exponent) as
// sign, numerator and denominator.
struct Decimal {
    bool negative = false;
    BigInteger numerator;
    BigInteger denominator = 1;
};
Decimal parseDecimal(std::string_view text);

double nearestDouble(std::string_view decimal);
Extended nearestExtended(std::string_view decimal);

// The exact value of significand x 2^exponent as a decimal text "digits" or "digitsE-n".
std::string exactDecimal(const BigInteger& significand, int exponent);

// The double with these bits, and the bits of a double.
double doubleFromBits(std::uint64_t bits);
std::uint64_t bitsOf(double value);

}  // namespace vellaro::test
