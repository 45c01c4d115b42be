// Writing arbitrary doubles.
//
// Input: eight bytes, the double's bit pattern, low byte first; two more bytes, when
// present, pick the decimal separator. The text must be 1 to 22 characters of the
// log's alphabet, the separator must only replace the full stop, and a finite text
// must read back, with the same separator, to within one part in 10^14.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"
#include "vellaro/extended.h"

namespace {

using namespace vellaro;
using namespace vellaro::fuzz;

constexpr double RoundTripTolerance = 1e-14;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

void checkAlphabet(std::u16string_view text, char16_t separator) {
    require(!text.empty() && text.size() <= 22, "text length outside 1 to 22");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == separator) {
            // Only between two digits: a text never ends in a separator.
            require(i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]),
                    "separator not between two digits");
        } else {
            require(isDigit(c) || c == u'-' || c == u'E', "character outside the log's alphabet");
        }
    }
}

void checkSeparatorOnlySwaps(std::u16string text, double value, char16_t separator) {
    const std::u16string withStop = FloatToStr(value, TFormatSettings{u'.'});
    for (char16_t& c : text) {
        if (c == separator) c = u'.';
    }
    require(text == withStop, "the separator changed more than the separator");
}

// |back - original| <= |original| * 10^-14, computed in the extended format so the largest
// doubles, whose 15-digit text lies beyond the double range, are judged too.
void checkReadsBack(std::u16string_view text, double original, const TFormatSettings& settings) {
    Extended back;
    try {
        back = StrToFloat(text, settings);
    } catch (const EConvertError&) {
        fail("a text FloatToStr wrote cannot be read back");
    }
    if (original == 0.0) {
        require(back.isZero(), "zero does not read back as zero");
        return;
    }
    FloatStatus status;
    const Extended exact = extFromDouble(original, status);
    const Extended relative = extDiv(extSub(back, exact, status), exact, status);
    const double error = std::fabs(extToDouble(relative, status));
    require(error <= RoundTripTolerance, "the text reads back too far from the value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const double value = littleEndianDouble(data);

    char16_t separator = u'.';
    if (size >= 10) {
        const auto picked = static_cast<char16_t>(data[8] | (data[9] << 8));
        if (usableSeparator(picked)) separator = picked;
    }
    const TFormatSettings settings{separator};

    const std::u16string text = FloatToStr(value, settings);
    if (std::isnan(value)) {
        require(text == u"NAN", "a NaN is not written NAN");
        return 0;
    }
    if (std::isinf(value)) {
        require(text == (value > 0 ? u"INF" : u"-INF"), "an infinity is not written INF or -INF");
        return 0;
    }
    checkAlphabet(text, separator);
    require((text[0] == u'-') == (value < 0), "the sign of the text differs from the sign of the value");
    checkSeparatorOnlySwaps(text, value, separator);
    checkReadsBack(text, value, settings);
    return 0;
}
