// 128-bit integer helpers of the extended-format arithmetic.
//
// The portable versions are always compiled, so the tests can check them against the
// compiler's 128-bit type on hosts that have one. The arithmetic picks the compiler's
// type when there is one, unless VELLARO_PORTABLE_INT128 is defined.
#pragma once

#include <cstdint>

namespace vellaro::detail {

struct Uint128 {
    std::uint64_t high;
    std::uint64_t low;
};

struct QuotientRemainder {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

inline constexpr std::uint64_t Low32Mask = 0xFFFFFFFFULL;

// The full 128-bit product a * b, from four 32 x 32 -> 64 bit products.
constexpr Uint128 mul64To128Portable(std::uint64_t a, std::uint64_t b) noexcept {
    const std::uint64_t aLow = a & Low32Mask;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & Low32Mask;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    // Below 3 * 2^32: cannot wrap.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & Low32Mask) + (highLow & Low32Mask);
    return Uint128{highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
                   (middle << 32) | (lowLow & Low32Mask)};
}

// (high:low) / divisor with its remainder: schoolbook long division in base 2^32,
// each quotient digit estimated from the divisor's top digit and corrected at most twice.
// Precondition: divisor >= 2^63 (normalized) and high < divisor, so the quotient fits 64 bits.
constexpr QuotientRemainder div128By64Portable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
    constexpr std::uint64_t Base = 1ULL << 32;
    const std::uint64_t divisorHigh = divisor >> 32;  // >= 2^31
    const std::uint64_t divisorLow = divisor & Low32Mask;
    const std::uint64_t lowHigh = low >> 32;
    const std::uint64_t lowLow = low & Low32Mask;

    // Each partial dividend is below divisor * Base, so every digit estimate is at most Base + 1
    // and every product below stays inside 64 bits.
    auto nextDigit = [=](std::uint64_t partial, std::uint64_t nextLimb) {
        std::uint64_t digit = partial / divisorHigh;
        std::uint64_t digitRemainder = partial - digit * divisorHigh;
        while (digit >= Base || digit * divisorLow > ((digitRemainder << 32) | nextLimb)) {
            --digit;
            digitRemainder += divisorHigh;
            if (digitRemainder >= Base) {
                break;
            }
        }
        return digit;
    };

    const std::uint64_t quotientHigh = nextDigit(high, lowHigh);
    // The true value is below divisor, so arithmetic modulo 2^64 gives it exactly.
    const std::uint64_t middle = (high << 32) + lowHigh - quotientHigh * divisor;
    const std::uint64_t quotientLow = nextDigit(middle, lowLow);
    const std::uint64_t remainder = (middle << 32) + lowLow - quotientLow * divisor;
    return QuotientRemainder{(quotientHigh << 32) + quotientLow, remainder};
}

#if defined(__SIZEOF_INT128__) && !defined(VELLARO_PORTABLE_INT128)

#define VELLARO_HAS_NATIVE_INT128 1
__extension__ typedef unsigned __int128 NativeUint128;

constexpr Uint128 mul64To128Native(std::uint64_t a, std::uint64_t b) noexcept {
    const NativeUint128 product = static_cast<NativeUint128>(a) * b;
    return Uint128{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

// Same contract as div128By64Portable. On x86-64 a single DIV instruction (the library's
// 128-bit division takes twice as long); the precondition keeps it from faulting.
inline QuotientRemainder div128By64Native(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    std::uint64_t quotient = low;
    std::uint64_t remainder = high;
    asm("divq %[divisor]" : "+a"(quotient), "+d"(remainder) : [divisor] "rm"(divisor) : "cc");
    return QuotientRemainder{quotient, remainder};
#else
    const NativeUint128 dividend = (static_cast<NativeUint128>(high) << 64) | low;
    return QuotientRemainder{static_cast<std::uint64_t>(dividend / divisor),
                             static_cast<std::uint64_t>(dividend % divisor)};
#endif
}

constexpr Uint128 mul64To128(std::uint64_t a, std::uint64_t b) noexcept {
    return mul64To128Native(a, b);
}
inline QuotientRemainder div128By64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
    return div128By64Native(high, low, divisor);
}

#else

constexpr Uint128 mul64To128(std::uint64_t a, std::uint64_t b) noexcept {
    return mul64To128Portable(a, b);
}
constexpr QuotientRemainder div128By64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) noexcept {
    return div128By64Portable(high, low, divisor);
}

#endif

}  // namespace vellaro::detail
