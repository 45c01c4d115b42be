// Bit patterns as text, for failure messages that show exactly which bits differ.
#pragma once

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "vellaro/extended.h"

namespace vellaro::test {

inline std::string hex(Extended x) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04X:%016" PRIX64, x.signExponent, x.significand);
    return buffer;
}

inline std::string hexBits(std::uint64_t bits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%016" PRIX64, bits);
    return buffer;
}

inline std::string hexDouble(double d) {
    return hexBits(std::bit_cast<std::uint64_t>(d));
}

}  // namespace vellaro::test

namespace vellaro {
// So that GoogleTest prints extended values as their bits.
inline void PrintTo(const Extended& x, std::ostream* os) {
    *os << test::hex(x);
}
}  // namespace vellaro
