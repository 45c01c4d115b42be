// The x87 80-bit extended format in software.
//
// Every operation reduces its exact result to a significand with the integer bit set,
// a sticky "extra" word holding the bits below it, and an exponent that may lie outside
// the format's range; roundPack then rounds once and packs. The special cases (NaNs,
// infinities, zeros, subnormals) are kept off the path of normal finite operands.
//
// Where the standard leaves a choice, the x87 unit's behaviour is followed (control word
// 0x037F, all exceptions masked):
// - tininess is detected after rounding, and underflow is raised only for an inexact tiny result;
// - of two NaN operands a quiet one wins over a signalling one, otherwise the larger
//   significand, and the positive one when the significands are equal; the result is quiet;
// - the denormal-operand flag is raised for a subnormal operand unless a NaN operand,
//   an invalid operation or a division by zero takes precedence;
// - narrowing to double raises no denormal-operand flag.

#include "vellaro/extended.h"

#include <bit>
#include <utility>

#include "extended_uint128.h"

// The rare cases stay out of line, so that the common path needs few registers; the steps
// of the common path go inline.
#if defined(__GNUC__) || defined(__clang__)
#define VELLARO_COLD __attribute__((noinline, cold))
#define VELLARO_HOT inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define VELLARO_COLD __declspec(noinline)
#define VELLARO_HOT __forceinline
#else
#define VELLARO_COLD
#define VELLARO_HOT inline
#endif

namespace vellaro {
namespace {

using detail::div128By64;
using detail::mul64To128;

constexpr std::int32_t Bias = ExtendedExponentBias;
constexpr std::int32_t MaxExponent = ExtendedExponentMask;  // infinities and NaNs
constexpr std::uint64_t Half = 0x8000000000000000ULL;       // an extra word worth half a unit in the last place
constexpr std::uint64_t AllOnes = ~0ULL;

constexpr int DoubleBias = 1023;
constexpr std::uint32_t DoubleMaxExponent = 0x7FF;
constexpr int DoubleFractionBits = 52;
constexpr std::uint64_t DoubleSignBit = 0x8000000000000000ULL;
constexpr std::uint64_t DoubleFractionMask = (1ULL << DoubleFractionBits) - 1;
constexpr std::uint64_t DoubleQuietBit = 1ULL << (DoubleFractionBits - 1);
constexpr std::uint64_t DoubleInfinityBits = static_cast<std::uint64_t>(DoubleMaxExponent) << DoubleFractionBits;
// The extended significand keeps 11 bits more than the double's 53.
constexpr int NarrowingShift = 64 - (DoubleFractionBits + 1);
constexpr std::uint64_t NarrowingRoundMask = (1ULL << NarrowingShift) - 1;
constexpr std::int32_t ExponentRebias = Bias - DoubleBias;

struct SigExtra {
    std::uint64_t sig;
    std::uint64_t extra;
};

constexpr Extended pack(bool sign, std::int32_t biasedExponent, std::uint64_t sig) noexcept {
    return makeExtended(sign, static_cast<std::uint16_t>(biasedExponent), sig);
}

constexpr Extended signedZero(bool sign) noexcept {
    return pack(sign, 0, 0);
}
constexpr Extended signedInfinity(bool sign) noexcept {
    return pack(sign, MaxExponent, ExtendedIntegerBit);
}

// Zero, subnormal, infinity or NaN: the biased exponent is 0 or all ones.
constexpr bool isZeroOrSubnormalOrSpecial(std::int32_t biasedExponent) noexcept {
    return static_cast<std::uint32_t>(biasedExponent - 1) >= static_cast<std::uint32_t>(MaxExponent - 1);
}

constexpr bool isSubnormal(Extended x) noexcept {
    return x.biasedExponent() == 0 && x.significand != 0;
}
constexpr bool isSignallingNaN(Extended x) noexcept {
    return x.isNaN() && (x.significand & ExtendedQuietBit) == 0;
}

// 1 when sig, with the bits below it in extra, rounds up (nearest, ties to even), else 0.
// Branch-free: random operands round up half the time.
constexpr std::uint64_t roundingIncrement(std::uint64_t sig, std::uint64_t extra) noexcept {
    return (extra >> 63) & (static_cast<std::uint64_t>((extra << 1) != 0) | sig);
}

// Writes the flag only when it is not raised yet: a chain of inexact operations then only
// reads the status, instead of waiting on the store of the operation before.
constexpr void raiseInexact(FloatStatus& status, bool inexact) noexcept {
    if (inexact && !status.raised(FlagInexact)) {
        status.raise(FlagInexact);
    }
}

// 1 when the low shift bits of sig round its upper bits up (nearest, ties to even), else 0.
// Precondition: 1 <= shift <= 63.
constexpr std::uint64_t roundingIncrementBelow(std::uint64_t sig, int shift) noexcept {
    const std::uint64_t roundBits = sig & ((1ULL << shift) - 1);
    const std::uint64_t lastBit = (sig >> shift) & 1;
    // Below 2^shift + 2^(shift - 1): cannot wrap.
    return (roundBits + (1ULL << (shift - 1)) - 1 + lastBit) >> shift;
}

// sig * 2^-count as a significand and a full extra word: the bits shifted out stay exact
// down to 2^-128, and only what falls below that is kept as a sticky 1. Subtraction needs
// that much, since its result may move up one place before it is rounded.
// Precondition: count >= 1 (count may exceed 128).
constexpr SigExtra alignRight(std::uint64_t sig, std::uint32_t count) noexcept {
    if (count < 64) {
        return SigExtra{sig >> count, sig << (64 - count)};
    }
    if (count == 64) {
        return SigExtra{0, sig};
    }
    if (count < 128) {
        const std::uint32_t below = count - 64;
        return SigExtra{0, (sig >> below) | static_cast<std::uint64_t>((sig << (64 - below)) != 0)};
    }
    return SigExtra{0, static_cast<std::uint64_t>(sig != 0)};
}

// Shifts value right by count bits, ORing every bit shifted out into bit 0.
// Precondition: count >= 1 (count may exceed 64).
constexpr std::uint64_t shiftRightJam64(std::uint64_t value, std::uint32_t count) noexcept {
    if (count >= 64) {
        return static_cast<std::uint64_t>(value != 0);
    }
    return (value >> count) | static_cast<std::uint64_t>((value << (64 - count)) != 0);
}

// The rare cases of roundPack: a result near or beyond the overflow threshold, or below
// the normal range.
VELLARO_COLD Extended roundPackOutOfRange(bool sign, std::int32_t exponent, std::uint64_t sig, std::uint64_t extra,
                                          FloatStatus& status) noexcept {
    if (exponent <= 0) {
        // Tiny unless rounding to 64 bits with an unbounded exponent reaches 2^-16382.
        const bool tiny = exponent < 0 || sig != AllOnes || extra < Half;
        SigExtra denormal = alignRight(sig, static_cast<std::uint32_t>(1 - exponent));
        denormal.extra |= static_cast<std::uint64_t>(extra != 0);
        if (denormal.extra != 0) {
            status.raise(tiny ? FlagUnderflow | FlagInexact : FlagInexact);
        }
        const std::uint64_t rounded = denormal.sig + roundingIncrement(denormal.sig, denormal.extra);
        // A carry into the integer bit gives the smallest normal number.
        return pack(sign, (rounded & ExtendedIntegerBit) != 0 ? 1 : 0, rounded);
    }
    if (exponent < MaxExponent) {
        if (extra != 0) {
            status.raise(FlagInexact);
        }
        const std::uint64_t rounded = sig + roundingIncrement(sig, extra);
        if (rounded != 0) {
            return pack(sign, exponent, rounded);
        }
        ++exponent;
        if (exponent < MaxExponent) {
            return pack(sign, exponent, ExtendedIntegerBit);
        }
    }
    status.raise(FlagOverflow | FlagInexact);
    return signedInfinity(sign);
}

// Rounds the value (sig + extra / 2^64) * 2^(exponent - Bias - 63) once to 64 bits and packs it.
// Precondition: sig has its integer bit set. The exponent may lie outside the format's range:
// overflow gives an infinity, a tiny value becomes a subnormal or a zero.
VELLARO_HOT Extended roundPack(bool sign, std::int32_t exponent, std::uint64_t sig, std::uint64_t extra,
                               FloatStatus& status) noexcept {
    // 1 <= exponent <= MaxExponent - 2: a carry out of the significand cannot overflow.
    if (static_cast<std::uint32_t>(exponent - 1) < static_cast<std::uint32_t>(MaxExponent - 2)) [[likely]] {
        raiseInexact(status, extra != 0);
        std::uint64_t rounded = sig + roundingIncrement(sig, extra);
        if (rounded == 0) [[unlikely]] {
            rounded = ExtendedIntegerBit;
            ++exponent;
        }
        return pack(sign, exponent, rounded);
    }
    return roundPackOutOfRange(sign, exponent, sig, extra, status);
}

// roundPack for a significand that may lack its integer bit.
// Precondition: sig:extra is not zero.
Extended normRoundPack(bool sign, std::int32_t exponent, std::uint64_t sig, std::uint64_t extra,
                       FloatStatus& status) noexcept {
    if (sig == 0) {
        sig = extra;
        extra = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(sig);
    if (shift != 0) {
        sig = (sig << shift) | (extra >> (64 - shift));
        extra <<= shift;
        exponent -= shift;
    }
    return roundPack(sign, exponent, sig, extra, status);
}

// A subnormal significand shifted up to its integer bit, with the exponent lowered to match.
struct Normalized {
    std::int32_t exponent;
    std::uint64_t sig;
};

// Precondition: x is finite and not zero.
constexpr Normalized normalize(Extended x) noexcept {
    if (x.biasedExponent() != 0) {
        return Normalized{x.biasedExponent(), x.significand};
    }
    const int shift = std::countl_zero(x.significand);
    return Normalized{1 - shift, x.significand << shift};
}

// The NaN result of an operation with at least one NaN operand.
VELLARO_COLD Extended propagateNaN(Extended a, Extended b, FloatStatus& status) noexcept {
    const bool signallingA = isSignallingNaN(a);
    const bool signallingB = isSignallingNaN(b);
    if (signallingA || signallingB) {
        status.raise(FlagInvalid);
    }
    Extended result = a.isNaN() ? a : b;
    if (a.isNaN() && b.isNaN()) {
        if (signallingA != signallingB) {
            result = signallingA ? b : a;
        } else if (a.significand != b.significand) {
            result = a.significand > b.significand ? a : b;
        } else {
            result = a.sign() ? b : a;
        }
    }
    result.significand |= ExtendedQuietBit;
    return result;
}

Extended invalidOperation(FloatStatus& status) noexcept {
    status.raise(FlagInvalid);
    return ExtendedDefaultNaN;
}

// |a| + |b| with the given sign.
// Precondition: both exponents >= 1; a significand lacks its integer bit only with exponent 1
// (a subnormal or a zero taken at the smallest normal exponent).
VELLARO_HOT Extended addMagnitudes(bool sign, std::int32_t exponentA, std::uint64_t sigA, std::int32_t exponentB,
                                   std::uint64_t sigB, FloatStatus& status) noexcept {
    if (exponentA < exponentB) {
        std::swap(exponentA, exponentB);
        std::swap(sigA, sigB);
    }
    if (exponentA == exponentB) {
        const std::uint64_t sum = sigA + sigB;
        if (sum < sigA) {
            return roundPack(sign, exponentA + 1, (sum >> 1) | ExtendedIntegerBit, sum << 63, status);
        }
        // Without a carry the sum is exact; it stays subnormal when neither bit 63 was set.
        return pack(sign, (sum & ExtendedIntegerBit) != 0 ? exponentA : 0, sum);
    }
    const SigExtra alignedB = alignRight(sigB, static_cast<std::uint32_t>(exponentA - exponentB));
    std::uint64_t sum = sigA + alignedB.sig;
    std::uint64_t extra = alignedB.extra;
    if (sum < sigA) {
        extra = (sum << 63) | static_cast<std::uint64_t>(extra != 0);
        sum = (sum >> 1) | ExtendedIntegerBit;
        ++exponentA;
    }
    return roundPack(sign, exponentA, sum, extra, status);
}

// |a| - |b|, the result taking signA when |a| > |b|; an exact zero is +0.
// Precondition: as for addMagnitudes.
Extended subMagnitudes(bool signA, std::int32_t exponentA, std::uint64_t sigA, std::int32_t exponentB,
                       std::uint64_t sigB, FloatStatus& status) noexcept {
    if (exponentA == exponentB) {
        if (sigA == sigB) {
            return ExtendedPositiveZero;
        }
        if (sigA > sigB) {
            return normRoundPack(signA, exponentA, sigA - sigB, 0, status);
        }
        return normRoundPack(!signA, exponentA, sigB - sigA, 0, status);
    }
    bool sign = signA;
    if (exponentA < exponentB) {
        std::swap(exponentA, exponentB);
        std::swap(sigA, sigB);
        sign = !sign;
    }
    const SigExtra alignedB = alignRight(sigB, static_cast<std::uint32_t>(exponentA - exponentB));
    const std::uint64_t extra = 0 - alignedB.extra;
    const std::uint64_t sig = sigA - alignedB.sig - static_cast<std::uint64_t>(alignedB.extra != 0);
    return normRoundPack(sign, exponentA, sig, extra, status);
}

// a + b, or a - b when subtract is set, for operands that are not both normal and finite.
VELLARO_COLD Extended addSubSpecial(Extended a, Extended b, bool subtract, FloatStatus& status) noexcept {
    if (a.isNaN() || b.isNaN()) {
        return propagateNaN(a, b, status);
    }
    const bool signA = a.sign();
    const bool signB = b.sign() != subtract;
    if (a.isInfinity() || b.isInfinity()) {
        if (a.isInfinity() && b.isInfinity()) {
            return signA == signB ? a : invalidOperation(status);
        }
        if (isSubnormal(a) || isSubnormal(b)) {
            status.raise(FlagDenormal);
        }
        return a.isInfinity() ? a : signedInfinity(signB);
    }
    if (isSubnormal(a) || isSubnormal(b)) {
        status.raise(FlagDenormal);
    }
    // Zeros and subnormals take part at the smallest normal exponent, without their integer bit.
    const std::int32_t exponentA = a.biasedExponent() == 0 ? 1 : a.biasedExponent();
    const std::int32_t exponentB = b.biasedExponent() == 0 ? 1 : b.biasedExponent();
    if (signA == signB) {
        return addMagnitudes(signA, exponentA, a.significand, exponentB, b.significand, status);
    }
    return subMagnitudes(signA, exponentA, a.significand, exponentB, b.significand, status);
}

Extended addSub(Extended a, Extended b, bool subtract, FloatStatus& status) noexcept {
    const std::int32_t exponentA = a.biasedExponent();
    const std::int32_t exponentB = b.biasedExponent();
    if (isZeroOrSubnormalOrSpecial(exponentA) || isZeroOrSubnormalOrSpecial(exponentB)) [[unlikely]] {
        return addSubSpecial(a, b, subtract, status);
    }
    const bool signA = a.sign();
    const bool signB = b.sign() != subtract;
    if (signA == signB) {
        return addMagnitudes(signA, exponentA, a.significand, exponentB, b.significand, status);
    }
    return subMagnitudes(signA, exponentA, a.significand, exponentB, b.significand, status);
}

// Precondition: both significands have the integer bit set (exponents may be below 1).
VELLARO_HOT Extended mulSignificands(bool sign, std::int32_t exponentA, std::uint64_t sigA, std::int32_t exponentB,
                                     std::uint64_t sigB, FloatStatus& status) noexcept {
    const detail::Uint128 product = mul64To128(sigA, sigB);
    // The product lies in [2^126, 2^128); move a clear bit 127 out of the way.
    const unsigned belowTop = static_cast<unsigned>(~product.high >> 63);
    const std::uint64_t sig = (product.high << belowTop) | ((product.low >> 63) & belowTop);
    const std::uint64_t extra = product.low << belowTop;
    return roundPack(sign, exponentA + exponentB - Bias + 1 - static_cast<std::int32_t>(belowTop), sig, extra, status);
}

VELLARO_COLD Extended mulSpecial(Extended a, Extended b, FloatStatus& status) noexcept {
    if (a.isNaN() || b.isNaN()) {
        return propagateNaN(a, b, status);
    }
    const bool sign = a.sign() != b.sign();
    if (a.isInfinity() || b.isInfinity()) {
        if (a.isZero() || b.isZero()) {
            return invalidOperation(status);
        }
        if (isSubnormal(a) || isSubnormal(b)) {
            status.raise(FlagDenormal);
        }
        return signedInfinity(sign);
    }
    if (isSubnormal(a) || isSubnormal(b)) {
        status.raise(FlagDenormal);
    }
    if (a.isZero() || b.isZero()) {
        return signedZero(sign);
    }
    const Normalized normalA = normalize(a);
    const Normalized normalB = normalize(b);
    return mulSignificands(sign, normalA.exponent, normalA.sig, normalB.exponent, normalB.sig, status);
}

// Precondition: both significands have the integer bit set (exponents may be below 1).
inline Extended divSignificands(bool sign, std::int32_t exponentA, std::uint64_t sigA, std::int32_t exponentB,
                                std::uint64_t sigB, FloatStatus& status) noexcept {
    // The quotient of sigA * 2^64 (or 2^63 when sigA >= sigB) by sigB lies in [2^63, 2^64).
    std::int32_t exponent = exponentA - exponentB + Bias - 1;
    std::uint64_t high = sigA;
    std::uint64_t low = 0;
    if (sigA >= sigB) {
        high = sigA >> 1;
        low = sigA << 63;
        ++exponent;
    }
    const detail::QuotientRemainder division = div128By64(high, low, sigB);
    // Only the remainder's place against half the divisor matters for the rounding:
    // zero, below half, exactly half or above half.
    std::uint64_t extra = 0;
    if (division.remainder != 0) {
        const std::uint64_t complement = sigB - division.remainder;
        extra = division.remainder < complement ? 1 : division.remainder == complement ? Half : Half | 1;
    }
    return roundPack(sign, exponent, division.quotient, extra, status);
}

VELLARO_COLD Extended divSpecial(Extended a, Extended b, FloatStatus& status) noexcept {
    if (a.isNaN() || b.isNaN()) {
        return propagateNaN(a, b, status);
    }
    const bool sign = a.sign() != b.sign();
    if (a.isInfinity()) {
        if (b.isInfinity()) {
            return invalidOperation(status);
        }
        if (isSubnormal(b)) {
            status.raise(FlagDenormal);
        }
        return signedInfinity(sign);
    }
    if (b.isInfinity()) {
        if (isSubnormal(a)) {
            status.raise(FlagDenormal);
        }
        return signedZero(sign);
    }
    if (b.isZero()) {
        if (a.isZero()) {
            return invalidOperation(status);
        }
        status.raise(FlagDivideByZero);
        return signedInfinity(sign);
    }
    if (isSubnormal(a) || isSubnormal(b)) {
        status.raise(FlagDenormal);
    }
    if (a.isZero()) {
        return signedZero(sign);
    }
    const Normalized normalA = normalize(a);
    const Normalized normalB = normalize(b);
    return divSignificands(sign, normalA.exponent, normalA.sig, normalB.exponent, normalB.sig, status);
}

double doubleFromBits(std::uint64_t bits) noexcept {
    return std::bit_cast<double>(bits);
}

// The bits of a finite double from sig, rounded to 53 bits, at the biased double exponent
// (>= 1). The integer bit adds the 1 back to the exponent field, and a carry out of the
// significand one more, up to the infinity encoding.
constexpr std::uint64_t roundToNormalDoubleBits(std::int32_t exponent, std::uint64_t sig) noexcept {
    const std::uint64_t rounded = (sig >> NarrowingShift) + roundingIncrementBelow(sig, NarrowingShift);
    return (static_cast<std::uint64_t>(exponent - 1) << DoubleFractionBits) + rounded;
}

// extToDouble for NaNs, infinities, zeros and values near or beyond the double's range.
VELLARO_COLD double narrowOutOfRange(Extended x, FloatStatus& status) noexcept {
    const std::uint64_t signBit = x.sign() ? DoubleSignBit : 0;
    if (x.biasedExponent() == MaxExponent) {
        if (!x.isNaN()) {
            return doubleFromBits(signBit | DoubleInfinityBits);
        }
        if (isSignallingNaN(x)) {
            status.raise(FlagInvalid);
        }
        // The top 52 fraction bits of the payload survive.
        const std::uint64_t payload = (x.significand >> NarrowingShift) & DoubleFractionMask;
        return doubleFromBits(signBit | DoubleInfinityBits | DoubleQuietBit | payload);
    }
    if (x.isZero()) {
        return doubleFromBits(signBit);
    }
    // Biased double exponent; an extended subnormal counts at the smallest normal exponent.
    const std::int32_t exponent = (x.biasedExponent() == 0 ? 1 : x.biasedExponent()) - ExponentRebias;
    if (exponent <= 0) {
        // Tiny unless rounding to 53 bits with an unbounded exponent reaches 2^-1022.
        const bool tiny = exponent < 0 || x.significand < (AllOnes << (NarrowingShift - 1));
        const std::uint64_t shifted = shiftRightJam64(x.significand, static_cast<std::uint32_t>(1 - exponent));
        if ((shifted & NarrowingRoundMask) != 0) {
            status.raise(tiny ? FlagUnderflow | FlagInexact : FlagInexact);
        }
        // A carry into bit 52 yields the smallest normal double, as the encoding wants.
        return doubleFromBits(signBit |
                              ((shifted >> NarrowingShift) + roundingIncrementBelow(shifted, NarrowingShift)));
    }
    if (exponent < static_cast<std::int32_t>(DoubleMaxExponent)) {
        const std::uint64_t bits = roundToNormalDoubleBits(exponent, x.significand);
        if (bits < DoubleInfinityBits) {
            raiseInexact(status, (x.significand & NarrowingRoundMask) != 0);
            return doubleFromBits(signBit | bits);
        }
    }
    status.raise(FlagOverflow | FlagInexact);
    return doubleFromBits(signBit | DoubleInfinityBits);
}

}  // namespace

Extended extAdd(Extended a, Extended b, FloatStatus& status) noexcept {
    return addSub(a, b, false, status);
}

Extended extSub(Extended a, Extended b, FloatStatus& status) noexcept {
    return addSub(a, b, true, status);
}

Extended extMul(Extended a, Extended b, FloatStatus& status) noexcept {
    const std::int32_t exponentA = a.biasedExponent();
    const std::int32_t exponentB = b.biasedExponent();
    if (isZeroOrSubnormalOrSpecial(exponentA) || isZeroOrSubnormalOrSpecial(exponentB)) [[unlikely]] {
        return mulSpecial(a, b, status);
    }
    return mulSignificands(a.sign() != b.sign(), exponentA, a.significand, exponentB, b.significand, status);
}

Extended extDiv(Extended a, Extended b, FloatStatus& status) noexcept {
    const std::int32_t exponentA = a.biasedExponent();
    const std::int32_t exponentB = b.biasedExponent();
    if (isZeroOrSubnormalOrSpecial(exponentA) || isZeroOrSubnormalOrSpecial(exponentB)) [[unlikely]] {
        return divSpecial(a, b, status);
    }
    return divSignificands(a.sign() != b.sign(), exponentA, a.significand, exponentB, b.significand, status);
}

Extended extFromDouble(double value, FloatStatus& status) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool sign = (bits & DoubleSignBit) != 0;
    const auto exponent = static_cast<std::int32_t>((bits >> DoubleFractionBits) & DoubleMaxExponent);
    const std::uint64_t fraction = bits & DoubleFractionMask;
    if (static_cast<std::uint32_t>(exponent - 1) < DoubleMaxExponent - 1) [[likely]] {
        return pack(sign, exponent + ExponentRebias, ExtendedIntegerBit | (fraction << NarrowingShift));
    }
    if (exponent != 0) {
        if (fraction == 0) {
            return signedInfinity(sign);
        }
        if ((fraction & DoubleQuietBit) == 0) {
            status.raise(FlagInvalid);
        }
        return pack(sign, MaxExponent, ExtendedIntegerBit | ExtendedQuietBit | (fraction << NarrowingShift));
    }
    if (fraction == 0) {
        return signedZero(sign);
    }
    // A double subnormal, fraction * 2^-1074, is a normal extended number.
    status.raise(FlagDenormal);
    const int shift = std::countl_zero(fraction);
    return pack(sign, Bias + 63 - (DoubleBias + DoubleFractionBits - 1) - shift, fraction << shift);
}

Extended extFromDouble(double value) noexcept {
    FloatStatus ignored;
    return extFromDouble(value, ignored);
}

std::uint64_t extToUint64(Extended x) noexcept {
    const std::int32_t exponent = x.biasedExponent();
    // Outside the precondition: 0 below 1, from 2^64 on and for NaNs and infinities; the sign is
    // ignored. Never undefined behaviour.
    if (exponent < Bias || exponent > Bias + 63) {
        return 0;
    }
    return x.significand >> (Bias + 63 - exponent);
}

double extToDouble(Extended x, FloatStatus& status) noexcept {
    const std::int32_t exponent = x.biasedExponent() - ExponentRebias;
    // A normal double whose rounding cannot carry into the infinity exponent.
    if (static_cast<std::uint32_t>(exponent - 1) < DoubleMaxExponent - 2) [[likely]] {
        raiseInexact(status, (x.significand & NarrowingRoundMask) != 0);
        const std::uint64_t signBit = x.sign() ? DoubleSignBit : 0;
        return doubleFromBits(signBit | roundToNormalDoubleBits(exponent, x.significand));
    }
    return narrowOutOfRange(x, status);
}

Extended extRoundToInt(Extended x, FloatStatus& status) noexcept {
    const std::int32_t exponent = x.biasedExponent();
    if (exponent >= Bias + 63) {
        // Already integral, or an infinity or a NaN.
        if (x.isNaN()) {
            return propagateNaN(x, x, status);
        }
        return x;
    }
    if (exponent < Bias) {
        if (x.isZero()) {
            return x;
        }
        if (exponent == 0) {
            status.raise(FlagDenormal);
        }
        status.raise(FlagInexact);
        // Above one half rounds to 1; one half itself ties to the even 0.
        if (exponent == Bias - 1 && x.significand > ExtendedIntegerBit) {
            return pack(x.sign(), Bias, ExtendedIntegerBit);
        }
        return signedZero(x.sign());
    }
    const int fractionBits = Bias + 63 - exponent;  // 1 ... 63
    raiseInexact(status, (x.significand & ((1ULL << fractionBits) - 1)) != 0);
    const std::uint64_t integer = (x.significand >> fractionBits) + roundingIncrementBelow(x.significand, fractionBits);
    const std::uint64_t rounded = integer << fractionBits;
    if (rounded == 0) [[unlikely]] {
        // The carry reached 2^64 in significand terms: the next power of two.
        return pack(x.sign(), exponent + 1, ExtendedIntegerBit);
    }
    return pack(x.sign(), exponent, rounded);
}

}  // namespace vellaro
