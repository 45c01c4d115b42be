// Prints the log line of one operation, as the calculator's window would append it:
//   log_line <a> <+|-|*|/|%> <b>     e.g. log_line 0.1 + 0.2   prints 0.1+0.2=0.3
// The three consumers of the installed core build this one file.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "vellaro/exceptions.h"
#include "vellaro/operations.h"

namespace {

std::u16string widen(std::string_view text) {
    return {text.begin(), text.end()};  // the arguments are ASCII
}

// UTF-16 to UTF-8; "от%", the percentage's operator, is the only text beyond ASCII.
std::string narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4 || std::string_view(argv[2]).size() != 1) {
        std::fputs("usage: log_line <a> <+|-|*|/|%> <b>\n", stderr);
        return 2;
    }
    using enum vellaro::Operation;
    constexpr struct {
        char symbol;
        vellaro::Operation operation;
    } Operations[] = {{'+', Plus}, {'-', Minus}, {'*', Umnog}, {'/', Delen}, {'%', Procent}};
    const auto* chosen = std::find_if(std::begin(Operations), std::end(Operations),
                                      [&](const auto& entry) { return entry.symbol == argv[2][0]; });
    if (chosen == std::end(Operations)) {
        std::fputs("log_line: the operator is one of + - * / %\n", stderr);
        return 2;
    }
    const vellaro::Operation operation = chosen->operation;
    const vellaro::TFormatSettings settings;  // the full stop as decimal separator
    try {
        const double a = vellaro::readOperand(widen(argv[1]), settings);
        const double b = vellaro::readOperand(widen(argv[3]), settings);
        std::puts(narrow(vellaro::logLine(operation, a, b, settings)).c_str());
    } catch (const vellaro::EConvertError& error) {
        std::fprintf(stderr, "log_line: %s\n", error.what());
        return 1;
    }
    return 0;
}
