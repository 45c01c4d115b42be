// Reading and writing numbers, character for character as the log has always shown them.
#pragma once

#include "vellaro/config.h"

#include <string>
#include <string_view>

#include "vellaro/exceptions.h"
#include "vellaro/extended.h"

VELLARO_API_BEGIN
namespace vellaro {

// The locale conventions that reading and writing use. The program builds one at
// start-up and passes it by reference; nothing here keeps a global copy.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
};

// The scanner. Reads S up to its end or its first U+0000, whichever comes first.
// Returns false for a text that breaks the syntax or overflows the extended range;
// Value is then left unspecified.
bool TextToFloat(std::u16string_view S, Extended& Value, const TFormatSettings& settings) noexcept;

// TextToFloat, raising EConvertError with "'S' is not a valid floating point value"
// (S complete, blanks included) on failure.
Extended StrToFloat(std::u16string_view S, const TFormatSettings& settings);

// The general format with 15 significant digits: digits, the separator, "-" and "E", or
// "INF" / "-INF" / "NAN". A double gives 1 to 22 characters ("-1.23456789012345E-308");
// an extended value up to 23, with a four-digit exponent ("-3.64519953188247E-4951").
std::u16string FloatToStr(Extended value, const TFormatSettings& settings);
std::u16string FloatToStr(double value, const TFormatSettings& settings);

}  // namespace vellaro
VELLARO_API_END
