/*
 * Computes with unsigned integers of any size, so that expected values can be found without
 * rounding. A number is a vector of 32-bit limbs, lowest first; zero is the empty vector and the
 * top limb is never zero. Comparison and bit length rely on this form, so operations that may
 * leave zeros on top finish with trim. Carries and products go through 64-bit intermediates.
 * Powers and decimal texts are built from the operators, and printing peels off nine digits at a
 * time.
 */
#include "support/big_integer.h"

#include <algorithm>
#include <stdexcept>

namespace vellaro::test {

namespace {
constexpr unsigned LimbBits = 32;
}

// Zero adds no limb, which is its only valid form; 2^32 + 5 becomes the limbs 5 and 1.
BigInteger::BigInteger(std::uint64_t value) {
    while (value != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(value));
        value >>= LimbBits;
    }
}

// Square and multiply: for exponent 5, binary 101, the result takes the base and then its fourth
// power. Exponent 0 gives 1.
BigInteger BigInteger::powerOf(std::uint32_t base, unsigned exponent) {
    BigInteger result = 1;
    BigInteger square = base;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result *= square;
        }
        // After the last bit the square is no longer needed, and it would be the most expensive
        // one.
        if (exponent > 1) {
            square *= square;
        }
    }
    return result;
}

// An empty string gives zero; a sign or a blank throws.
BigInteger BigInteger::fromDecimal(const std::string& digits) {
    BigInteger result;
    const BigInteger ten = 10;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            throw std::invalid_argument("not a decimal digit");
        }
        result *= ten;
        result += BigInteger(static_cast<std::uint64_t>(c - '0'));
    }
    return result;
}

unsigned BigInteger::bitLength() const noexcept {
    if (limbs_.empty()) {
        return 0;
    }
    unsigned top = 0;
    for (std::uint32_t v = limbs_.back(); v != 0; v >>= 1) {
        ++top;
    }
    return static_cast<unsigned>(limbs_.size() - 1) * LimbBits + top;
}

// Positions above the top limb read as 0, so callers need no range check.
bool BigInteger::bit(unsigned position) const noexcept {
    const std::size_t limb = position / LimbBits;
    return limb < limbs_.size() && ((limbs_[limb] >> (position % LimbBits)) & 1) != 0;
}

std::uint64_t BigInteger::low64() const noexcept {
    std::uint64_t value = 0;
    if (!limbs_.empty()) {
        value = limbs_[0];
    }
    if (limbs_.size() > 1) {
        value |= std::uint64_t{limbs_[1]} << LimbBits;
    }
    return value;
}

std::string BigInteger::toDecimal() const {
    if (isZero()) {
        return "0";
    }
    BigInteger rest = *this;
    std::string reversed;
    while (!rest.isZero()) {
        std::uint32_t chunk = rest.divideSmall(1'000'000'000);
        // All nine digits of a chunk are written, zeros included, since inner zeros count:
        // 1000000005 gives the chunks 5 and 1. Only the zeros left at the top are removed
        // afterwards.
        for (int i = 0; i < 9; ++i) {
            reversed += static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (reversed.size() > 1 && reversed.back() == '0') {
        reversed.pop_back();
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

BigInteger& BigInteger::operator+=(const BigInteger& other) {
    // One limb more than the longer operand takes the final carry; trim removes it when unused.
    limbs_.resize(std::max(limbs_.size(), other.limbs_.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        carry += limbs_[i];
        if (i < other.limbs_.size()) {
            carry += other.limbs_[i];
        }
        limbs_[i] = static_cast<std::uint32_t>(carry);
        carry >>= LimbBits;
    }
    trim();
    return *this;
}

BigInteger& BigInteger::operator-=(const BigInteger& other) {
    // Checked before any limb changes, so the number is intact when this throws.
    if (compare(*this, other) < 0) {
        throw std::invalid_argument("negative difference");
    }
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::int64_t v = std::int64_t{limbs_[i]} - borrow;
        if (i < other.limbs_.size()) {
            v -= other.limbs_[i];
        }
        // A negative limb borrows 2^32 from the next: in 2^32 - 1 the low limb becomes 4294967295
        // and the high one 0, which trim drops.
        borrow = v < 0 ? 1 : 0;
        limbs_[i] = static_cast<std::uint32_t>(v + (borrow << LimbBits));
    }
    trim();
    return *this;
}

BigInteger& BigInteger::operator*=(const BigInteger& other) {
    if (isZero() || other.isZero()) {
        limbs_.clear();
        return *this;
    }
    // A separate buffer is needed because other may be this same number, as in the squaring in
    // powerOf.
    std::vector<std::uint32_t> product(limbs_.size() + other.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
            // Can't overflow: (2^32 - 1)^2 plus two values of at most 2^32 - 1 is exactly 2^64 -
            // 1.
            carry += std::uint64_t{limbs_[i]} * other.limbs_[j] + product[i + j];
            product[i + j] = static_cast<std::uint32_t>(carry);
            carry >>= LimbBits;
        }
        product[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    limbs_ = std::move(product);
    trim();
    return *this;
}

BigInteger& BigInteger::operator<<=(unsigned bits) {
    // Zero has to stay empty; inserted limbs would break its form.
    if (isZero()) {
        return *this;
    }
    const unsigned whole = bits / LimbBits;
    const unsigned part = bits % LimbBits;
    limbs_.insert(limbs_.begin(), whole, 0);
    // With part 0, the carry shift below would be by 32, which is undefined for a 32-bit limb.
    if (part != 0) {
        std::uint32_t carry = 0;
        for (std::size_t i = whole; i < limbs_.size(); ++i) {
            const std::uint32_t v = limbs_[i];
            limbs_[i] = (v << part) | carry;
            carry = v >> (LimbBits - part);
        }
        if (carry != 0) {
            limbs_.push_back(carry);
        }
    }
    return *this;
}

BigInteger& BigInteger::operator>>=(unsigned bits) {
    const std::size_t whole = bits / LimbBits;
    const unsigned part = bits % LimbBits;
    if (whole >= limbs_.size()) {
        limbs_.clear();
        return *this;
    }
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    if (part != 0) {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            // Going upwards, the next limb is still unshifted when its low bits are taken.
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << (LimbBits - part) : 0;
            limbs_[i] = (limbs_[i] >> part) | high;
        }
    }
    trim();
    return *this;
}

// quotient and remainder must be other objects than the two inputs, because they are assigned
// before the inputs are last read.
void BigInteger::divide(const BigInteger& dividend, const BigInteger& divisor, BigInteger& quotient,
                        BigInteger& remainder) {
    if (divisor.isZero()) {
        throw std::invalid_argument("division by zero");
    }
    quotient = BigInteger();
    remainder = dividend;
    if (compare(dividend, divisor) < 0) {
        return;
    }
    // Binary long division: one quotient bit per step, from the top.
    unsigned shift = dividend.bitLength() - divisor.bitLength();
    // For 13 / 3 the shift is 4 - 2 = 2: 12 is subtracted, leaving 1, then 6 and 3 don't fit, so
    // the quotient bits are 100, which is 4, remainder 1. The remainder stays below twice the
    // shifted divisor, so one subtraction per step is enough.
    BigInteger shifted = divisor << shift;
    for (;;) {
        quotient <<= 1;
        if (compare(shifted, remainder) <= 0) {
            remainder -= shifted;
            quotient += BigInteger(1);
        }
        if (shift == 0) {
            break;
        }
        shifted >>= 1;
        --shift;
    }
}

int compare(const BigInteger& a, const BigInteger& b) noexcept {
    // More limbs means a larger number only because the top limb is never zero.
    if (a.limbs_.size() != b.limbs_.size()) {
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) {
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
    }
    return 0;
}

// Divides in place and returns the remainder; the divisor must not be zero. rest stays below the
// divisor, so each partial quotient fits into one limb.
std::uint32_t BigInteger::divideSmall(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        rest = (rest << LimbBits) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(rest / divisor);
        rest %= divisor;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
}

void BigInteger::trim() noexcept {
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
}

}  // namespace vellaro::test
