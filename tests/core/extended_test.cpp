// Unit cases of the software extended format, by category, with bit-pattern operands.
// Expected bits and flags are those of the x87 unit under control word 0x037F
// (extended_x87_test.cpp checks the same rules against the processor in bulk).

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../../core/src/extended_uint128.h"
#include "support/digest.h"
#include "support/hex.h"
#include "vellaro/extended.h"

namespace vellaro {
namespace {

// Takes the sign and exponent first, the reverse of the field order in Extended. Bit 15 is the
// sign and the low 15 bits are the exponent plus 16383; the top significand bit is the explicit
// integer bit. So 0x4000 with 0xC000000000000000 is 1.5 * 2^1 = 3.
constexpr Extended ext(std::uint16_t signExponent, std::uint64_t significand) {
    return Extended{significand, signExponent};
}

using test::hex;
using test::hexBits;
using test::hexDouble;

// Short names let the tables write a set of flags as an expression such as OE | PE.
constexpr std::uint8_t None = 0;
constexpr std::uint8_t IE = FlagInvalid;
constexpr std::uint8_t DE = FlagDenormal;
constexpr std::uint8_t ZE = FlagDivideByZero;
constexpr std::uint8_t OE = FlagOverflow;
constexpr std::uint8_t UE = FlagUnderflow;
constexpr std::uint8_t PE = FlagInexact;

// Named operands.
constexpr Extended One = ext(0x3FFF, 0x8000000000000000);
constexpr Extended MinusOne = ext(0xBFFF, 0x8000000000000000);
constexpr Extended Two = ext(0x4000, 0x8000000000000000);
constexpr Extended Three = ext(0x4000, 0xC000000000000000);
constexpr Extended Five = ext(0x4001, 0xA000000000000000);
constexpr Extended Zero = ext(0x0000, 0);
constexpr Extended MinusZero = ext(0x8000, 0);
// The integer bit stays set in an infinity; with exponent 0x7FFF, the 63 bits below it being zero
// is what separates it from a NaN.
constexpr Extended Inf = ext(0x7FFF, 0x8000000000000000);
constexpr Extended MinusInf = ext(0xFFFF, 0x8000000000000000);
// This is 2^16384 - 2^16320. Its last bit is odd, so adding exactly half an ulp rounds away from
// it, into overflow.
constexpr Extended MaxFinite = ext(0x7FFE, 0xFFFFFFFFFFFFFFFF);
constexpr Extended MinNormal = ext(0x0001, 0x8000000000000000);
// Exponent field 0 has the same scale as field 1, so a subnormal is its significand times
// 2^-16445. This one is a single unit.
constexpr Extended MinSubnormal = ext(0x0000, 0x0000000000000001);
// 2^62 units of 2^-16445, which is 2^-16383 or half of MinNormal.
constexpr Extended Subnormal = ext(0x0000, 0x4000000000000000);
constexpr Extended BelowOne = ext(0x3FFE, 0xFFFFFFFFFFFFFFFF);  // 1 - 2^-64
// Bit 62 set marks a quiet NaN, and the bits below it are the payload, here 1.
constexpr Extended QuietNaN1 = ext(0x7FFF, 0xC000000000000001);
constexpr Extended QuietNaN2 = ext(0x7FFF, 0xC000000000000002);
constexpr Extended MinusQuietNaN1 = ext(0xFFFF, 0xC000000000000001);
constexpr Extended MinusQuietNaN2 = ext(0xFFFF, 0xC000000000000002);
// Bit 62 is clear and the payload is not zero, which makes it signalling. Quieting sets bit 62 and
// keeps the payload, so 0x8000000000000003 would become 0xC000000000000003.
constexpr Extended SignallingNaN3 = ext(0x7FFF, 0x8000000000000003);
constexpr Extended SignallingNaN5 = ext(0x7FFF, 0x8000000000000005);
constexpr Extended MinusSignallingNaN5 = ext(0xFFFF, 0x8000000000000005);
// The result expected from invalid operations on operands that are not NaNs. Its sign bit is set,
// so a positive quiet NaN in its place fails the comparison.
constexpr Extended DefaultNaN = ext(0xFFFF, 0xC000000000000000);

enum class Op { Add, Sub, Mul, Div };

// The flags are the complete set the operation must raise, not a minimum.
struct BinaryCase {
    const char* name;
    Op op;
    Extended a;
    Extended b;
    Extended expected;
    std::uint8_t flags;
};

Extended apply(Op op, Extended a, Extended b, FloatStatus& status) {
    switch (op) {
        case Op::Add:
            return extAdd(a, b, status);
        case Op::Sub:
            return extSub(a, b, status);
        case Op::Mul:
            return extMul(a, b, status);
        case Op::Div:
            return extDiv(a, b, status);
    }
    // Every Op returns from inside the switch; this line only gives the function a value on the
    // path after it.
    return Extended{};
}

void checkBinaryCases(const std::vector<BinaryCase>& cases) {
    for (const BinaryCase& c : cases) {
        // A fresh status for each case keeps flags of earlier cases out, since operations only add
        // to it.
        FloatStatus status;
        const Extended result = apply(c.op, c.a, c.b, status);
        // Comparing the hexadecimal text compares every bit, so +0 and -0 differ and NaNs with the
        // same bits match.
        EXPECT_EQ(hex(result), hex(c.expected)) << c.name;
        // The casts make a failure print numbers; a std::uint8_t would be printed as a character.
        EXPECT_EQ(static_cast<int>(status.flags), static_cast<int>(c.flags)) << c.name;
    }
}

// Each result fits in 64 significant bits, so not even the inexact flag may appear. In (1 + 2^-63)
// - 1 only the lowest bit survives and has to be moved up 63 places, taking the exponent from
// 0x3FFF to 0x3FC0.
TEST(ExtendedArithmetic, ExactResults) {
    checkBinaryCases({
            {"3 - 5", Op::Sub, Three, Five, ext(0xC000, 0x8000000000000000), None},
            {"3 * 5", Op::Mul, Three, Five, ext(0x4002, 0xF000000000000000), None},
            {"1 / 4", Op::Div, One, ext(0x4001, 0x8000000000000000), ext(0x3FFD, 0x8000000000000000), None},
            {"15 / 5", Op::Div, ext(0x4002, 0xF000000000000000), Five, Three, None},
            {"-3 + 5", Op::Add, extNeg(Three), Five, Two, None},
            {"(1 + 2^-63) - 1", Op::Sub, ext(0x3FFF, 0x8000000000000001), One, ext(0x3FC0, 0x8000000000000000), None},
            {"1 + 2^-63", Op::Add, One, ext(0x3FC0, 0x8000000000000000), ext(0x3FFF, 0x8000000000000001), None},
            {"x + 0", Op::Add, Five, Zero, Five, None},
            {"x * 1", Op::Mul, ext(0xC123, 0x9234567890ABCDEF), One, ext(0xC123, 0x9234567890ABCDEF), None},
    });
}

// Neighbours just above 1 are 2^-63 apart, so 1 + 2^-64 is a tie and goes to the significand with
// an even last bit, which is 1 itself. Just below 1 the spacing halves to 2^-64, which makes 1 -
// 2^-65 the tie on that side.
TEST(ExtendedArithmetic, RoundingTiesToEven) {
    checkBinaryCases({
            {"1 + 2^-64 stays at even 1", Op::Add, One, ext(0x3FBF, 0x8000000000000000), One, PE},
            {"(1 + 2^-63) + 2^-64 goes up to even", Op::Add, ext(0x3FFF, 0x8000000000000001),
             ext(0x3FBF, 0x8000000000000000), ext(0x3FFF, 0x8000000000000002), PE},
            {"1 + (2^-64 + 2^-127) is above the tie", Op::Add, One, ext(0x3FBF, 0x8000000000000001),
             ext(0x3FFF, 0x8000000000000001), PE},
            {"1 - 2^-65 ties back to 1", Op::Sub, One, ext(0x3FBE, 0x8000000000000000), One, PE},
            {"1 - 3 * 2^-66 rounds to 1 - 2^-64", Op::Sub, One, ext(0x3FBE, 0xC000000000000000), BelowOne, PE},
            // (1 + 2^-32)(1 + 3 * 2^-32) = 1 + 2^-30 + 2^-63 + 2^-64: a tie with an odd last bit.
            {"product tie rounds up", Op::Mul, ext(0x3FFF, 0x8000000080000000), ext(0x3FFF, 0x8000000180000000),
             ext(0x3FFF, 0x8000000200000002), PE},
            // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: a tie with an even last bit.
            {"product tie stays", Op::Mul, ext(0x3FFF, 0x8000000080000000), ext(0x3FFF, 0x8000000080000000),
             ext(0x3FFF, 0x8000000100000000), PE},
            {"1 / 3", Op::Div, One, Three, ext(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE},
            {"2 / 3", Op::Div, Two, Three, ext(0x3FFE, 0xAAAAAAAAAAAAAAAB), PE},
            {"-1 / 3", Op::Div, MinusOne, Three, ext(0xBFFD, 0xAAAAAAAAAAAAAAAB), PE},
    });
}

// When a sum reaches 2 the significand moves right by one place and the exponent goes up, and the
// bit pushed out must still take part in the rounding. (2 - 2^-63) + 1 is 3 - 2^-63, halfway
// between 3 - 2^-62 and 3; the even one is 3. Rounding up can itself cause the carry, as in (2 -
// 2^-63) + 2^-64.
TEST(ExtendedArithmetic, CarryIntoTheExponent) {
    checkBinaryCases({
            {"(2 - 2^-63) + 2^-63 is exactly 2", Op::Add, ext(0x3FFF, 0xFFFFFFFFFFFFFFFF),
             ext(0x3FC0, 0x8000000000000000), Two, None},
            {"(2 - 2^-63) + 2^-64 rounds up to 2", Op::Add, ext(0x3FFF, 0xFFFFFFFFFFFFFFFF),
             ext(0x3FBF, 0x8000000000000000), Two, PE},
            {"equal exponents carry", Op::Add, Three, Three, ext(0x4001, 0xC000000000000000), None},
            {"carry with a dropped odd bit", Op::Add, ext(0x3FFF, 0xFFFFFFFFFFFFFFFF), ext(0x3FFF, 0x8000000000000000),
             ext(0x4000, 0xC000000000000000), PE},
            // 2 + 3 * 2^-64: the carry shifts out a bit worth half an ulp, and a bit below it.
            {"carry lands above the tie", Op::Add, ext(0x3FFF, 0x8000000000000002), ext(0x3FFE, 0xFFFFFFFFFFFFFFFF),
             ext(0x4000, 0x8000000000000001), PE},
            {"(2 - 2^-63)^2 rounds to 4 - 2^-61", Op::Mul, ext(0x3FFF, 0xFFFFFFFFFFFFFFFF),
             ext(0x3FFF, 0xFFFFFFFFFFFFFFFF), ext(0x4000, 0xFFFFFFFFFFFFFFFE), PE},
    });
}

// Bits of the smaller operand shifted out beyond 2^-128 of the larger survive as a sticky bit:
// they decide a rounding that the first 128 bits leave at a tie, and the inexact flag.
TEST(ExtendedArithmetic, StickyBitBelowTheAlignment) {
    // A 128-bit window whose top bit is worth 2 ends at 2^-126, so the 2^-127 part of the second
    // case lies outside it. Without a sticky bit the difference would look like the tie 2 - 2^-64
    // and round to 2 instead of 2 - 2^-63. In the 2^-200 cases the value does not change, but the
    // result must still be reported as inexact.
    checkBinaryCases({
            {"2 - 2^-64 is a tie, back to the even 2", Op::Sub, Two, ext(0x3FBF, 0x8000000000000000), Two, PE},
            {"2 - (2^-64 + 2^-127) falls below the tie", Op::Sub, Two, ext(0x3FBF, 0x8000000000000001),
             ext(0x3FFF, 0xFFFFFFFFFFFFFFFF), PE},
            {"-(2^-64 + 2^-127) - -2 falls below the tie", Op::Sub, extNeg(ext(0x3FBF, 0x8000000000000001)),
             extNeg(Two), ext(0x3FFF, 0xFFFFFFFFFFFFFFFF), PE},
            {"1 - 2^-200 is inexact", Op::Sub, One, ext(0x3F37, 0x8000000000000000), One, PE},
            {"1 + 2^-200 is inexact", Op::Add, One, ext(0x3F37, 0x8000000000000000), One, PE},
    });
}

// Under round to nearest, an exact cancellation of nonzero values gives +0 whatever their signs. A
// sum of zeros is -0 only when both addends are -0, and -0 - 0 counts as such a sum. Products and
// quotients combine the operand signs even when the result is zero. In the last case one unit at
// exponent 2 is two units at the subnormal scale, so the significand is 2.
TEST(ExtendedArithmetic, CancellationAndSignedZeros) {
    checkBinaryCases({
            {"x - x is +0", Op::Sub, Five, Five, Zero, None},
            {"-x + x is +0", Op::Add, extNeg(Five), Five, Zero, None},
            {"-x - -x is +0", Op::Sub, extNeg(Five), extNeg(Five), Zero, None},
            {"-0 + -0 is -0", Op::Add, MinusZero, MinusZero, MinusZero, None},
            {"-0 - 0 is -0", Op::Sub, MinusZero, Zero, MinusZero, None},
            {"-0 + 0 is +0", Op::Add, MinusZero, Zero, Zero, None},
            {"0 * -1 is -0", Op::Mul, Zero, MinusOne, MinusZero, None},
            {"-0 / 5 is -0", Op::Div, MinusZero, Five, MinusZero, None},
            {"1 - (1 - 2^-64) cancels to 2^-64", Op::Sub, One, BelowOne, ext(0x3FBF, 0x8000000000000000), None},
            {"near cancellation at a lower exponent", Op::Sub, ext(0x4000, 0x8000000000000000),
             ext(0x3FFF, 0xFFFFFFFFFFFFFFFF), ext(0x3FC0, 0x8000000000000000), None},
            {"cancellation into the subnormal range", Op::Sub, ext(0x0002, 0x8000000000000001),
             ext(0x0002, 0x8000000000000000), ext(0x0000, 0x0000000000000002), None},
    });
}

// Overflow comes with the inexact flag even for 2^16383 * 2, whose product is an exact power of
// two that the format cannot hold. An ulp of the largest value is 2^16320, so adding 2^16319 is a
// tie that leaves its odd significand and reaches 2^16384. An addend just below that is rounded
// away, and the sum stays finite with only the inexact flag.
TEST(ExtendedArithmetic, OverflowToInfinity) {
    checkBinaryCases({
            {"max + max", Op::Add, MaxFinite, MaxFinite, Inf, OE | PE},
            {"max * max", Op::Mul, MaxFinite, MaxFinite, Inf, OE | PE},
            {"-max * max", Op::Mul, extNeg(MaxFinite), MaxFinite, MinusInf, OE | PE},
            {"max / min subnormal", Op::Div, MaxFinite, MinSubnormal, Inf, DE | OE | PE},
            {"max + half an ulp rounds over", Op::Add, MaxFinite, ext(0x7FBE, 0x8000000000000000), Inf, OE | PE},
            {"max + below half an ulp stays", Op::Add, MaxFinite, ext(0x7FBD, 0xFFFFFFFFFFFFFFFF), MaxFinite, PE},
            {"2^16383 * 2 overflows exactly", Op::Mul, ext(0x7FFE, 0x8000000000000000), Two, Inf, OE | PE},
    });
}

// The denormal flag reports a subnormal operand, even when the result is exact. The underflow flag
// needs a result that is both tiny and inexact, so MinNormal / 2 raises nothing. Halves of the
// smallest unit tie to even: 3 units / 2 is 1.5 and gives 2, and 5 units / 2 is 2.5 and also gives
// 2.
TEST(ExtendedArithmetic, SubnormalsAndGradualUnderflow) {
    checkBinaryCases({
            {"exact subnormal result raises nothing", Op::Div, MinNormal, Two, ext(0x0000, 0x4000000000000000), None},
            {"exact 3/4 of min normal", Op::Mul, MinNormal, ext(0x3FFE, 0xC000000000000000),
             ext(0x0000, 0x6000000000000000), None},
            {"subnormal + subnormal reaches min normal", Op::Add, Subnormal, Subnormal, MinNormal, DE},
            {"subnormal + 1 is inexact", Op::Add, Subnormal, One, One, DE | PE},
            {"subnormal - subnormal", Op::Sub, Subnormal, Subnormal, Zero, DE},
            {"subnormal * 2", Op::Mul, Subnormal, Two, MinNormal, DE},
            {"subnormal / subnormal", Op::Div, Subnormal, Subnormal, One, DE},
            {"subnormal * subnormal underflows to 0", Op::Mul, Subnormal, Subnormal, Zero, DE | UE | PE},
            {"min subnormal / 2 ties to 0", Op::Div, MinSubnormal, Two, Zero, DE | UE | PE},
            {"-min subnormal / 2 ties to -0", Op::Div, extNeg(MinSubnormal), Two, MinusZero, DE | UE | PE},
            {"3 min subnormals / 2 ties to 2", Op::Div, ext(0x0000, 3), Two, ext(0x0000, 2), DE | UE | PE},
            {"5 min subnormals / 2 ties to 2", Op::Div, ext(0x0000, 5), Two, ext(0x0000, 2), DE | UE | PE},
            // (1 - 2^-64) * 2^-16382 rounds to 2^-16382 only through the narrower subnormal precision:
            // tiny after rounding, so underflow.
            {"tiny before and after rounding", Op::Mul, BelowOne, MinNormal, MinNormal, UE | PE},
            // (1 - 2^-64)(1 + 2^-63) = 1 + 2^-64 - 2^-127: above 2^-16382 from the start, never tiny.
            {"just above the smallest normal rounds down to it", Op::Mul, BelowOne, ext(0x0001, 0x8000000000000001),
             MinNormal, PE},
            // Tininess is judged after rounding to 64 bits with an unbounded exponent.
            // (1 - 2^-63)(1 + 2^-63) = 1 - 2^-126: below 2^-16382, but its rounding reaches it.
            {"tiny before, normal after rounding", Op::Mul, ext(0x3FFE, 0xFFFFFFFFFFFFFFFE),
             ext(0x0001, 0x8000000000000001), MinNormal, PE},
            // (31 * 8191) * 145295143558111 = 2^65 - 1, so the product is (1 - 2^-65) * 2^-16382:
            // a tie at 64 bits that goes up to the even 2^-16382, not tiny ...
            {"tie at 64 bits rounds up to normal", Op::Mul, ext(0x3FFE, 0xF7F8400000000000),
             ext(0x0001, 0x8425296B5BDF0000), MinNormal, PE},
            // ... and just below the tie it is tiny, and stays a subnormal.
            {"just below the tie stays subnormal", Op::Mul, ext(0x3FFE, 0xF7F8400000000000),
             ext(0x0001, 0x8425296B5BDEFFFF), ext(0x0000, 0x7FFFFFFFFFFFFFFF), UE | PE},
            {"underflow far below the subnormals", Op::Mul, ext(0x0100, 0x8000000000000000),
             ext(0x0100, 0x8000000000000000), Zero, UE | PE},
            {"subnormal quotient rounds", Op::Div, MinNormal, Three, ext(0x0000, 0x2AAAAAAAAAAAAAAB), UE | PE},
    });
}

// Zero-divide is raised for a finite nonzero dividend; infinity over zero is already infinite and
// raises nothing, and 0 / 0 is invalid instead. Zero-divide also suppresses the denormal flag of a
// subnormal dividend. Elsewhere a subnormal operand is reported even if the other operand, an
// infinity or a zero, settles the result.
TEST(ExtendedArithmetic, InfinitiesZeroDivisionAndInvalid) {
    checkBinaryCases({
            {"0 / 0", Op::Div, Zero, Zero, DefaultNaN, IE},
            {"inf - inf", Op::Sub, Inf, Inf, DefaultNaN, IE},
            {"inf + -inf", Op::Add, Inf, MinusInf, DefaultNaN, IE},
            {"inf + inf", Op::Add, Inf, Inf, Inf, None},
            {"0 * inf", Op::Mul, Zero, Inf, DefaultNaN, IE},
            {"inf * -0", Op::Mul, Inf, MinusZero, DefaultNaN, IE},
            {"inf / inf", Op::Div, Inf, MinusInf, DefaultNaN, IE},
            {"1 / 0", Op::Div, One, Zero, Inf, ZE},
            {"-1 / 0", Op::Div, MinusOne, Zero, MinusInf, ZE},
            {"1 / -0", Op::Div, One, MinusZero, MinusInf, ZE},
            {"subnormal / 0 raises only zero-divide", Op::Div, Subnormal, Zero, Inf, ZE},
            {"inf / 0", Op::Div, Inf, MinusZero, MinusInf, None},
            {"1 / inf", Op::Div, One, MinusInf, MinusZero, None},
            {"0 / subnormal", Op::Div, Zero, Subnormal, Zero, DE},
            {"inf / subnormal", Op::Div, Inf, Subnormal, Inf, DE},
            {"subnormal * inf", Op::Mul, Subnormal, MinusInf, MinusInf, DE},
            {"subnormal + inf", Op::Add, Subnormal, Inf, Inf, DE},
            {"1 - inf", Op::Sub, One, Inf, MinusInf, None},
            {"inf - 1", Op::Sub, Inf, One, Inf, None},
            {"subnormal * 0", Op::Mul, Subnormal, Zero, Zero, DE},
    });
}

// A quiet NaN wins over a signalling one whatever the payloads. Between two of a kind the larger
// payload wins, and between equal payloads the positive one. A signalling operand raises invalid
// even when it is not the one returned, while denormal and zero-divide give way to a NaN.
// Subtraction must pick its NaN before any sign flip of the second operand, or the returned sign
// would be wrong.
TEST(ExtendedArithmetic, NaNPropagation) {
    // What SignallingNaN5 becomes once quieted: the same sign and payload, with bit 62 set.
    const Extended quiet5 = ext(0x7FFF, 0xC000000000000005);
    checkBinaryCases({
            {"larger quiet payload wins", Op::Add, QuietNaN1, QuietNaN2, QuietNaN2, None},
            {"larger quiet payload wins, swapped", Op::Add, QuietNaN2, QuietNaN1, QuietNaN2, None},
            {"larger payload wins whatever its sign", Op::Mul, QuietNaN1, MinusQuietNaN2, MinusQuietNaN2, None},
            {"equal payloads: the positive one", Op::Add, MinusQuietNaN1, QuietNaN1, QuietNaN1, None},
            {"equal payloads: the positive one, swapped", Op::Div, QuietNaN1, MinusQuietNaN1, QuietNaN1, None},
            {"quiet beats signalling despite payload", Op::Add, SignallingNaN5, QuietNaN1, QuietNaN1, IE},
            {"quiet beats signalling, swapped", Op::Sub, QuietNaN1, SignallingNaN5, QuietNaN1, IE},
            {"two signalling: larger payload, quieted", Op::Mul, SignallingNaN3, SignallingNaN5, quiet5, IE},
            {"signalling and number", Op::Div, SignallingNaN5, One, quiet5, IE},
            {"subtraction keeps the NaN's sign", Op::Sub, One, MinusSignallingNaN5, extNeg(quiet5), IE},
            {"subtraction keeps a quiet NaN", Op::Sub, One, MinusQuietNaN1, MinusQuietNaN1, None},
            {"NaN hides the denormal operand", Op::Add, Subnormal, QuietNaN1, QuietNaN1, None},
            {"NaN over invalid", Op::Mul, Inf, QuietNaN1, QuietNaN1, None},
            {"NaN over zero-divide", Op::Div, QuietNaN1, Zero, QuietNaN1, None},
            {"NaN and infinity", Op::Sub, MinusInf, QuietNaN2, QuietNaN2, None},
    });
}

// The expected double is kept as bits, since as values two NaNs compare unequal and the two zeros
// compare equal.
struct NarrowingCase {
    const char* name;
    Extended x;
    std::uint64_t expected;
    std::uint8_t flags;
};

// A normal double keeps 53 of the 64 significand bits, so the low 11 are rounded off: 0x800 is one
// ulp and 0x400 is half. Below 2^-1022 (exponent field 0x3C01) further bits go. Tininess is judged
// at 53 bits: with field 0x3C00, a significand ending in C00 ties up to 2^-1022 and is not tiny,
// while one ending in BFF stays below and underflows, although the final rounding gives the same
// double.
TEST(ExtendedNarrowing, RoundingOverflowAndUnderflow) {
    const std::vector<NarrowingCase> cases = {
            {"1", One, 0x3FF0000000000000, None},
            {"-2", extNeg(Two), 0xC000000000000000, None},
            {"1 + half ulp ties to 1", ext(0x3FFF, 0x8000000000000400), 0x3FF0000000000000, PE},
            {"1 + 3 half ulps ties to 1 + 2 ulps", ext(0x3FFF, 0x8000000000000C00), 0x3FF0000000000002, PE},
            {"1 + just above half ulp", ext(0x3FFF, 0x8000000000000401), 0x3FF0000000000001, PE},
            {"carry into the exponent", ext(0x3FFF, 0xFFFFFFFFFFFFFC00), 0x4000000000000000, PE},
            {"largest double", ext(0x43FE, 0xFFFFFFFFFFFFF800), 0x7FEFFFFFFFFFFFFF, None},
            {"just below (2 - 2^-53) * 2^1023", ext(0x43FE, 0xFFFFFFFFFFFFFBFF), 0x7FEFFFFFFFFFFFFF, PE},
            {"(2 - 2^-53) * 2^1023 overflows", ext(0x43FE, 0xFFFFFFFFFFFFFC00), 0x7FF0000000000000, OE | PE},
            {"-2^1024 overflows", ext(0xC3FF, 0x8000000000000000), 0xFFF0000000000000, OE | PE},
            {"largest extended", MaxFinite, 0x7FF0000000000000, OE | PE},
            {"smallest normal double", ext(0x3C01, 0x8000000000000000), 0x0010000000000000, None},
            {"rounds up to the smallest normal, not tiny", ext(0x3C00, 0xFFFFFFFFFFFFFC00), 0x0010000000000000, PE},
            // Rounded to 53 bits it stays below 2^-1022, so it is tiny, yet at the subnormal
            // precision it rounds up to 2^-1022.
            {"tiny, rounds to the smallest normal", ext(0x3C00, 0xFFFFFFFFFFFFFBFF), 0x0010000000000000, UE | PE},
            {"largest subnormal double, inexact", ext(0x3C00, 0xFFFFFFFFFFFFF7FF), 0x000FFFFFFFFFFFFF, UE | PE},
            {"exact double subnormal", ext(0x3C00, 0x8000000000000000), 0x0008000000000000, None},
            {"inexact double subnormal", ext(0x3C00, 0x8000000000000001), 0x0008000000000000, UE | PE},
            {"smallest subnormal double", ext(0x3BCD, 0x8000000000000000), 0x0000000000000001, None},
            {"1.5 smallest subnormals ties to 2", ext(0x3BCD, 0xC000000000000000), 0x0000000000000002, UE | PE},
            {"2.5 smallest subnormals ties to 2", ext(0x3BCE, 0xA000000000000000), 0x0000000000000002, UE | PE},
            {"half the smallest subnormal ties to 0", ext(0x3BCC, 0x8000000000000000), 0x0000000000000000, UE | PE},
            {"above half the smallest subnormal", ext(0x3BCC, 0x8000000000000001), 0x0000000000000001, UE | PE},
            {"negative tiny keeps its sign", ext(0xBBCB, 0x8000000000000000), 0x8000000000000000, UE | PE},
            {"extended subnormal", Subnormal, 0x0000000000000000, UE | PE},
            {"+0", Zero, 0x0000000000000000, None},
            {"-0", MinusZero, 0x8000000000000000, None},
            {"-inf", MinusInf, 0xFFF0000000000000, None},
            {"quiet NaN keeps the top payload bits", ext(0x7FFF, 0xC000000000000800), 0x7FF8000000000001, None},
            {"signalling NaN is quieted", SignallingNaN5, 0x7FF8000000000000, IE},
            {"default NaN", DefaultNaN, 0xFFF8000000000000, None},
    };
    for (const NarrowingCase& c : cases) {
        FloatStatus status;
        const double result = extToDouble(c.x, status);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(result), c.expected) << c.name;
        EXPECT_EQ(static_cast<int>(status.flags), static_cast<int>(c.flags)) << c.name;
    }
}

// The operand is stored as bits, which lets a row state a signalling NaN or a signed zero exactly.
struct WideningCase {
    const char* name;
    std::uint64_t bits;
    Extended expected;
    std::uint8_t flags;
};

// The wider exponent range makes every subnormal double a normal extended value. The smallest,
// 2^-1074, gets field 0x3BCD, which is 16383 - 1074, with the integer bit set. The denormal flag
// reports the operand, and nothing is inexact. A NaN's payload moves up 11 places, so payload 1
// becomes 0x800.
TEST(ExtendedWidening, ExactForEveryKindOfDouble) {
    const std::vector<WideningCase> cases = {
            {"1", 0x3FF0000000000000, One, None},
            {"-0", 0x8000000000000000, MinusZero, None},
            {"-inf", 0xFFF0000000000000, MinusInf, None},
            {"largest double", 0x7FEFFFFFFFFFFFFF, ext(0x43FE, 0xFFFFFFFFFFFFF800), None},
            {"smallest normal", 0x0010000000000000, ext(0x3C01, 0x8000000000000000), None},
            {"largest subnormal becomes normal", 0x000FFFFFFFFFFFFF, ext(0x3C00, 0xFFFFFFFFFFFFF000), DE},
            {"smallest subnormal", 0x0000000000000001, ext(0x3BCD, 0x8000000000000000), DE},
            {"negative subnormal", 0x8000000000000003, ext(0xBBCE, 0xC000000000000000), DE},
            {"quiet NaN", 0x7FF8000000000001, ext(0x7FFF, 0xC000000000000800), None},
            {"signalling NaN is quieted", 0xFFF0000000000001, ext(0xFFFF, 0xC000000000000800), IE},
    };
    for (const WideningCase& c : cases) {
        FloatStatus status;
        const Extended result = extFromDouble(std::bit_cast<double>(c.bits), status);
        EXPECT_EQ(hex(result), hex(c.expected)) << c.name;
        EXPECT_EQ(static_cast<int>(status.flags), static_cast<int>(c.flags)) << c.name;
    }
}

TEST(ExtendedWidening, RoundTripsEveryFiniteDouble) {
    // The fixed seed gives the same operands on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        // Random bits rarely have a zero exponent field, about once in 2048 draws. Clearing it in
        // every fourth value gives subnormals a real share of the run.
        if (i % 4 == 0) {
            bits &= 0x800FFFFFFFFFFFFF;  // subnormals and zeros
        }
        // Infinities and NaNs are skipped: a signalling NaN comes back quieted, so it does not
        // round-trip bit for bit.
        if (((bits >> 52) & 0x7FF) == 0x7FF) {
            continue;
        }
        FloatStatus status;
        const double value = std::bit_cast<double>(bits);
        // Widening here does not use status, so the denormal flag it raises for a subnormal double
        // stays out. The flags checked below are those of the narrowing alone, which must be exact
        // for subnormals too.
        const double back = extToDouble(extFromDouble(value), status);
        ASSERT_EQ(hexDouble(back), hexDouble(value));
        ASSERT_EQ(status.flags, 0);
    }
}

struct RoundToIntCase {
    const char* name;
    Extended x;
    Extended expected;
    std::uint8_t flags;
};

// At 2^62 the last significand bit is worth 0.5, so ties are still possible there. From 2^63
// (exponent field 0x403E) on, every value is an integer and comes back unchanged with no flag.
// Rounding 2^63 - 0.5 carries through all 64 bits and raises the exponent. A result of zero keeps
// the operand's sign, so -0.5 gives -0.
TEST(ExtendedRoundToInt, NearestWithTiesToEven) {
    const std::vector<RoundToIntCase> cases = {
            {"0.5 ties to +0", ext(0x3FFE, 0x8000000000000000), Zero, PE},
            {"-0.5 ties to -0", ext(0xBFFE, 0x8000000000000000), MinusZero, PE},
            {"just above 0.5", ext(0x3FFE, 0x8000000000000001), One, PE},
            {"0.25", ext(0x3FFD, 0x8000000000000000), Zero, PE},
            {"-0.7", ext(0xBFFE, 0xB333333333333333), MinusOne, PE},
            {"1.5 ties to 2", ext(0x3FFF, 0xC000000000000000), Two, PE},
            {"2.5 ties to 2", ext(0x4000, 0xA000000000000000), Two, PE},
            {"-2.5 ties to -2", ext(0xC000, 0xA000000000000000), extNeg(Two), PE},
            {"3.5 ties to 4", ext(0x4000, 0xE000000000000000), ext(0x4001, 0x8000000000000000), PE},
            {"5 is kept", Five, Five, None},
            {"2^62 + 0.5 ties to 2^62", ext(0x403D, 0x8000000000000001), ext(0x403D, 0x8000000000000000), PE},
            {"2^62 + 1.5 ties to 2^62 + 2", ext(0x403D, 0x8000000000000003), ext(0x403D, 0x8000000000000004), PE},
            {"2^63 - 0.5 ties up to 2^63", ext(0x403D, 0xFFFFFFFFFFFFFFFF), ext(0x403E, 0x8000000000000000), PE},
            {"2^63 + 1 is integral", ext(0x403E, 0x8000000000000001), ext(0x403E, 0x8000000000000001), None},
            {"huge value is integral", ext(0x7000, 0x8123456789ABCDEF), ext(0x7000, 0x8123456789ABCDEF), None},
            {"subnormal", Subnormal, Zero, DE | PE},
            {"negative subnormal", extNeg(Subnormal), MinusZero, DE | PE},
            {"-0", MinusZero, MinusZero, None},
            {"-inf", MinusInf, MinusInf, None},
            {"quiet NaN", MinusQuietNaN1, MinusQuietNaN1, None},
            {"signalling NaN", SignallingNaN5, ext(0x7FFF, 0xC000000000000005), IE},
    };
    for (const RoundToIntCase& c : cases) {
        FloatStatus status;
        const Extended result = extRoundToInt(c.x, status);
        EXPECT_EQ(hex(result), hex(c.expected)) << c.name;
        EXPECT_EQ(static_cast<int>(status.flags), static_cast<int>(c.flags)) << c.name;
    }
}

// The significand has 64 bits, so every std::uint64_t fits without rounding and neither direction
// needs a status. The largest integer fills the whole significand at exponent field 0x403E, and
// 2^63 uses only its top bit.
TEST(ExtendedUint64, ConversionsAreExactBothWays) {
    EXPECT_EQ(extFromUint64(0), Zero);
    EXPECT_EQ(extFromUint64(1), One);
    EXPECT_EQ(extFromUint64(5), Five);
    EXPECT_EQ(hex(extFromUint64(~0ULL)), hex(ext(0x403E, 0xFFFFFFFFFFFFFFFF)));
    EXPECT_EQ(hex(extFromUint64(1ULL << 63)), hex(ext(0x403E, 0x8000000000000000)));
    EXPECT_EQ(extToUint64(Zero), 0U);
    EXPECT_EQ(extToUint64(ext(0x403E, 0xFFFFFFFFFFFFFFFF)), ~0ULL);
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        // Shifting by 0 to 63 places spreads the values over all bit lengths; unshifted draws
        // would nearly all be close to 64 bits long.
        const std::uint64_t value = random() >> (i % 64);
        ASSERT_EQ(extToUint64(extFromUint64(value)), value);
    }
}

TEST(ExtendedUint64, AfterRoundToInt) {
    FloatStatus status;
    // 12345.5 ties to 12346, then reads back as an integer.
    const Extended x = extDiv(extFromUint64(24691), Two, status);
    EXPECT_EQ(extToUint64(extRoundToInt(x, status)), 12346U);
    // A value above 2^63 has no fraction bits, so rounding must hand the largest integer back
    // unchanged.
    EXPECT_EQ(extToUint64(extRoundToInt(extFromUint64(~0ULL), status)), ~0ULL);
}

TEST(ExtendedStatus, FlagsAccumulateAcrossOperations) {
    FloatStatus status;
    (void)extDiv(One, Three, status);
    (void)extMul(MaxFinite, Two, status);
    (void)extAdd(One, One, status);
    // 1 / 3 raises inexact, and doubling the largest value raises overflow and inexact. The exact
    // 1 + 1 comes last to show that an operation without flags does not clear the earlier ones.
    EXPECT_EQ(static_cast<int>(status.flags), static_cast<int>(OE | PE));
    EXPECT_TRUE(status.raised(FlagOverflow));
    EXPECT_FALSE(status.raised(FlagInvalid));
}

// The software format for the digests of support/digest.h.
struct SoftwareOperations {
    // The operation is a template argument, so one body serves all four. Its noexcept is part of
    // the function type, and a function declared without it would not be accepted here.
    template <Extended (*Operation)(Extended, Extended, FloatStatus&) noexcept>
    static test::Flagged binary(Extended a, Extended b) {
        // A new status for each call, so the flags returned belong to that one operation.
        FloatStatus status;
        const Extended result = Operation(a, b, status);
        return {result, status.flags};
    }
    test::Flagged add(Extended a, Extended b) const { return binary<extAdd>(a, b); }
    test::Flagged sub(Extended a, Extended b) const { return binary<extSub>(a, b); }
    test::Flagged mul(Extended a, Extended b) const { return binary<extMul>(a, b); }
    test::Flagged div(Extended a, Extended b) const { return binary<extDiv>(a, b); }
    test::Flagged roundToInt(Extended x) const {
        FloatStatus status;
        const Extended result = extRoundToInt(x, status);
        return {result, status.flags};
    }
    test::FlaggedBits toDouble(Extended x) const {
        FloatStatus status;
        const double result = extToDouble(x, status);
        // The double leaves as bits, which keeps the sign of a zero and the payload of a NaN in
        // what is compared.
        return {std::bit_cast<std::uint64_t>(result), status.flags};
    }
    test::Flagged fromDouble(std::uint64_t bits) const {
        FloatStatus status;
        const Extended result = extFromDouble(std::bit_cast<double>(bits), status);
        return {result, status.flags};
    }
};

// The same operands must give the same bits and flags on every target (x86-64, AArch64,
// with or without a 128-bit integer type), and the x87 unit's: extended_x87_test checks
// on x86-64 that the recorded digest is what the processor's instructions give.
TEST(ExtendedPortability, SameBitsAndFlagsOnEveryTarget) {
    // One digest stands for all operands, so a mismatch shows that some bit or flag changed but
    // not which. The case tables above are the place to find the operation at fault.
    EXPECT_EQ(hexBits(test::arithmeticDigest(SoftwareOperations{})), test::ArithmeticDigest);
}

// The portable 128-bit helpers serve hosts without a 128-bit integer type; they are
// checked here on every host, against the native type where there is one and against
// the defining identities everywhere.
TEST(ExtendedUint128, PortableMultiplyAndDivide) {
    using namespace detail;
    // (2^64 - 1)^2 is 2^128 - 2^65 + 1, so the high half is 2^64 - 2 and the low half is 1. It is
    // the largest product the helper can meet.
    const Uint128 maxSquare = mul64To128Portable(~0ULL, ~0ULL);
    EXPECT_EQ(maxSquare.high, 0xFFFFFFFFFFFFFFFEULL);
    EXPECT_EQ(maxSquare.low, 1U);

    std::mt19937_64 random(99);
    // Values around the 32-bit and 64-bit boundaries, where carries between half-words arise.
    const std::uint64_t edges[] = {0,
                                   1,
                                   0xFFFFFFFF,
                                   0x100000000,
                                   0x8000000000000000,
                                   0x8000000000000001,
                                   0xFFFFFFFF00000000,
                                   0xFFFFFFFFFFFFFFFF,
                                   0x80000000FFFFFFFF};
    for (int i = 0; i < 300000; ++i) {
        // The first 81 rounds take every ordered pair of the nine edge values, with i % 9 choosing
        // a and i / 9 choosing b. Later rounds shift random values by a random count to vary their
        // length; the left draw is made before the right one, so the sequence is fixed by the
        // seed.
        const std::uint64_t a = i < 81 ? edges[i % 9] : random() >> (random() % 64);
        const std::uint64_t b = i < 81 ? edges[i / 9] : random() >> (random() % 64);
        const Uint128 product = mul64To128Portable(a, b);
        // Unsigned multiplication wraps modulo 2^64, so a * b is exactly the low half of the full
        // product.
        ASSERT_EQ(product.low, a * b);
        // The division needs a divisor with its top bit set. Its other condition, a high half
        // below the divisor, holds by itself: a is less than 2^64, so the high half of a * b is
        // less than b.
        if ((b & 0x8000000000000000ULL) != 0) {
            const QuotientRemainder back = div128By64Portable(product.high, product.low, b);
            ASSERT_EQ(back.quotient, a);
            ASSERT_EQ(back.remainder, 0U);
        }
#if defined(VELLARO_HAS_NATIVE_INT128)
        const Uint128 native = mul64To128Native(a, b);
        ASSERT_EQ(product.high, native.high);
        ASSERT_EQ(product.low, native.low);
#endif
        // Divisor normalized, dividend's high part below it.
        const std::uint64_t divisor = (i < 81 ? edges[i % 9] : random()) | 0x8000000000000000ULL;
        // A high half below the divisor keeps the quotient within 64 bits. Every third round takes
        // the largest one allowed, divisor - 1, for quotients near the top of the range.
        std::uint64_t high = i % 3 == 0 ? divisor - 1 : random() % divisor;
        const std::uint64_t low = i % 5 == 0 ? ~0ULL : random();
        // This overrides the choice above. With a zero high half the dividend is just low, and as
        // the divisor is at least 2^63 the quotient is 0 or 1.
        if (i % 7 == 0) {
            high = 0;
        }
        const QuotientRemainder division = div128By64Portable(high, low, divisor);
        // Together with the identity below, this makes the answer unique; a quotient one too small
        // with a remainder one divisor too large would satisfy the identity alone.
        ASSERT_LT(division.remainder, divisor);
        // quotient * divisor + remainder == high:low
        const Uint128 back = mul64To128Portable(division.quotient, divisor);
        // The sum may wrap past 2^64, which is intended: the lost carry is recovered in the check
        // of the high half.
        const std::uint64_t backLow = back.low + division.remainder;
        ASSERT_EQ(backLow, low);
        // A wrapped sum is smaller than either addend, so the comparison yields the carry. With
        // back.low at 2^64 - 1 and a remainder of 1, backLow is 0 and 1 is added to the high half.
        ASSERT_EQ(back.high + static_cast<std::uint64_t>(backLow < back.low), high);
#if defined(VELLARO_HAS_NATIVE_INT128)
        // The native helper gets the same normalized divisor and bounded high half, so both must
        // agree exactly.
        const QuotientRemainder nativeDivision = div128By64Native(high, low, divisor);
        ASSERT_EQ(division.quotient, nativeDivision.quotient);
        ASSERT_EQ(division.remainder, nativeDivision.remainder);
#endif
    }
    // The largest quotient, where both digit estimates need their corrections.
    const QuotientRemainder largest = div128By64Portable(0x8000000000000000ULL, 0, 0x8000000000000001ULL);
    // The dividend is 2^127 and the divisor 2^63 + 1. (2^64 - 2) * (2^63 + 1) is 2^127 - 2, which
    // leaves a remainder of 2.
    EXPECT_EQ(largest.quotient, 0xFFFFFFFFFFFFFFFEULL);
    EXPECT_EQ(largest.remainder, 2U);
}

}  // namespace
}  // namespace vellaro
