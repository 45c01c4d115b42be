#include "vellaro/conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "conversion_internal.h"
#include "vellaro/exceptions.h"
#include "vellaro/pow10.h"

namespace vellaro {

namespace {

constexpr char16_t Blank = u' ';
// The exponent digits stop right after the one that brings the value to this or more.
constexpr std::int32_t ExponentValueCutoff = 500;

constexpr Extended Ten = extFromUint64(10);
constexpr std::array<Extended, 10> DigitValues = {
        extFromUint64(0), extFromUint64(1), extFromUint64(2), extFromUint64(3), extFromUint64(4),
        extFromUint64(5), extFromUint64(6), extFromUint64(7), extFromUint64(8), extFromUint64(9),
};

// The value of an ASCII digit; 10 or more for any other code unit.
constexpr unsigned digitValue(char16_t c) noexcept {
    return static_cast<unsigned>(c) - unsigned{u'0'};
}

// A text ends at its end or at its first U+0000, whichever comes first. The scanner
// shows U+0000 at both; no code unit compared with it is U+0000, so nothing is ever
// read beyond that point, not even with a U+0000 separator.
constexpr char16_t EndMarker = u'\0';

class Scanner {
public:
    explicit Scanner(std::u16string_view text) noexcept : next_(text.data()), end_(text.data() + text.size()) {}

    char16_t peek() const noexcept { return next_ != end_ ? *next_ : EndMarker; }
    // Precondition: c is not the end marker.
    bool at(char16_t c) const noexcept { return peek() == c; }
    bool atEnd() const noexcept { return peek() == EndMarker; }
    void skip() noexcept { ++next_; }
    const char16_t* position() const noexcept { return next_; }

    void skipBlanks() noexcept {
        while (at(Blank)) {
            skip();
        }
    }

    // Optional "+" or "-"; true for "-".
    bool takeSign() noexcept {
        const char16_t c = peek();
        if (c == u'+' || c == u'-') {
            skip();
        }
        return c == u'-';
    }

    // Mantissa digits into the accumulator; the count of digits read.
    std::uint64_t readDigits(detail::DigitAccumulator& accumulator) noexcept {
        const char16_t* const first = next_;
        next_ = accumulator.read(next_, end_);
        return static_cast<std::uint64_t>(next_ - first);
    }

    // The signed exponent after "E" or "e", up to the digit that brings its value to
    // the cut-off or beyond; no digit at all gives 0.
    std::int32_t readExponent() noexcept {
        const bool negative = takeSign();
        std::int32_t value = 0;
        for (unsigned digit = 0; value < ExponentValueCutoff && (digit = digitValue(peek())) <= 9; skip()) {
            value = value * 10 + static_cast<std::int32_t>(digit);
        }
        return negative ? -value : value;
    }

private:
    const char16_t* next_;
    const char16_t* end_;
};

// Kept out of line so that the successful reading does not pay for building the message.
#if defined(__GNUC__)
[[gnu::cold, gnu::noinline]]
#endif
[[noreturn]] void
throwNotAFloat(std::u16string_view text) {
    static constexpr std::u16string_view Tail = u"' is not a valid floating point value";
    std::u16string message;
    message.reserve(text.size() + Tail.size() + 1);
    message += u'\'';
    message += text;
    message += Tail;
    throw EConvertError(std::move(message), 1, text.size());
}

// A reading never yields a NaN, so the scanner returns one for a refused text; the
// value then travels back in registers rather than through an output parameter.
constexpr Extended Refused = ExtendedDefaultNaN;

Extended scan(std::u16string_view text, char16_t separator) noexcept {
    Scanner scanner(text);
    detail::DigitAccumulator accumulator;

    scanner.skipBlanks();
    const bool negative = scanner.takeSign();
    const char16_t* const mantissaStart = scanner.position();
    scanner.readDigits(accumulator);
    std::uint64_t fractionDigits = 0;
    if (separator != EndMarker && scanner.at(separator)) {
        scanner.skip();
        fractionDigits = scanner.readDigits(accumulator);
    }
    // Once the accumulator overflows the reading can only fail, so stop at once.
    if (accumulator.overflowed() || scanner.position() == mantissaStart) {
        return Refused;
    }
    std::int32_t exponent = 0;
    if (scanner.at(u'E') || scanner.at(u'e')) {
        scanner.skip();
        exponent = scanner.readExponent();
    }
    scanner.skipBlanks();
    if (!scanner.atEnd()) {
        return Refused;
    }

    FloatStatus status;
    Extended value = FPower10(accumulator.value(), detail::exponentAdjustment(fractionDigits, exponent), status);
    if (negative) {
        value = extNeg(value);
    }
    return status.raised(FlagOverflow) ? Refused : value;
}

// The writing: 15 significant digits of a finite non-zero value.
constexpr std::uint64_t TenTo17 = 100'000'000'000'000'000ULL;
constexpr std::uint64_t TenTo18 = 1'000'000'000'000'000'000ULL;
constexpr std::uint64_t TenTo15 = 1'000'000'000'000'000ULL;
constexpr int SignificantDigits = 15;
// Fixed notation for decimal exponents in this range, scientific outside it.
constexpr int FixedExponentMin = -3;
constexpr int FixedExponentMax = 15;
// "-", 15 digits, the separator, "E-" and up to four exponent digits, with room to spare.
constexpr std::size_t MaxTextLength = 32;

// d1 ... dk of a decimal form, most significant first, and its exponent E.
struct DecimalForm {
    std::array<char16_t, SignificantDigits> digits;
    int count;     // k, 1 to 15
    int exponent;  // E: the value is 0.d1 ... dk x 10^E
};

constexpr std::array<char16_t, 200> makeDigitPairs() noexcept {
    std::array<char16_t, 200> pairs{};
    for (unsigned i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char16_t>(u'0' + i / 10);
        pairs[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
    }
    return pairs;
}
// "00", "01", ..., "99": two digits per division keeps the chain of divisions short.
constexpr std::array<char16_t, 200> DigitPairs = makeDigitPairs();

// The four decimal digits of value < 10^4, into out[0..3].
void putFourDigits(std::uint32_t value, char16_t* out) noexcept {
    const std::uint32_t high = value / 100;
    const std::uint32_t low = value % 100;
    out[0] = DigitPairs[2 * high];
    out[1] = DigitPairs[2 * high + 1];
    out[2] = DigitPairs[2 * low];
    out[3] = DigitPairs[2 * low + 1];
}

// Rounds N (18 digits) to 15 by its 16th digit alone, half away from zero, and drops
// the trailing zeros.
DecimalForm fifteenDigits(detail::EighteenDigits rounded) noexcept {
    std::uint64_t leading = rounded.digits / 1000;
    int exponent = rounded.exponent;
    if ((rounded.digits / 100) % 10 >= 5) {
        ++leading;
        if (leading == TenTo15) {  // 999...9 carried into a 16th digit: the single digit 1
            leading /= 10;
            ++exponent;
        }
    }
    // 10^14 <= leading < 10^15: 15 digits as 3 + 4 + 4 + 4.
    DecimalForm form;
    std::array<char16_t, 16> all;
    const auto top = static_cast<std::uint32_t>(leading / 100'000'000);     // 7 digits
    const auto bottom = static_cast<std::uint32_t>(leading % 100'000'000);  // 8 digits
    putFourDigits(top / 10'000, all.data());                                // "0ddd": its first digit is 0
    putFourDigits(top % 10'000, all.data() + 4);
    putFourDigits(bottom / 10'000, all.data() + 8);
    putFourDigits(bottom % 10'000, all.data() + 12);
    int count = SignificantDigits;
    while (all[static_cast<std::size_t>(count)] == u'0') {  // all[1] is never 0
        --count;
    }
    std::copy(all.begin() + 1, all.end(), form.digits.begin());
    form.count = count;
    form.exponent = exponent;
    return form;
}

// The exponent of the scientific notation: "-" when negative, no leading zeros.
char16_t* putExponent(int value, char16_t* out) noexcept {
    if (value < 0) {
        *out++ = u'-';
    }
    auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
    const int width = magnitude < 10 ? 1 : magnitude < 100 ? 2 : magnitude < 1000 ? 3 : 4;
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    return out + width;
}

// Writes the text of a finite non-zero value into out; returns the end of the text.
// out has room for MaxTextLength code units.
char16_t* layOut(const DecimalForm& form, bool negative, char16_t separator, char16_t* out) noexcept {
    const char16_t* const digits = form.digits.data();
    const int count = form.count;
    const int e = form.exponent;
    if (negative) {
        *out++ = u'-';
    }
    if (e >= 1 && e <= FixedExponentMax) {
        if (count <= e) {
            out = std::copy_n(digits, count, out);
            return std::fill_n(out, e - count, u'0');
        }
        out = std::copy_n(digits, e, out);
        *out++ = separator;
        return std::copy_n(digits + e, count - e, out);
    }
    if (e <= 0 && e >= FixedExponentMin) {
        *out++ = u'0';
        *out++ = separator;
        out = std::fill_n(out, -e, u'0');
        return std::copy_n(digits, count, out);
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = separator;
        out = std::copy_n(digits + 1, count - 1, out);
    }
    *out++ = u'E';
    return putExponent(e - 1, out);
}

}  // namespace

namespace detail {

const char16_t* DigitAccumulator::readWide(const char16_t* first, const char16_t* last) noexcept {
    if (!wide_) {
        value_ = extFromUint64(narrow_);
        wide_ = true;
    }
    for (unsigned digit = 0; first != last && !overflowed() && (digit = digitValue(*first)) <= 9; ++first) {
        value_ = extAdd(extMul(value_, Ten, status_), DigitValues[digit], status_);
    }
    return first;
}

Extended accumulateDigitsStepwise(std::u16string_view digits, FloatStatus& status) noexcept {
    Extended value = ExtendedPositiveZero;
    for (const char16_t c : digits) {
        value = extAdd(extMul(value, Ten, status), DigitValues[digitValue(c)], status);
    }
    return value;
}

std::int32_t exponentAdjustment(std::uint64_t fractionDigits, std::int32_t exponent) noexcept {
    constexpr std::int64_t Lowest = std::numeric_limits<std::int32_t>::min();
    // Capping first keeps the 64-bit difference in range; the cap is far below Lowest.
    const auto digits = static_cast<std::int64_t>(std::min<std::uint64_t>(fractionDigits, std::uint64_t{1} << 40));
    return static_cast<std::int32_t>(std::max<std::int64_t>(exponent - digits, Lowest));
}

std::uint64_t dividedByTenTwice(std::uint64_t n) noexcept {
    const std::uint64_t quotient = n / 10;
    const std::uint64_t remainder = n % 10;
    return quotient + ((remainder > 5 || (remainder == 5 && (quotient & 1) != 0)) ? 1 : 0);
}

EighteenDigits eighteenDigits(Extended magnitude) noexcept {
    // 2^e <= |v| < 2^(e+1), also for an extended subnormal.
    const int binaryExponent =
            std::max(magnitude.biasedExponent(), 1) - ExtendedExponentBias - std::countl_zero(magnitude.significand);
    // floor(e * log10(2)) + 1, the shift rounding toward minus infinity for negative e too.
    int decimalExponent = ((binaryExponent * 19728) >> 16) + 1;

    FloatStatus status;
    std::uint64_t digits = extToUint64(extRoundToInt(FPower10(magnitude, 18 - decimalExponent, status), status));
    if (digits >= TenTo18) {
        digits = dividedByTenTwice(digits);
        ++decimalExponent;
    } else if (digits < TenTo17) {
        digits *= 10;
        --decimalExponent;
    }
    return {digits, decimalExponent};
}

}  // namespace detail

bool TextToFloat(std::u16string_view S, Extended& Value, const TFormatSettings& settings) noexcept {
    const Extended value = scan(S, settings.DecimalSeparator);
    if (value.isNaN()) {
        return false;
    }
    Value = value;
    return true;
}

Extended StrToFloat(std::u16string_view S, const TFormatSettings& settings) {
    const Extended value = scan(S, settings.DecimalSeparator);
    if (value.isNaN()) {
        throwNotAFloat(S);
    }
    return value;
}

std::u16string FloatToStr(Extended value, const TFormatSettings& settings) {
    if (value.isNaN()) {
        return u"NAN";
    }
    if (value.isInfinity()) {
        return value.sign() ? u"-INF" : u"INF";
    }
    if (value.isZero()) {
        return u"0";
    }
    const bool negative = value.sign();
    const DecimalForm form = fifteenDigits(detail::eighteenDigits(negative ? extNeg(value) : value));
    std::array<char16_t, MaxTextLength> text;
    const char16_t* const end = layOut(form, negative, settings.DecimalSeparator, text.data());
    return std::u16string(text.data(), static_cast<std::size_t>(end - text.data()));
}

std::u16string FloatToStr(double value, const TFormatSettings& settings) {
    return FloatToStr(extFromDouble(value), settings);
}

}  // namespace vellaro
