// The software extended format against the processor's x87 unit, bit for bit and flag for
// flag, under control word 0x037F (64-bit precision, round to nearest, all exceptions masked).
// Every x87 operation runs in inline assembly between FNCLEX and FNSTSW, so the compiler can
// neither fold nor reorder it. Operands are seeded random values weighted toward the edges.
// Elsewhere than on x86-64 with an x87 long double the cases report themselves skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/digest.h"
#include "support/hex.h"
#include "vellaro/extended.h"
#include "vellaro/pow10.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && (defined(__GNUC__) || defined(__clang__))
// The comparisons need GNU inline assembly as well as a long double with the 64-bit significand of
// the x87 format, so the macro is set only when both are present. A build that defines
// VELLARO_X87_MUST_RUN stops at the #error instead of quietly skipping every case.
#define VELLARO_TEST_X87 1
#endif

#if defined(VELLARO_X87_MUST_RUN) && !defined(VELLARO_TEST_X87)
#error "this target has an x87 unit: the comparisons with it must run here, not skip"
#endif

namespace vellaro {
namespace {

#if defined(VELLARO_TEST_X87)

// Used by all the single-operation comparisons; the power-of-ten case has its own smaller count
// because each of its operands takes up to three x87 steps.
constexpr int PairsPerOperation = 1000000;
// The low six bits of the status word: invalid, denormal operand, divide by zero, overflow,
// underflow and precision. The mask drops the stack fault, summary, condition code and stack top
// bits, which say nothing about the arithmetic result. Software flags are compared with these
// directly, so they must use the same bit positions.
constexpr std::uint16_t X87ExceptionFlags = 0x3F;
constexpr int MismatchesShown = 8;

using test::hex;
using test::hexBits;

// Collects mismatches and reports the first few; the texts are only made for a mismatch.
class MismatchLog {
public:
    explicit MismatchLog(const char* operation) : operation_(operation) {}

    // The order of the two conditions matters: a match never touches count_, and every mismatch
    // raises it, even after the text limit is reached. With 20 mismatches the log holds eight
    // lines but the final report still gives a count of 20. The callable runs only for those
    // eight, inside this call, so it may capture the caller's locals by reference.
    template <typename Describe>
    void check(bool same, Describe describe) {
        if (!same && ++count_ <= MismatchesShown) {
            text_ += operation_;
            text_ += describe();
            text_ += "\n";
        }
    }

    // The verdict is given on destruction, so a log has to be a local that dies while its test is
    // still running. An empty log passes silently.
    ~MismatchLog() { EXPECT_EQ(count_, 0) << text_; }

    // A copy would carry the same count and report the same mismatches a second time from its own
    // destructor.
    MismatchLog(const MismatchLog&) = delete;
    MismatchLog& operator=(const MismatchLog&) = delete;

private:
    std::string operation_;
    std::string text_;
    int count_ = 0;
};

// Concatenates by appending (the operator+ chains trip a false -Wrestrict of g++ 12).
std::string join(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += part;
    }
    return text;
}

std::string flagsText(int software, int x87) {
    char buffer[32];
    // Two-digit flags need 18 bytes with the terminator. Even two full 32-bit values would need
    // only 30, so the buffer does not truncate.
    std::snprintf(buffer, sizeof buffer, " flags %02X, x87 %02X", software, x87);
    return buffer;
}

// Operands for every operation: categories of exponent and significand that reach
// the rounding ties, the subnormal and overflow ranges of both formats, and the specials.
class EdgeGenerator {
public:
    // The standard fixes the output of mt19937_64 for a given seed, so a mismatch can be
    // reproduced by running the same test again. Adding or removing a draw anywhere shifts all
    // operands that follow it.
    explicit EdgeGenerator(std::uint64_t seed) : random_(seed) {}

    std::uint64_t bits() { return random_(); }
    // Yields 0 to limit - 1. The limit must not be zero, since it is the divisor of the remainder.
    std::uint32_t below(std::uint32_t limit) { return static_cast<std::uint32_t>(random_() % limit); }
    bool coin() { return (random_() & 1) != 0; }

    // A significand with a random pattern: random, runs of ones or zeros, few bits, or a tie
    // at a random bit position.
    std::uint64_t significandBits() {
        // Three of the eight outcomes are plain random. Shift counts stay within 0 to 63, because
        // a shift by 64 would be undefined. The integer bit is left as it falls here;
        // finiteWithExponent sets or clears it to suit the exponent.
        switch (below(8)) {
            case 0:
                return ~0ULL << below(64);
            case 1:
                return random_() >> below(64);
            case 2: {
                // Exactly half a unit of bit position k: bit k-1 set, nothing below.
                const std::uint32_t k = 1 + below(63);
                // With k = 11, bit 10 is set and bits 0 to 9 are clear. That is exactly the
                // halfway case when a 64-bit significand is narrowed to the 53 bits of a double.
                return (random_() & (~0ULL << k)) | (1ULL << (k - 1));
            }
            case 3:
                return random_() & ~(~0ULL >> below(64));
            case 4:
                return (1ULL << below(64)) | (1ULL << below(64));
            default:
                return random_();
        }
    }

    // Accepts any exponent, so callers can aim past either end without checking. Zero or less
    // gives a subnormal, or a zero if no significand bit is left; 0x7FFF or more is pulled back to
    // the largest finite exponent. Tying the integer bit to the exponent keeps out unnormal
    // encodings, which the x87 unit treats as invalid operands.
    Extended finiteWithExponent(std::int32_t exponent) {
        const bool sign = coin();
        if (exponent <= 0) {
            return makeExtended(sign, 0, significandBits() & ~ExtendedIntegerBit);
        }
        if (exponent >= 0x7FFF) {
            exponent = 0x7FFE;
        }
        return makeExtended(sign, static_cast<std::uint16_t>(exponent), significandBits() | ExtendedIntegerBit);
    }

    Extended special() {
        const bool sign = coin();
        // In order: zero, infinity, quiet NaN with a random payload, quiet NaN with payload 0 to
        // 3, signaling NaN with payload 1 to 3, and signaling NaN with a random payload. The tiny
        // payloads make it likelier that two NaN operands have equal or nearly equal significands,
        // which tests the choice between them.
        switch (below(6)) {
            case 0:
                return makeExtended(sign, 0, 0);
            case 1:
                return makeExtended(sign, 0x7FFF, ExtendedIntegerBit);
            case 2:
                return makeExtended(sign, 0x7FFF, ExtendedIntegerBit | ExtendedQuietBit | (random_() >> 2));
            case 3:
                return makeExtended(sign, 0x7FFF, ExtendedIntegerBit | ExtendedQuietBit | below(4));
            case 4:
                return makeExtended(sign, 0x7FFF, ExtendedIntegerBit | (1 + below(3)));
            default: {
                // The shift clears the top two bits, so the payload cannot set the quiet bit. A
                // payload of zero would encode infinity instead of a NaN, hence the replacement by
                // 1.
                const std::uint64_t payload = random_() >> 2;
                return makeExtended(sign, 0x7FFF, ExtendedIntegerBit | (payload == 0 ? 1 : payload));
            }
        }
    }

    // Any extended operand, weighted toward the edges.
    Extended any() {
        // Nine of the sixteen outcomes fall to the default, with magnitudes from 2^-70 up to just
        // under 2^70, where two operands are close enough to interact. The others cover specials,
        // the full exponent range and the ends of the formats.
        switch (below(16)) {
            case 0:
                return special();
            case 1:
                return finiteWithExponent(static_cast<std::int32_t>(1 + below(0x7FFE)));
            case 2:
                return finiteWithExponent(0x7FFE - static_cast<std::int32_t>(below(70)));
            case 3:
            case 4:
                // Exponent 0 is included, so this range mixes subnormals and zeros with the
                // smallest normal numbers.
                return finiteWithExponent(static_cast<std::int32_t>(below(70)));
            case 5:
                // 0x3C01 is 0x3FFF - 1022, the exponent of the smallest normal double. Going down
                // 69 from there crosses all 52 bits of the subnormal doubles and continues to
                // values that round to zero.
                return finiteWithExponent(0x3C01 - static_cast<std::int32_t>(below(70)));
            case 6:
                // 0x43FE is 0x3FFF + 1023, the largest exponent of a finite double. The next two
                // exponents must overflow when narrowed.
                return finiteWithExponent(0x43FE + static_cast<std::int32_t>(below(3)));
            default:
                return finiteWithExponent(ExtendedExponentBias - 70 + static_cast<std::int32_t>(below(140)));
        }
    }

    // An operand close to x: same or nearby exponent, nearby significand, for cancellations,
    // exponent differences around the significand width and quotients near 1.
    Extended near(Extended x) {
        // Infinities and NaNs have no useful neighbourhood, so they get an independent partner, as
        // does a quarter of the other operands.
        if (x.biasedExponent() == 0x7FFF || below(4) == 0) {
            return any();
        }
        // Zero is listed three times to favour equal exponents, where subtraction cancels most.
        // The entries from 63 to 66 move one operand just inside or just beyond the reach of the
        // other's 64-bit significand, where only guard and sticky information is left.
        static constexpr std::int32_t Shifts[] = {0, 0, 0, 1, -1, 2, 63, 64, 65, 66, -64, -65};
        const std::int32_t exponent = x.biasedExponent() + Shifts[below(sizeof Shifts / sizeof Shifts[0])];
        if (exponent <= 0 || exponent >= 0x7FFF) {
            return finiteWithExponent(exponent);
        }
        // Each shifted draw keeps between one and eight bits, so the significand moves by at most
        // 255 in either direction. The arithmetic wraps modulo 2^64.
        std::uint64_t sig = x.significand + (random_() >> (56 + below(8))) - (random_() >> (56 + below(8)));
        // The sum can leave the normalized range: 0x8000000000000000 minus 1 loses the integer
        // bit, and all ones plus 1 wraps to zero. Both fall back to the significand of x. A
        // subnormal x gets the integer bit too, because the exponent here is at least 1.
        if (x.biasedExponent() == 0 || (sig & ExtendedIntegerBit) == 0) {
            sig = x.significand | ExtendedIntegerBit;
        }
        return makeExtended(coin(), static_cast<std::uint16_t>(exponent), sig);
    }

    // Two operands whose product (or quotient) lands near the given biased exponent.
    std::pair<Extended, Extended> scaledPair(std::int32_t target, bool forDivision) {
        const Extended a = finiteWithExponent(static_cast<std::int32_t>(1 + below(0x7FFE)));
        // Solves the exponent equation of the operation for b. For a product, a at 0x3000 and
        // target 1 give 1 - 0x3000 + 0x3FFF = 0x1000, and 0x3000 + 0x1000 - 0x3FFF is 1 again. The
        // significands can still move the result by one binade.
        std::int32_t exponentB = forDivision ? a.biasedExponent() - target + ExtendedExponentBias
                                             : target - a.biasedExponent() + ExtendedExponentBias;
        // Some targets cannot be reached from the drawn a. The clamp then gives a valid normal
        // operand at the end of the range rather than a wrapped exponent.
        exponentB = std::max(1, std::min(exponentB, 0x7FFE));
        return {a, finiteWithExponent(exponentB)};
    }

    // Significands with few significant bits, whose exact product has 65 or 66 bits:
    // exact ties and near ties of the rounding.
    std::pair<Extended, Extended> shortSignificandPair() {
        const std::uint32_t bitsA = 30 + below(8);
        // Setting the top and bottom bits fixes the width at exactly bitsA and makes the number
        // odd; the shift then puts the top bit in the integer position. Two odd factors have an
        // odd product, so a product of 65 bits has its last one bit exactly half a unit below the
        // 64-bit significand, which is a tie.
        const std::uint64_t sigA = ((random_() >> (64 - bitsA)) | (1ULL << (bitsA - 1)) | 1) << (64 - bitsA);
        const std::uint32_t bitsB = 66 - bitsA + below(2);
        const std::uint64_t sigB = ((random_() >> (64 - bitsB)) | (1ULL << (bitsB - 1)) | 1) << (64 - bitsB);
        // Used for the first factor only; the second stays within about 20 binades of 1. Low
        // exponents here let the product fall into the subnormal range, where the rounding
        // position moves up and the tie pattern meets a different cut.
        const auto exponent = [this] {
            switch (below(4)) {
                case 0:
                    return static_cast<std::int32_t>(1 + below(40));
                case 1:
                    return 0x3FFF - static_cast<std::int32_t>(below(16300));
                default:
                    return ExtendedExponentBias - 20 + static_cast<std::int32_t>(below(40));
            }
        };
        return {makeExtended(coin(), static_cast<std::uint16_t>(exponent()), sigA),
                makeExtended(coin(), static_cast<std::uint16_t>(ExtendedExponentBias - 20 + below(40)), sigB)};
    }

    // (1 - u)(1 + u) = 1 - u^2 with u = m * 2^-63 small: a product just below a power of two,
    // within about half a unit of it, so that rounding may carry into the next binade. Placed at the
    // smallest normal number, this separates tininess before from tininess after rounding;
    // at the top of the range it overflows by rounding alone. (No quotient of two extended
    // numbers comes that close below a power of two.)
    std::pair<Extended, Extended> justBelowPowerOfTwoPair() {
        // m lies between 1 and 2^31, so u is at most 2^-32 and u^2 at most 2^-64.
        const std::uint64_t m = 1 + (random_() >> (33 + below(31)));
        std::int32_t exponentA = 0x3FFE;
        std::int32_t exponentB = 1;
        switch (below(3)) {
            case 0:
                exponentB = 0x7FFE - static_cast<std::int32_t>(below(2));
                break;
            case 1:
                exponentB = static_cast<std::int32_t>(1 + below(0x7FFE));
                break;
            // exponentB stays 1, which puts the exact product just under the smallest normal
            // number. With m = 1 it falls short by a relative 2^-126, far less than half a unit,
            // and rounds up to that number.
            default:
                break;
        }
        const std::int32_t shift = static_cast<std::int32_t>(below(3)) - 1;
        // Moves a binade from one factor to the other and leaves the product unchanged. The shift
        // is dropped if it would take exponentB out of 1 to 0x7FFE; for example, exponentB = 1
        // cannot give one away.
        if (exponentB - shift >= 1 && exponentB - shift <= 0x7FFE) {
            exponentA += shift;
            exponentB -= shift;
        }
        // 0 - 2 * m is 2^64 - 2m, which at exponent 0x3FFE reads as 1 - m * 2^-63. The integer bit
        // stays set because 2m is at most 2^32.
        return {makeExtended(coin(), static_cast<std::uint16_t>(exponentA), 0 - 2 * m),
                makeExtended(coin(), static_cast<std::uint16_t>(exponentB), ExtendedIntegerBit + m)};
    }

    // Serves subtraction as well: signs are drawn at random, so both operations meet effective
    // additions and effective cancellations.
    std::pair<Extended, Extended> additionPair() {
        const Extended a = any();
        return {a, coin() ? near(a) : any()};
    }

    std::pair<Extended, Extended> multiplicationPair(bool forDivision) {
        switch (below(8)) {
            case 0:
                // Targets run from -66 to 3, from results too small for even the smallest
                // subnormal up to the first normal exponents. The next case does the same at the
                // top, with targets 0x7FFC to 0x7FFF.
                return scaledPair(static_cast<std::int32_t>(below(70)) - 66, forDivision);
            case 1:
                return scaledPair(0x7FFE - 2 + static_cast<std::int32_t>(below(4)), forDivision);
            case 2: {
                const auto pair = shortSignificandPair();
                if (!forDivision) {
                    return pair;
                }
                // The rounded product divided by one factor: quotients near a short significand.
                FloatStatus ignored;
                // The software product only supplies an operand. Both sides then divide the same
                // numbers, so an error in extMul would change which quotient is tested but not
                // hide a division mismatch.
                return {extMul(pair.first, pair.second, ignored), pair.second};
            }
            case 3: {
                const Extended a = any();
                return {a, near(a)};
            }
            case 4:
                if (!forDivision) {
                    const auto pair = justBelowPowerOfTwoPair();
                    // The swap puts the factor just below a power of two on either side, so a
                    // dependence on operand order would show.
                    return coin() ? pair : std::pair{pair.second, pair.first};
                }
                return {any(), any()};
            default:
                return {any(), any()};
        }
    }

    // Near integers and halves, at every exponent where FRNDINT has work to do.
    Extended roundingOperand() {
        if (below(8) == 0) {
            return any();
        }
        // Exponents run from 3 below the bias, values from 1/8 up, to 66 above it. From 63 above
        // the bias onward every value is already an integer and must come back unchanged.
        return finiteWithExponent(ExtendedExponentBias - 3 + static_cast<std::int32_t>(below(70)));
    }

    double anyDouble() {
        std::uint64_t raw = random_();
        switch (below(8)) {
            case 0:
                raw &= 0x800FFFFFFFFFFFFF;
                break;  // subnormals, zeros
            case 1:
                raw |= 0x7FF0000000000000;
                break;  // NaNs
            case 2:
                // The two kept low bits decide the kind: 0 is an infinity, and 1 to 3 are
                // signaling NaNs, since the top fraction bit is clear.
                raw = (raw & 0x8000000000000000) | 0x7FF0000000000000 | (raw & 3);
                break;  // inf, NaNs
            case 3:
                raw &= 0x8000000000000000;
                break;  // zeros
            default:
                break;
        }
        return std::bit_cast<double>(raw);
    }

private:
    std::mt19937_64 random_;
};

using X87Result = test::Flagged;
using X87Double = test::FlaggedBits;

// ST(0) = a, ST(1) = b, then "op %st(1), %st" computes ST(0) = a op b.
#define VELLARO_X87_BINARY(function, instruction)                                          \
    X87Result function(Extended a, Extended b) {                                           \
        Extended result{};                                                                 \
        std::uint16_t status = 0;                                                          \
        std::uint16_t savedControl = 0;                                                    \
        const std::uint16_t control = 0x037F;                                              \
        asm volatile(                                                                      \
                "fnstcw %[saved]\n\t"                                                      \
                "fldcw %[control]\n\t"                                                     \
                "fldt %[b]\n\t"                                                            \
                "fldt %[a]\n\t"                                                            \
                "fnclex\n\t" instruction                                                   \
                " %%st(1), %%st\n\t"                                                       \
                "fnstsw %[status]\n\t"                                                     \
                "fstpt %[result]\n\t"                                                      \
                "fstp %%st(0)\n\t"                                                         \
                "fldcw %[saved]"                                                           \
                : [result] "=m"(result), [status] "=m"(status), [saved] "+m"(savedControl) \
                : [a] "m"(a), [b] "m"(b), [control] "m"(control)                           \
                : "st", "st(1)");                                                          \
        return X87Result{result, status & X87ExceptionFlags};                              \
    }

// Each line expands to a function around one instruction. The operands are loaded before FNCLEX,
// so the flags read by FNSTSW belong to the operation alone. Result and leftover operand are both
// popped, because the compiler expects an empty x87 stack, and the caller's control word is put
// back. FLDT and FSTPT access the Extended object directly, so its first ten bytes must be the
// significand followed by the sign and exponent word.
VELLARO_X87_BINARY(x87Add, "fadd")
VELLARO_X87_BINARY(x87Sub, "fsub")
VELLARO_X87_BINARY(x87Mul, "fmul")
VELLARO_X87_BINARY(x87Div, "fdiv")

#undef VELLARO_X87_BINARY

X87Result x87RoundToInt(Extended x) {
    // FRNDINT takes its rounding mode from the control word, here nearest with ties to even, so
    // 2.5 becomes 2 and 3.5 becomes 4.
    Extended result{};
    std::uint16_t status = 0;
    std::uint16_t savedControl = 0;
    const std::uint16_t control = 0x037F;
    asm volatile(
            "fnstcw %[saved]\n\t"
            "fldcw %[control]\n\t"
            "fldt %[x]\n\t"
            "fnclex\n\t"
            "frndint\n\t"
            "fnstsw %[status]\n\t"
            "fstpt %[result]\n\t"
            "fldcw %[saved]"
            : [result] "=m"(result), [status] "=m"(status), [saved] "+m"(savedControl)
            : [x] "m"(x), [control] "m"(control)
            : "st");
    return X87Result{result, status & X87ExceptionFlags};
}

X87Double x87ToDouble(Extended x) {
    // The narrowing happens in FSTPL itself, so the status is read after the store, unlike in the
    // functions that compute in a register first. Taking the result as an integer keeps its bit
    // pattern away from any further floating-point move.
    std::uint64_t result = 0;
    std::uint16_t status = 0;
    std::uint16_t savedControl = 0;
    const std::uint16_t control = 0x037F;
    asm volatile(
            "fnstcw %[saved]\n\t"
            "fldcw %[control]\n\t"
            "fldt %[x]\n\t"
            "fnclex\n\t"
            "fstpl %[result]\n\t"
            "fnstsw %[status]\n\t"
            "fldcw %[saved]"
            : [result] "=m"(result), [status] "=m"(status), [saved] "+m"(savedControl)
            : [x] "m"(x), [control] "m"(control)
            : "st");
    return X87Double{result, status & X87ExceptionFlags};
}

// Here the load is the conversion, so FNCLEX must come before FLDL. Clearing afterwards would lose
// the invalid flag of a signaling NaN and the denormal flag of a subnormal double.
X87Result x87FromDouble(std::uint64_t bits) {
    Extended result{};
    std::uint16_t status = 0;
    std::uint16_t savedControl = 0;
    const std::uint16_t control = 0x037F;
    asm volatile(
            "fnstcw %[saved]\n\t"
            "fldcw %[control]\n\t"
            "fnclex\n\t"
            "fldl %[bits]\n\t"
            "fnstsw %[status]\n\t"
            "fstpt %[result]\n\t"
            "fldcw %[saved]"
            : [result] "=m"(result), [status] "=m"(status), [saved] "+m"(savedControl)
            : [bits] "m"(bits), [control] "m"(control)
            : "st");
    return X87Result{result, status & X87ExceptionFlags};
}

// The x87 unit for the digests of support/digest.h.
struct X87Operations {
    X87Result add(Extended a, Extended b) const { return x87Add(a, b); }
    X87Result sub(Extended a, Extended b) const { return x87Sub(a, b); }
    X87Result mul(Extended a, Extended b) const { return x87Mul(a, b); }
    X87Result div(Extended a, Extended b) const { return x87Div(a, b); }
    X87Result roundToInt(Extended x) const { return x87RoundToInt(x); }
    X87Double toDouble(Extended x) const { return x87ToDouble(x); }
    X87Result fromDouble(std::uint64_t bits) const { return x87FromDouble(bits); }
};

using SoftwareBinary = Extended (*)(Extended, Extended, FloatStatus&) noexcept;

using X87Binary = X87Result (*)(Extended, Extended);

void compareBinary(const char* name, SoftwareBinary software, X87Binary x87, std::uint64_t seed) {
    EdgeGenerator generator(seed);
    MismatchLog log(name);
    // The operand mix is chosen by function address. Anything other than the three functions named
    // here gets the multiplication operands.
    const bool additive = software == &extAdd || software == &extSub;
    const bool division = software == &extDiv;
    for (int i = 0; i < PairsPerOperation; ++i) {
        const auto operands = additive ? generator.additionPair() : generator.multiplicationPair(division);
        const Extended a = operands.first;
        const Extended b = operands.second;
        // A fresh status for each pair keeps the flags of one operation out of the next
        // comparison.
        FloatStatus status;
        const Extended result = software(a, b, status);
        const X87Result expected = x87(a, b);
        log.check(result == expected.value && status.flags == expected.flags, [&] {
            return join({"(", hex(a), ", ", hex(b), ") = ", hex(result), ", x87 ", hex(expected.value),
                         flagsText(status.flags, expected.flags)});
        });
    }
}

// Empty here, so the test body runs on. In the other branch GTEST_SKIP returns from the body. The
// bodies need their own #if as well, because the helpers they call are not declared without the
// x87 unit.
#define VELLARO_REQUIRE_X87()

#else

#define VELLARO_REQUIRE_X87() GTEST_SKIP() << "no x87 unit on this target"

#endif

TEST(ExtendedVersusX87, Addition) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    // Every test has its own seed, 1 to 8, so changing the draws in one leaves the operands of the
    // others alone.
    compareBinary("extAdd", &extAdd, &x87Add, 1);
#endif
}

TEST(ExtendedVersusX87, Subtraction) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    compareBinary("extSub", &extSub, &x87Sub, 2);
#endif
}

TEST(ExtendedVersusX87, Multiplication) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    compareBinary("extMul", &extMul, &x87Mul, 3);
#endif
}

TEST(ExtendedVersusX87, Division) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    compareBinary("extDiv", &extDiv, &x87Div, 4);
#endif
}

TEST(ExtendedVersusX87, RoundToInt) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    EdgeGenerator generator(5);
    MismatchLog log("extRoundToInt");
    for (int i = 0; i < PairsPerOperation; ++i) {
        const Extended x = generator.roundingOperand();
        FloatStatus status;
        const Extended result = extRoundToInt(x, status);
        const X87Result expected = x87RoundToInt(x);
        log.check(result == expected.value && status.flags == expected.flags, [&] {
            return join({"(", hex(x), ") = ", hex(result), ", x87 ", hex(expected.value),
                         flagsText(status.flags, expected.flags)});
        });
    }
#endif
}

TEST(ExtendedVersusX87, NarrowingToDouble) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    EdgeGenerator generator(6);
    MismatchLog log("extToDouble");
    for (int i = 0; i < PairsPerOperation; ++i) {
        const Extended x = generator.any();
        FloatStatus status;
        const double result = extToDouble(x, status);
        const X87Double expected = x87ToDouble(x);
        // Compared as bits because == on doubles would call two identical NaNs different and would
        // not tell -0 from +0.
        const auto bits = std::bit_cast<std::uint64_t>(result);
        log.check(bits == expected.bits && status.flags == expected.flags, [&] {
            return join({"(", hex(x), ") = ", hexBits(bits), ", x87 ", hexBits(expected.bits),
                         flagsText(status.flags, expected.flags)});
        });
    }
#endif
}

TEST(ExtendedVersusX87, WideningFromDouble) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    EdgeGenerator generator(7);
    MismatchLog log("extFromDouble");
    for (int i = 0; i < PairsPerOperation; ++i) {
        const double value = generator.anyDouble();
        const auto bits = std::bit_cast<std::uint64_t>(value);
        FloatStatus status;
        const Extended result = extFromDouble(value, status);
        const X87Result expected = x87FromDouble(bits);
        log.check(result == expected.value && status.flags == expected.flags, [&] {
            return join({"(", hexBits(bits), ") = ", hex(result), ", x87 ", hex(expected.value),
                         flagsText(status.flags, expected.flags)});
        });
    }
#endif
}

// FPower10 against the same chain of x87 multiplications or divisions by the table entries.
TEST(ExtendedVersusX87, PowerOfTenScaling) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    EdgeGenerator generator(8);
    MismatchLog log("FPower10");
    for (int i = 0; i < 200000; ++i) {
        // Half of the operands are integers of varied bit length, from full 64-bit values down to
        // 0 and 1.
        const Extended x = generator.coin() ? generator.any() : extFromUint64(generator.bits() >> generator.below(64));
        // n runs from -5119 to 4999. Both ends give q = 9, so the last table is used up to index
        // 8.
        const int n = static_cast<int>(generator.below(5119 + 4999 + 1)) - 5119;
        FloatStatus status;
        const Extended result = FPower10(x, n, status);

        // For n = 0 this stays as it is: FPower10 must return x unchanged and raise no flag, even
        // for a signaling NaN.
        X87Result expected{x, 0};
        if (n != 0) {
            const X87Binary step = n > 0 ? &x87Mul : &x87Div;
            const auto k = static_cast<unsigned>(n > 0 ? n : -n);
            // Splits k into l + 32 * m + 512 * q. For n = -1000, k is 1000 and the parts are 8, 15
            // and 1, since 8 + 480 + 512 = 1000; x is then divided by three table entries in turn.
            const unsigned l = k % 32;
            const unsigned m = (k / 32) % 16;
            const unsigned q = k / 512;
            const auto apply = [&](Extended factor) {
                const X87Result next = step(expected.value, factor);
                // The rounded value feeds the next step while the flags accumulate, so an inexact
                // first step still counts if the last one is exact.
                expected = X87Result{next.value, expected.flags | next.flags};
            };
            // This step is taken even when l is 0, whereas the other two are skipped for a zero
            // part; their tables start at part 1, hence the index minus one. The order from small
            // to large matters, because each step rounds and another order could give different
            // last bits or flags.
            apply(Pow10Tab0[l]);
            if (m != 0) {
                apply(Pow10Tab1[m - 1]);
            }
            if (q != 0) {
                apply(Pow10Tab2[q - 1]);
            }
        }
        log.check(result == expected.value && status.flags == expected.flags, [&] {
            return join({"(", hex(x), ", ", std::to_string(n), ") = ", hex(result), ", x87 ", hex(expected.value),
                         flagsText(status.flags, expected.flags)});
        });
    }
#endif
}

// The digest that ExtendedPortability expects of the software on every target is the
// processor's own.
TEST(ExtendedVersusX87, RecordedPortabilityDigest) {
    VELLARO_REQUIRE_X87();
#if defined(VELLARO_TEST_X87)
    // Ties the recorded constant to the hardware: a new ArithmeticDigest passes here only if the
    // x87 unit produces it too, so it cannot simply be copied from a changed software result.
    EXPECT_EQ(hexBits(test::arithmeticDigest(X87Operations{})), test::ArithmeticDigest);
#endif
}

}  // namespace
}  // namespace vellaro
