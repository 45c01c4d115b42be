#include "vellaro/exceptions.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vellaro {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

void appendUtf8(char32_t code, std::string& out) {
    auto unit = [&out](char32_t bits) { out += static_cast<char>(static_cast<unsigned char>(bits)); };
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
}

// A field may hold any code units, unpaired surrogates included; those become U+FFFD.
std::string toUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00), out);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            appendUtf8(ReplacementCharacter, out);
        } else {
            appendUtf8(c, out);
        }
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
