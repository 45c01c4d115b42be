// Reading arbitrary operand texts.
//
// Input: UTF-16 code units, two bytes each, low byte first. The first code unit is the
// decimal separator, the rest is the field text. Whatever the text, reading must not
// crash or trip a sanitizer, StrToFloat must agree with TextToFloat, its message must
// quote the whole text, and a value that was read must narrow and print.
//
// Three properties of the syntax hold whatever the scanner's code:
// - a text that starts with a digit reads, after a "-", as the negation of itself;
// - putting another separator for the separator, in the text and in the settings alike,
//   reads the same, as long as neither has a part in the syntax or the text;
// - blanks around a readable text change nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"
#include "vellaro/extended.h"
#include "vellaro/operations.h"

namespace {

using namespace vellaro;
using namespace vellaro::fuzz;

// A finite value in the memory form the processor uses: integer bit set exactly when
// the biased exponent is not zero.
bool isCanonicalFinite(Extended x) {
    if (x.biasedExponent() == ExtendedExponentMask) return false;
    const bool integerBit = (x.significand & ExtendedIntegerBit) != 0;
    return integerBit == (x.biasedExponent() != 0);
}

bool isLogText(std::u16string_view text, char16_t separator) {
    if (text.empty() || text.size() > 22) return false;
    if (text == u"INF" || text == u"-INF" || text == u"NAN") return true;
    for (char16_t c : text) {
        const bool allowed = (c >= u'0' && c <= u'9') || c == separator || c == u'-' || c == u'E';
        if (!allowed) return false;
    }
    return true;
}

// The same outcome: both refused, or both read with the same bits.
bool sameReading(bool okA, Extended a, bool okB, Extended b) {
    return okA == okB && (!okA || a == b);
}

void checkNegation(std::u16string_view text, const TFormatSettings& settings, bool ok, Extended value) {
    if (text.empty() || text[0] < u'0' || text[0] > u'9') return;
    Extended negated;
    const bool negatedOk = TextToFloat(u"-" + std::u16string(text), negated, settings);
    require(sameReading(negatedOk, negated, ok, extNeg(value)), "'-' + text is not the negation of text");
}

void checkOtherSeparator(std::u16string_view text, const TFormatSettings& settings, bool ok, Extended value) {
    const char16_t separator = settings.DecimalSeparator;
    if (!usableSeparator(separator)) return;
    // Two stand-ins, chosen by the text so that the fuzzer reaches every one.
    static constexpr char16_t Others[] = {u'.', u',', u'\u066B', u'x', u';', char16_t{0xD800}, char16_t{0xFFFF}};
    constexpr std::size_t Count = sizeof Others / sizeof Others[0];
    for (std::size_t k = 0, tried = 0; k < Count && tried < 2; ++k) {
        const char16_t other = Others[(text.size() + k) % Count];
        if (other == separator || text.find(other) != std::u16string_view::npos) continue;
        ++tried;
        std::u16string replaced(text);
        for (char16_t& c : replaced) {
            if (c == separator) c = other;
        }
        Extended again;
        const bool againOk = TextToFloat(replaced, again, TFormatSettings{other});
        require(sameReading(againOk, again, ok, value), "another separator reads differently");
    }
}

void checkBlanksAround(std::u16string_view text, const TFormatSettings& settings, Extended value) {
    const std::size_t before = 1 + text.size() % 3;
    const std::size_t after = 1 + text.size() % 2;
    const std::u16string padded = std::u16string(before, u' ') + std::u16string(text) + std::u16string(after, u' ');
    Extended again;
    const bool againOk = TextToFloat(padded, again, settings);
    require(sameReading(againOk, again, true, value), "blanks around a readable text changed its reading");
}

void checkValueRead(Extended value, std::u16string_view text, const TFormatSettings& settings) {
    // An overflow anywhere fails the reading, so a value that was read is finite.
    require(isCanonicalFinite(value), "a successful reading gave a non-finite or non-canonical value");

    FloatStatus status;
    const double operand = extToDouble(value, status);
    require(operand == operand, "narrowing a value that was read gave a NaN");

    const double viaOperand = readOperand(text, settings);
    require(std::memcmp(&viaOperand, &operand, sizeof operand) == 0,
            "readOperand differs from StrToFloat narrowed by extToDouble");

    const std::u16string written = FloatToStr(operand, settings);
    require(isLogText(written, settings.DecimalSeparator), "FloatToStr wrote text outside its alphabet");
    require(written == FloatToStr(extFromDouble(operand), settings),
            "FloatToStr(double) differs from FloatToStr of the widened value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string units = codeUnits(data, size);
    if (units.empty()) return 0;

    const TFormatSettings settings{units[0]};
    const std::u16string_view text = std::u16string_view(units).substr(1);

    Extended scanned = ExtendedPositiveZero;
    const bool scannedOk = TextToFloat(text, scanned, settings);
    checkNegation(text, settings, scannedOk, scanned);
    checkOtherSeparator(text, settings, scannedOk, scanned);
    if (scannedOk) checkBlanksAround(text, settings, scanned);

    try {
        const Extended converted = StrToFloat(text, settings);
        require(scannedOk, "StrToFloat succeeded where TextToFloat failed");
        require(converted == scanned, "StrToFloat and TextToFloat gave different values");
    } catch (const EConvertError& error) {
        require(!scannedOk, "StrToFloat raised where TextToFloat succeeded");
        const std::u16string expected = u"'" + std::u16string(text) + u"' is not a valid floating point value";
        require(error.Message() == expected, "the error message does not quote the text exactly");
        return 0;
    }

    checkValueRead(scanned, text, settings);
    return 0;
}
