// The interface of libcalculator.so, a consumer's library built on the core.
#pragma once

#include <string>

// The log line of a op b, or the error's message when an operand is not a number.
__attribute__((visibility("default"))) std::string calculatorLogLine(const std::string& a, char op,
                                                                     const std::string& b);
