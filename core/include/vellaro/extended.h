// The x87 80-bit extended format, computed in software.
//
// Every operation rounds its exact result once to a 64-bit significand, to nearest
// with ties to even, and raises the flags the x87 unit would raise with all
// exceptions masked. Nothing here uses long double or the processor's
// floating-point state, so the same operands give the same bits everywhere.
#pragma once

#include "vellaro/config.h"

#include <bit>
#include <cstdint>

VELLARO_API_BEGIN
namespace vellaro {

// Exception flags, at the bit positions of the x87 status word.
enum ExceptionFlag : std::uint8_t {
    FlagInvalid = 0x01,
    FlagDenormal = 0x02,
    FlagDivideByZero = 0x04,
    FlagOverflow = 0x08,
    FlagUnderflow = 0x10,
    FlagInexact = 0x20,
};

// Sticky flags of one computation. Operations only ever set bits; the owner clears them.
struct FloatStatus {
    std::uint8_t flags = 0;

    constexpr bool raised(ExceptionFlag flag) const noexcept { return (flags & flag) != 0; }
    constexpr void raise(std::uint8_t raisedFlags) noexcept { flags = static_cast<std::uint8_t>(flags | raisedFlags); }
    constexpr void clear() noexcept { flags = 0; }
};

inline constexpr int ExtendedExponentBias = 16383;
inline constexpr std::uint16_t ExtendedSignMask = 0x8000;
inline constexpr std::uint16_t ExtendedExponentMask = 0x7FFF;
inline constexpr std::uint64_t ExtendedIntegerBit = 0x8000000000000000ULL;
inline constexpr std::uint64_t ExtendedQuietBit = 0x4000000000000000ULL;

// One extended value, stored as the processor stores it in memory.
// Canonical encodings only: a non-zero biased exponent has the integer bit set,
// a zero biased exponent (zero or subnormal) has it clear.
struct Extended {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;  // sign in bit 15, biased exponent below it

    constexpr bool sign() const noexcept { return (signExponent & ExtendedSignMask) != 0; }
    constexpr int biasedExponent() const noexcept { return signExponent & ExtendedExponentMask; }
    constexpr bool isNaN() const noexcept {
        return biasedExponent() == ExtendedExponentMask && (significand << 1) != 0;
    }
    constexpr bool isInfinity() const noexcept {
        return biasedExponent() == ExtendedExponentMask && (significand << 1) == 0;
    }
    constexpr bool isZero() const noexcept { return biasedExponent() == 0 && significand == 0; }

    // Bitwise identity, not numeric equality (+0 and -0 differ, a NaN equals itself).
    friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

constexpr Extended makeExtended(bool sign, std::uint16_t biasedExponent, std::uint64_t significand) noexcept {
    return Extended{significand, static_cast<std::uint16_t>((sign ? ExtendedSignMask : 0) | biasedExponent)};
}

inline constexpr Extended ExtendedPositiveZero = makeExtended(false, 0, 0);
inline constexpr Extended ExtendedOne = makeExtended(false, ExtendedExponentBias, ExtendedIntegerBit);
inline constexpr Extended ExtendedPositiveInfinity = makeExtended(false, ExtendedExponentMask, ExtendedIntegerBit);
// The "real indefinite" NaN that an invalid operation produces.
inline constexpr Extended ExtendedDefaultNaN = makeExtended(true, ExtendedExponentMask, 0xC000000000000000ULL);

constexpr Extended extNeg(Extended x) noexcept {
    return Extended{x.significand, static_cast<std::uint16_t>(x.signExponent ^ ExtendedSignMask)};
}

// Widening is exact: double subnormals become normal extended numbers.
// A signalling NaN is quieted and raises FlagInvalid, as the processor's load does;
// a double subnormal raises FlagDenormal.
Extended extFromDouble(double value, FloatStatus& status) noexcept;
Extended extFromDouble(double value) noexcept;

// Exact: every integer below 2^64 is an extended value. Constexpr, so that tables of
// small integers are built at compile time.
constexpr Extended extFromUint64(std::uint64_t value) noexcept {
    if (value == 0) {
        return ExtendedPositiveZero;
    }
    const int shift = std::countl_zero(value);
    return makeExtended(false, static_cast<std::uint16_t>(ExtendedExponentBias + 63 - shift), value << shift);
}

// Precondition: x is an integer with 0 <= x < 2^64 (as extRoundToInt leaves it).
std::uint64_t extToUint64(Extended x) noexcept;

// One rounding to a 53-bit significand, to nearest with ties to even; overflow gives
// an infinity, underflow a double subnormal or a signed zero.
double extToDouble(Extended x, FloatStatus& status) noexcept;

// The four operations, each the exact result rounded once (nearest, ties to even).
Extended extAdd(Extended a, Extended b, FloatStatus& status) noexcept;
Extended extSub(Extended a, Extended b, FloatStatus& status) noexcept;
Extended extMul(Extended a, Extended b, FloatStatus& status) noexcept;
Extended extDiv(Extended a, Extended b, FloatStatus& status) noexcept;

// Rounds to an integral value, to nearest with ties to even (the processor's FRNDINT).
Extended extRoundToInt(Extended x, FloatStatus& status) noexcept;

}  // namespace vellaro
VELLARO_API_END
