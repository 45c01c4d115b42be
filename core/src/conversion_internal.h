// Pieces of the number conversions that the tests exercise on their own.
#pragma once

#include <cstdint>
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
class DigitAccumulator {
public:
    void push(unsigned digit) noexcept {
        if (!wide_ && (narrow_ < NarrowLimit || (narrow_ == NarrowLimit && digit <= NarrowLimitDigit))) {
            narrow_ = narrow_ * 10 + digit;
            return;
        }
        pushWide(digit);
    }

    // Sticky: once raised the reading fails, whatever follows.
    bool overflowed() const noexcept { return status_.raised(FlagOverflow); }
    Extended value() const noexcept { return wide_ ? value_ : extFromUint64(narrow_); }

private:
    static constexpr std::uint64_t NarrowLimit = UINT64_MAX / 10;            // 1844674407370955161
    static constexpr unsigned NarrowLimitDigit = unsigned(UINT64_MAX % 10);  // 5

    void pushWide(unsigned digit) noexcept;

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

}  // namespace vellaro::detail
