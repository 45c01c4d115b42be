/*
 * Widens two operand texts, has the core read them and format the operation, then narrows the line
 * again; a conversion error becomes the returned text instead of an exception.
 */
#include "calculator.h"

#include <string_view>

#include "vellaro/operations.h"

namespace {

std::u16string widen(std::string_view text) {
    return {text.begin(), text.end()};  // ASCII
}

std::string narrow(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        // One '?' per code unit, so a surrogate pair would give two.
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

}  // namespace

std::string calculatorLogLine(const std::string& a, char op, const std::string& b) {
    const vellaro::Operation operation = op == '+'   ? vellaro::Operation::Plus
                                         : op == '-' ? vellaro::Operation::Minus
                                         : op == '*' ? vellaro::Operation::Umnog
                                                     : vellaro::Operation::Delen;
    const vellaro::TFormatSettings settings;
    try {
        // The operands are read in no fixed order, so with two bad ones either message may come
        // back.
        return narrow(vellaro::logLine(operation, vellaro::readOperand(widen(a), settings),
                                       vellaro::readOperand(widen(b), settings), settings));
    } catch (const vellaro::EConvertError& error) {
        return error.what();
    }
}
