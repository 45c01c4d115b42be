// What the steps of a reading take from a text before any arithmetic, one code unit at
// a time: the reference readings of the tests do their own arithmetic on it.
#pragma once

#include <string>
#include <string_view>

namespace vellaro::test {

struct ReadingSyntax {
    bool wellFormed = false;  // false: refused, whatever the digits would give
    bool negative = false;
    std::u16string digits;         // every mantissa digit, those after the separator too
    long long fractionDigits = 0;  // how many of them follow the separator
    long long exponent = 0;        // signed, its digits cut off once the value reaches 500
};

// Blanks, sign, digits, separator, digits, the exponent, blanks, and the end: the text
// up to its end or its first U+0000.
ReadingSyntax readingSyntax(std::u16string_view text, char16_t separator);

}  // namespace vellaro::test
