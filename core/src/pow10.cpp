#include "vellaro/pow10.h"

namespace vellaro {

#include "pow10_tables.inc"

namespace {

// Below 10^-5120 every reading is +0, whatever its digits.
constexpr int ZeroExponentLimit = -5120;
constexpr unsigned Tab0Span = 32;    // Pow10Tab0 covers 10^0 ... 10^31
constexpr unsigned Tab1Span = 512;   // Pow10Tab1 covers 10^(32 m), m < 16
constexpr unsigned Tab2Entries = 9;  // Pow10Tab2 covers 10^(512 q), q <= 9

// Applies 10^k, k > 0, as the factors 10^l, 10^(32 m), 10^(512 q), in that order.
// Reading and writing never need q > 9; a larger q repeats the largest factor so
// that the function is total, stopping once the value can no longer change.
template <Extended (*step)(Extended, Extended, FloatStatus&) noexcept>
Extended applyPower(Extended x, unsigned k, FloatStatus& status) noexcept {
    x = step(x, Pow10Tab0[k % Tab0Span], status);
    if (const unsigned m = (k / Tab0Span) % (Tab1Span / Tab0Span); m != 0) {
        x = step(x, Pow10Tab1[m - 1], status);
    }
    unsigned q = k / Tab1Span;
    for (; q > Tab2Entries && !x.isZero() && !x.isInfinity() && !x.isNaN(); q -= Tab2Entries) {
        x = step(x, Pow10Tab2[Tab2Entries - 1], status);
    }
    if (q != 0 && q <= Tab2Entries) {
        x = step(x, Pow10Tab2[q - 1], status);
    }
    return x;
}

}  // namespace

Extended FPower10(Extended x, int n, FloatStatus& status) noexcept {
    if (n == 0) {
        return x;
    }
    if (n <= ZeroExponentLimit) {
        return ExtendedPositiveZero;
    }
    if (n > 0) {
        return applyPower<extMul>(x, static_cast<unsigned>(n), status);
    }
    return applyPower<extDiv>(x, static_cast<unsigned>(-n), status);
}

}  // namespace vellaro
