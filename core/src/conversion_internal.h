// Pieces of the number conversions that the tests exercise on their own.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vellaro/extended.h"

namespace vellaro::detail {

// The digit accumulator of a reading: for every digit, acc * 10 rounded to the
// extended format, then + digit rounded again, starting from +0.
//
// Fast path: while acc is an integer below 2^64 it is exact in the 64-bit
// significand; if acc * 10 + digit is still below 2^64, then acc * 10 and the sum
// are integers below 2^64 as well, exact, so both roundings leave them unchanged
// and the integer arithmetic gives the same bits as the extended steps. The first
// digit that would leave that range switches to the extended steps for good.
//
// Zeros on a zero accumulator go several code units at a time: +0 * 10 + 0 is +0 in
// the extended steps, exact, as 0 is in the integers, so each such digit leaves the
// accumulator as it was and only moves the position, which counts it for the
// fraction. The accumulator is zero only until the first other digit; from then on
// it only grows.
class DigitAccumulator {
public:
    // Takes the ASCII digits from first on; returns the position of the first code
    // unit that is not one, or an earlier one once the accumulator has overflowed.
    const char16_t* read(const char16_t* first, const char16_t* last) noexcept {
        if (wide_) {
            return readWide(first, last);
        }
        std::uint64_t n = narrow_;
        if (n == 0) {
            first = skipZeros(first, last);
        }
        for (; first != last; ++first) {
            const unsigned digit = static_cast<unsigned>(*first) - unsigned{u'0'};
            if (digit > 9) {
                break;
            }
            if (n >= NarrowLimit && (n > NarrowLimit || digit > NarrowLimitDigit)) {
                narrow_ = n;  // n * 10 + digit would reach 2^64
                return readWide(first, last);
            }
            n = n * 10 + digit;
        }
        narrow_ = n;
        return first;
    }

    // Sticky: once raised the reading fails, whatever follows.
    bool overflowed() const noexcept { return status_.raised(FlagOverflow); }
    Extended value() const noexcept { return wide_ ? value_ : extFromUint64(narrow_); }

private:
    static constexpr std::uint64_t NarrowLimit = UINT64_MAX / 10;            // 1844674407370955161
    static constexpr unsigned NarrowLimitDigit = unsigned(UINT64_MAX % 10);  // 5

    // "0000" as the 64-bit word that a load of four code units gives. All four are
    // alike, so the word is the same in either byte order.
    static constexpr std::uint64_t FourZeros =
            std::bit_cast<std::uint64_t>(std::array<char16_t, 4>{u'0', u'0', u'0', u'0'});

    // Steps over zeros sixteen, then four code units per comparison; the last few are
    // left to the digit loop. memcpy loads are free of alignment and aliasing rules,
    // and none reaches beyond last.
    static const char16_t* skipZeros(const char16_t* first, const char16_t* last) noexcept {
        std::array<std::uint64_t, 4> words;
        while (last - first >= 16) {
            std::memcpy(words.data(), first, sizeof words);
            const std::uint64_t differences =
                    (words[0] ^ FourZeros) | (words[1] ^ FourZeros) | (words[2] ^ FourZeros) | (words[3] ^ FourZeros);
            if (differences != 0) {
                break;
            }
            first += 16;
        }
        while (last - first >= 4) {
            std::memcpy(words.data(), first, sizeof words[0]);
            if (words[0] != FourZeros) {
                break;
            }
            first += 4;
        }
        return first;
    }

    // The extended steps, from the first digit that leaves the integers below 2^64.
    const char16_t* readWide(const char16_t* first, const char16_t* last) noexcept;

    std::uint64_t narrow_ = 0;
    bool wide_ = false;
    Extended value_{};
    FloatStatus status_{};
};

// The same accumulation with every digit taken through the extended steps: the
// definition that DigitAccumulator must match bit for bit. Digits are '0' to '9'.
Extended accumulateDigitsStepwise(std::u16string_view digits, FloatStatus& status) noexcept;

// The exponent adjustment, a 32-bit integer: exponent - fractionDigits, saturated
// at the 32-bit range. Every adjustment at or below -5120 reads as zero, so the
// saturation keeps every result that a fraction of any length can have.
std::int32_t exponentAdjustment(std::uint64_t fractionDigits, std::int32_t exponent) noexcept;

// The first rounding of a writing, for a finite non-zero |v|: the binary exponent,
// the estimate of the decimal exponent, the scaling by a power of ten and the
// rounding to an integer, brought to exactly 18 digits.
struct EighteenDigits {
    std::uint64_t digits;  // N, 10^17 <= N < 10^18
    int exponent;          // E: |v| is about 0.D1 D2 ... D18 x 10^E
};
EighteenDigits eighteenDigits(Extended magnitude) noexcept;

// n / 10 rounded to the extended format, then to an integer, nearest-even both times,
// for 10^18 <= n < 2^64. Computed in integers: the quotient lies below 2^61, so the
// extended rounding keeps at least three fraction bits and moves the quotient by at
// most 2^-4. A remainder r other than 5 leaves the fraction r/10 at least 1/10 away
// from 1/2, out of reach of that move, and r = 5 gives exactly 1/2, which the extended
// format holds: either way the integer rounding comes out as for the exact quotient.
std::uint64_t dividedByTenTwice(std::uint64_t n) noexcept;

}  // namespace vellaro::detail
