// The five operations and the log line each of them appends.
#pragma once

#include "vellaro/config.h"

#include <string>
#include <string_view>

#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"

VELLARO_API_BEGIN
namespace vellaro {

enum class Operation { Plus, Minus, Umnog, Delen, Procent };

// The text between the two operands in the log line: "+", "-", "*", "/" or "от%".
std::u16string_view operatorText(Operation operation) noexcept;

// The result c: extended intermediates, rounded to double once at the end.
// Never fails: infinities and NaNs are results like any other.
double compute(Operation operation, double a, double b) noexcept;

// text(a), the operator text, text(b), "=", text(c), with nothing between them.
std::u16string logLine(Operation operation, double a, double b, const TFormatSettings& settings);

// One operand field: StrToFloat, then narrowed to double at once.
// Throws EConvertError naming the whole text.
double readOperand(std::u16string_view text, const TFormatSettings& settings);

}  // namespace vellaro
VELLARO_API_END
