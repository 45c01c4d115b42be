// What the fuzz targets share: how a property that does not hold stops the run, and how
// the input's bytes become code units and doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef VELLARO_FUZZ_TARGET
#error "VELLARO_FUZZ_TARGET names the fuzz target (fuzz/CMakeLists.txt sets it)"
#endif

namespace vellaro::fuzz {

// The property that broke, after the target's name; the abort makes libFuzzer keep the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", VELLARO_FUZZ_TARGET, what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

// UTF-16 code units, two bytes each, low byte first; an odd last byte is left out.
inline std::u16string codeUnits(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    units.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return units;
}

// The double whose bit pattern is the eight bytes, low byte first.
inline double littleEndianDouble(const std::uint8_t* bytes) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A decimal separator with no other part in the number syntax: not a digit, a blank, a
// sign or an exponent mark, nor U+0000, where the reading stops.
inline bool usableSeparator(char16_t c) {
    return !(c >= u'0' && c <= u'9') && c != u' ' && c != u'+' && c != u'-' && c != u'E' && c != u'e' && c != u'\0';
}

}  // namespace vellaro::fuzz
