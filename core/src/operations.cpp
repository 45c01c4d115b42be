/*
 * Computes a calculator operation on two doubles and writes it out as one line of text. Operands
 * are widened to the extended format, the arithmetic runs there, and the result is narrowed to a
 * double at the end. The log line calls the same computation, so the result it prints is the one
 * compute returns.
 */
#include "vellaro/operations.h"

#include "vellaro/extended.h"

namespace vellaro {

namespace {

// 100 as an extended value, the divisor of a percentage.
constexpr Extended Hundred = extFromUint64(100);

Extended computeExtended(Operation operation, Extended a, Extended b, FloatStatus& status) noexcept {
    switch (operation) {
        case Operation::Plus:
            return extAdd(a, b, status);
        case Operation::Minus:
            return extSub(a, b, status);
        case Operation::Umnog:
            return extMul(a, b, status);
        case Operation::Delen:
            return extDiv(a, b, status);
        case Operation::Procent:
            // No narrowing between the two steps: 1E300 % of 1E10 is 1E308, not INF.
            return extDiv(extMul(a, b, status), Hundred, status);
    }
    // Reached only when operation holds a value outside the five enumerators, such as one cast
    // from an integer.
    return ExtendedDefaultNaN;
}

}  // namespace

std::u16string_view operatorText(Operation operation) noexcept {
    switch (operation) {
        case Operation::Plus:
            return u"+";
        case Operation::Minus:
            return u"-";
        case Operation::Umnog:
            return u"*";
        case Operation::Delen:
            return u"/";
        case Operation::Procent:
            return u"\u043E\u0442%";
    }
    return u"";
}

double compute(Operation operation, double a, double b) noexcept {
    // The flags are not looked at: every exception is masked.
    FloatStatus status;
    return extToDouble(computeExtended(operation, extFromDouble(a, status), extFromDouble(b, status), status), status);
}

std::u16string logLine(Operation operation, double a, double b, const TFormatSettings& settings) {
    const double c = compute(operation, a, b);
    const std::u16string textA = FloatToStr(a, settings);
    const std::u16string textB = FloatToStr(b, settings);
    const std::u16string textC = FloatToStr(c, settings);
    const std::u16string_view op = operatorText(operation);
    std::u16string line;
    // The single extra character is the equals sign.
    line.reserve(textA.size() + op.size() + textB.size() + 1 + textC.size());
    line.append(textA).append(op).append(textB).append(u"=").append(textC);
    return line;
}

// A text StrToFloat refuses leaves here as its exception. A value that the extended format holds
// but a double cannot, such as 1E400, narrows to an infinity.
double readOperand(std::u16string_view text, const TFormatSettings& settings) {
    FloatStatus status;
    return extToDouble(StrToFloat(text, settings), status);
}

}  // namespace vellaro
