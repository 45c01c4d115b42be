// Small helpers shared by the conversion tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vellaro::test {

// ASCII text as UTF-16, one code unit per character.
inline std::u16string u16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// UTF-16 text for failure messages: ASCII as is, everything else as \uXXXX.
inline std::string printable(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned{c});
            out += escape;
        }
    }
    return out;
}

// The same text with every full stop replaced by the separator.
inline std::u16string withSeparator(std::u16string text, char16_t separator) {
    for (char16_t& c : text) {
        if (c == u'.') {
            c = separator;
        }
    }
    return text;
}
inline std::u16string withSeparator(std::string_view ascii, char16_t separator) {
    return withSeparator(u16(ascii), separator);
}

}  // namespace vellaro::test
