// Digests of many results, so that one comparison covers a few hundred thousand cases on
// every target. The operations come from the caller: the software format, where the tests
// must give the recorded digests on every processor, or the x87 unit, where the tests check
// that the recorded digests are the processor's own.
#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <string_view>

#include "vellaro/extended.h"

namespace vellaro::test {

// Recorded on x86-64 from the x87 unit: extended_x87_test and oracle_x87_test compute them
// there with the processor's instructions.
inline constexpr const char* ArithmeticDigest = "73DB72CBD79C1CA3";
inline constexpr const char* WritingDigest = "6FCD8BB6EC298CAD";

// A result with the exception flags it raised.
struct Flagged {
    Extended value;
    int flags;
};
struct FlaggedBits {
    std::uint64_t bits;  // of a double
    int flags;
};

// FNV-1a over the bytes of what is folded in.
class Digest {
public:
    void fold(std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            state_ = (state_ ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001B3ULL;
        }
    }
    void fold(Flagged result) {
        fold(result.value.significand);
        fold(static_cast<std::uint64_t>(result.value.signExponent) << 8 | static_cast<std::uint64_t>(result.flags));
    }
    void fold(FlaggedBits result) { fold(result.bits ^ static_cast<std::uint64_t>(result.flags)); }
    void fold(std::u16string_view text) {
        fold(text.size());
        for (const char16_t c : text) {
            fold(c);
        }
    }

    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0xCBF29CE484222325ULL;
};

// Extended operands from raw generator bits (the same sequence on every target), weighted
// toward the edges of both formats.
class EdgeOperands {
public:
    explicit EdgeOperands(std::uint64_t seed) : random_(seed) {}

    std::uint64_t bits() { return random_(); }

    Extended next() {
        const std::uint64_t choice = random_();
        const bool sign = (choice & 1) != 0;
        std::uint64_t sig = random_();
        switch ((choice >> 1) % 8) {
            case 0:
                sig &= ~0ULL << ((choice >> 8) % 64);
                break;
            case 1:
                sig = (sig & (~0ULL << 12)) | 0x400;
                break;
            default:
                break;
        }
        std::uint32_t exponent = 0;
        switch ((choice >> 4) % 8) {
            case 0:
                exponent = static_cast<std::uint32_t>((choice >> 16) % 0x8000);
                break;
            case 1:
                exponent = static_cast<std::uint32_t>((choice >> 16) % 70);
                break;
            case 2:
                exponent = 0x7FFF - static_cast<std::uint32_t>((choice >> 16) % 70);
                break;
            case 3:
                exponent = 0x3C01 - static_cast<std::uint32_t>((choice >> 16) % 70);
                break;
            default:
                exponent = 0x3FFF - 40 + static_cast<std::uint32_t>((choice >> 16) % 80);
                break;
        }
        if (exponent == 0x7FFF) {
            sig |= ExtendedIntegerBit;  // an infinity or a NaN
        } else if (exponent == 0) {
            sig &= ~ExtendedIntegerBit;
        } else {
            sig |= ExtendedIntegerBit;
        }
        return makeExtended(sign, static_cast<std::uint16_t>(exponent), sig);
    }

private:
    std::mt19937_64 random_;
};

// The bits and flags of add, sub, mul, div, round to integer, narrowing and widening.
// Operations has add(a, b), sub, mul and div, roundToInt(x) giving Flagged,
// toDouble(x) giving FlaggedBits and fromDouble(bits) giving Flagged.
template <typename Operations>
std::uint64_t arithmeticDigest(const Operations& operations, int count = 200000) {
    EdgeOperands operands(20240612);
    Digest digest;
    for (int i = 0; i < count; ++i) {
        const Extended a = operands.next();
        const Extended b = operands.next();
        digest.fold(operations.add(a, b));
        digest.fold(operations.sub(a, b));
        digest.fold(operations.mul(a, b));
        digest.fold(operations.div(a, b));
        digest.fold(operations.roundToInt(a));
        digest.fold(operations.toDouble(a));
        digest.fold(operations.fromDouble(operands.bits()));
    }
    return digest.value();
}

// The texts of doubles of every exponent, and of subnormals; write(double) gives the text.
template <typename Write>
std::uint64_t writingDigest(Write write, int count = 150000) {
    std::mt19937_64 random(20240613);
    Digest digest;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t bits = random();
        digest.fold(write(std::bit_cast<double>(bits)));
        digest.fold(write(std::bit_cast<double>(bits >> (12 + random() % 52))));
    }
    return digest.value();
}

}  // namespace vellaro::test
