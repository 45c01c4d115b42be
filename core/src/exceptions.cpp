#include "vellaro/exceptions.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vellaro {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(char16_t c) noexcept {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) noexcept {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Writes code at out and returns the end of what it wrote: 1 to 4 bytes.
char* putUtf8(char32_t code, char* out) {
    auto unit = [&out](char32_t bits) { *out++ = static_cast<char>(static_cast<unsigned char>(bits)); };
    if (code < 0x80) {
        unit(code);
    } else if (code < 0x800) {
        unit(0xC0 | (code >> 6));
        unit(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        unit(0xE0 | (code >> 12));
        unit(0x80 | ((code >> 6) & 0x3F));
        unit(0x80 | (code & 0x3F));
    } else {
        unit(0xF0 | (code >> 18));
        unit(0x80 | ((code >> 12) & 0x3F));
        unit(0x80 | ((code >> 6) & 0x3F));
        unit(0x80 | (code & 0x3F));
    }
    return out;
}

// The code point at text[i] and how many units it takes; an unpaired surrogate, which
// a field may hold, is U+FFFD.
std::pair<char32_t, std::size_t> codePointAt(const std::u16string& text, std::size_t i) {
    const char16_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
        return {0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00), 2};
    }
    return {isHighSurrogate(c) || isLowSurrogate(c) ? ReplacementCharacter : char32_t{c}, 1};
}

std::size_t utf8Length(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Measured first, then written in place: a message quoting 10^7 characters took 50 ms
// appended byte by byte.
std::string toUtf8(const std::u16string& text) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [code, units] = codePointAt(text, i);
        length += utf8Length(code);
        i += units;
    }
    std::string out(length, '\0');
    char* end = out.data();
    for (std::size_t i = 0; i < text.size();) {
        const auto [code, units] = codePointAt(text, i);
        end = putUtf8(code, end);
        i += units;
    }
    return out;
}

}  // namespace

Exception::Exception(std::u16string message) : message_(std::move(message)), utf8_(toUtf8(message_)) {}

Exception::Exception(std::u16string message, std::size_t quoteOffset, std::size_t quoteLength)
    : message_(std::move(message)),
      quoteOffset_(std::min(quoteOffset, message_.size())),
      quoteLength_(std::min(quoteLength, message_.size() - quoteOffset_)),
      utf8_(toUtf8(message_)) {}

}  // namespace vellaro
