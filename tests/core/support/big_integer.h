// A small unsigned big integer for reference values: exact, slow, no floating point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellaro::test {

class BigInteger {
public:
    BigInteger() = default;
    BigInteger(std::uint64_t value);  // NOLINT: implicit on purpose, BigInteger x = 10;

    static BigInteger powerOf(std::uint32_t base, unsigned exponent);
    // Digits '0' to '9' only, most significant first; "" is 0.
    static BigInteger fromDecimal(const std::string& digits);

    bool isZero() const noexcept { return limbs_.empty(); }
    // The position of the highest set bit plus one; 0 for zero.
    unsigned bitLength() const noexcept;
    bool bit(unsigned position) const noexcept;
    // The low 64 bits.
    std::uint64_t low64() const noexcept;
    std::string toDecimal() const;

    BigInteger& operator+=(const BigInteger& other);
    // Precondition: other <= *this.
    BigInteger& operator-=(const BigInteger& other);
    BigInteger& operator*=(const BigInteger& other);
    BigInteger& operator<<=(unsigned bits);
    BigInteger& operator>>=(unsigned bits);

    // Quotient and remainder; the divisor is not zero.
    static void divide(const BigInteger& dividend, const BigInteger& divisor, BigInteger& quotient,
                       BigInteger& remainder);

    friend int compare(const BigInteger& a, const BigInteger& b) noexcept;
    friend bool operator==(const BigInteger& a, const BigInteger& b) noexcept { return a.limbs_ == b.limbs_; }
    friend bool operator<(const BigInteger& a, const BigInteger& b) noexcept { return compare(a, b) < 0; }
    friend bool operator<=(const BigInteger& a, const BigInteger& b) noexcept { return compare(a, b) <= 0; }

    friend BigInteger operator+(BigInteger a, const BigInteger& b) { return a += b; }
    friend BigInteger operator-(BigInteger a, const BigInteger& b) { return a -= b; }
    friend BigInteger operator*(BigInteger a, const BigInteger& b) { return a *= b; }
    friend BigInteger operator<<(BigInteger a, unsigned bits) { return a <<= bits; }
    friend BigInteger operator>>(BigInteger a, unsigned bits) { return a >>= bits; }

private:
    // Divides in place by a small divisor; returns the remainder.
    std::uint32_t divideSmall(std::uint32_t divisor);
    void trim() noexcept;

    std::vector<std::uint32_t> limbs_;  // least significant first, no leading zero limbs
};

}  // namespace vellaro::test
