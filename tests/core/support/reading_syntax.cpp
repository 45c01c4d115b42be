/*
 * Takes a text apart in one pass from left to right, each step consuming just what it matches. The
 * text is well formed if the steps together reach its end.
 */
#include "support/reading_syntax.h"

#include <algorithm>

namespace vellaro::test {

ReadingSyntax readingSyntax(std::u16string_view text, char16_t separator) {
    const std::size_t end = std::min(text.find(u'\0'), text.size());
    std::size_t i = 0;
    const auto peek = [&]() -> long { return i < end ? long{text[i]} : -1; };
    const auto atDigit = [&] { return peek() >= '0' && peek() <= '9'; };
    ReadingSyntax syntax;

    while (peek() == ' ') {
        ++i;
    }
    if (peek() == '+' || peek() == '-') {
        syntax.negative = peek() == '-';
        ++i;
    }
    const std::size_t mantissa = i;
    while (atDigit()) {
        syntax.digits += text[i++];
    }
    if (peek() == long{separator}) {
        ++i;
        for (; atDigit(); ++syntax.fractionDigits) {
            syntax.digits += text[i++];
        }
    }
    if (i == mantissa) {
        return syntax;
    }
    if (peek() == 'E' || peek() == 'e') {
        ++i;
        bool exponentNegative = false;
        if (peek() == '+' || peek() == '-') {
            exponentNegative = peek() == '-';
            ++i;
        }
        // The limit is tested before each digit, so the value can reach 4999. Of "12345" the last
        // digit is left unread, which keeps i short of the end and the text is refused.
        while (atDigit() && syntax.exponent < 500) {
            syntax.exponent = syntax.exponent * 10 + (peek() - '0');
            ++i;
        }
        syntax.exponent = exponentNegative ? -syntax.exponent : syntax.exponent;
    }
    while (peek() == ' ') {
        ++i;
    }
    syntax.wellFormed = i == end;
    return syntax;
}

}  // namespace vellaro::test
