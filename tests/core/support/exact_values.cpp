/*
 * Rounds exact ratios of big integers to the nearest double or extended value, and writes binary
 * values as exact decimals. Decimal text goes through parseDecimal into a sign, a numerator and a
 * denominator; roundRatio turns that ratio into an integer significand and a power of two;
 * nearestDouble and nearestExtended then pack the pair into the bits of their format. The
 * arithmetic is on integers throughout, so no processor rounding enters a result. The denominator
 * must not be zero, since it becomes the divisor of BigInteger::divide.
 */
#include "support/exact_values.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vellaro::test {

namespace {

constexpr unsigned DoublePrecision = 53;
constexpr int DoubleMinExponent = -1074;  // the weight of the smallest subnormal
constexpr int DoubleExponentBias = 1023;
constexpr unsigned ExtendedPrecision = 64;
// The weight of the last significand bit of a subnormal: 1 - 16383 - 63.
constexpr int ExtendedMinExponent = -16445;

// Gives floor(numerator / (denominator x 2^exponent)). The power of two goes to whichever side
// keeps both integers, and the scaled divisor is handed back because the remainder means something
// only against it.
BigInteger quotientAt(const BigInteger& numerator, const BigInteger& denominator, int exponent, BigInteger& remainder,
                      BigInteger& divisor) {
    BigInteger dividend = numerator;
    divisor = denominator;
    if (exponent < 0) {
        dividend <<= static_cast<unsigned>(-exponent);
    } else {
        divisor <<= static_cast<unsigned>(exponent);
    }
    BigInteger quotient;
    BigInteger::divide(dividend, divisor, quotient, remainder);
    return quotient;
}

}  // namespace

BinaryRounding roundRatio(const BigInteger& numerator, const BigInteger& denominator, unsigned precision,
                          int minExponent) {
    if (numerator.isZero()) {
        return {0, minExponent};
    }
    BigInteger remainder;
    BigInteger divisor;
    // With bit lengths n and d the ratio lies between 2^(n-d-1) and 2^(n-d+1), so this quotient
    // has precision or precision + 1 bits, and one step up is enough. For 1/3 at 53 bits: 1 - 2 -
    // 53 = -54, and 2^54 / 3 has 53 bits already.
    int exponent = static_cast<int>(numerator.bitLength()) - static_cast<int>(denominator.bitLength()) -
                   static_cast<int>(precision);
    if (quotientAt(numerator, denominator, exponent, remainder, divisor).bitLength() > precision) {
        ++exponent;
    }
    // Raised before the division that rounds, so that a subnormal is rounded once, at its final
    // last bit.
    exponent = std::max(exponent, minExponent);
    BigInteger quotient = quotientAt(numerator, denominator, exponent, remainder, divisor);
    const int versusHalf = compare(remainder << 1, divisor);
    if (versusHalf > 0 || (versusHalf == 0 && quotient.bit(0))) {
        quotient += BigInteger(1);
    }
    // All ones plus one is 2^precision; its low bit is 0, so the shift loses nothing.
    if (quotient.bitLength() > precision) {  // rounded up into the next binade
        quotient >>= 1;
        ++exponent;
    }
    return {quotient.low64(), exponent};
}

double nearestDouble(bool negative, const BigInteger& numerator, const BigInteger& denominator) {
    const BinaryRounding r = roundRatio(numerator, denominator, DoublePrecision, DoubleMinExponent);
    std::uint64_t bits = 0;
    constexpr std::uint64_t hidden = std::uint64_t{1} << (DoublePrecision - 1);
    // Without the hidden bit the exponent is the minimum, and the significand is the bit pattern
    // itself.
    if (r.significand >= hidden) {
        // For 1.0 the pair is 2^52 and -52, giving 1023; for 2^1024 it is 2^52 and 972, giving
        // 0x7FF, an infinity.
        const int biased = r.exponent + static_cast<int>(DoublePrecision - 1) + DoubleExponentBias;
        bits = biased >= 0x7FF ? 0x7FF0000000000000ULL
                               : (static_cast<std::uint64_t>(biased) << 52) | (r.significand - hidden);
    } else {
        bits = r.significand;  // subnormal or zero
    }
    if (negative) {
        bits |= 0x8000000000000000ULL;
    }
    return doubleFromBits(bits);
}

Extended nearestExtended(bool negative, const BigInteger& numerator, const BigInteger& denominator) {
    const BinaryRounding r = roundRatio(numerator, denominator, ExtendedPrecision, ExtendedMinExponent);
    if (r.significand < ExtendedIntegerBit) {
        return makeExtended(negative, 0, r.significand);
    }
    const int biased = r.exponent + static_cast<int>(ExtendedPrecision - 1) + ExtendedExponentBias;
    if (biased >= ExtendedExponentMask) {
        return makeExtended(negative, ExtendedExponentMask, ExtendedIntegerBit);
    }
    return makeExtended(negative, static_cast<std::uint16_t>(biased), r.significand);
}

Decimal parseDecimal(std::string_view text) {
    Decimal result;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        result.negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    long long exponent = 0;
    bool point = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            if (point) {
                throw std::invalid_argument("two decimal points");
            }
            point = true;
        } else {
            digits += text[i];
            // "12.5e-3" collects "125" with -1 here and -3 below, so the result is 125 / 10^4.
            exponent -= point ? 1 : 0;
        }
    }
    if (i < text.size()) {
        exponent += std::stoll(std::string(text.substr(i + 1)));
    }
    result.numerator = BigInteger::fromDecimal(digits);
    if (exponent >= 0) {
        result.numerator *= BigInteger::powerOf(10, static_cast<unsigned>(exponent));
    } else {
        result.denominator = BigInteger::powerOf(10, static_cast<unsigned>(-exponent));
    }
    return result;
}

double nearestDouble(std::string_view decimal) {
    const Decimal d = parseDecimal(decimal);
    return nearestDouble(d.negative, d.numerator, d.denominator);
}

Extended nearestExtended(std::string_view decimal) {
    const Decimal d = parseDecimal(decimal);
    return nearestExtended(d.negative, d.numerator, d.denominator);
}

std::string exactDecimal(const BigInteger& significand, int exponent) {
    if (exponent >= 0) {
        return (significand << static_cast<unsigned>(exponent)).toDecimal();
    }
    // m x 2^-n = m x 5^n x 10^-n
    const auto n = static_cast<unsigned>(-exponent);
    // 3 x 2^-2 gives "75E-2"; trailing zeros stay, so 2 x 2^-2 gives "50E-2".
    return (significand * BigInteger::powerOf(5, n)).toDecimal() + "E-" + std::to_string(n);
}

double doubleFromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}
std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

}  // namespace vellaro::test
