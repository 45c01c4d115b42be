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

// An integer below 2^64 as the exact extended value.
constexpr Extended exactInteger(std::uint64_t value) noexcept {
    if (value == 0) {
        return ExtendedPositiveZero;
    }
    const int leadingZeros = std::countl_zero(value);
    return makeExtended(false, static_cast<std::uint16_t>(ExtendedExponentBias + 63 - leadingZeros),
                        value << leadingZeros);
}

constexpr Extended Ten = exactInteger(10);
constexpr std::array<Extended, 10> DigitValues = {
    exactInteger(0), exactInteger(1), exactInteger(2), exactInteger(3), exactInteger(4),
    exactInteger(5), exactInteger(6), exactInteger(7), exactInteger(8), exactInteger(9),
};

constexpr bool isDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
constexpr unsigned digitValue(char16_t c) noexcept { return static_cast<unsigned>(c - u'0'); }

// The text up to its end or its first U+0000, whichever comes first; the end of
// this view is the end marker, which equals no code unit, not even a U+0000 separator.
std::u16string_view untilEndMarker(std::u16string_view text) noexcept {
    const auto terminator = std::find(text.begin(), text.end(), u'\0');
    return text.substr(0, static_cast<std::size_t>(terminator - text.begin()));
}

class Scanner {
public:
    explicit Scanner(std::u16string_view text) noexcept : next_(text.data()), end_(text.data() + text.size()) {}

    bool at(char16_t c) const noexcept { return next_ != end_ && *next_ == c; }
    bool atDigit() const noexcept { return next_ != end_ && isDigit(*next_); }
    bool atEnd() const noexcept { return next_ == end_; }
    char16_t take() noexcept { return *next_++; }
    const char16_t* position() const noexcept { return next_; }

    void skipBlanks() noexcept {
        while (at(Blank)) {
            ++next_;
        }
    }

    // Optional "+" or "-"; true for "-".
    bool takeSign() noexcept {
        if (at(u'+') || at(u'-')) {
            return take() == u'-';
        }
        return false;
    }

private:
    const char16_t* next_;
    const char16_t* end_;
};

// Mantissa digits into the accumulator; the count of digits read. Stops early,
// with overflowed() set, once the accumulator leaves the extended range.
std::uint64_t readDigits(Scanner& scanner, detail::DigitAccumulator& accumulator) noexcept {
    std::uint64_t count = 0;
    while (scanner.atDigit() && !accumulator.overflowed()) {
        accumulator.push(digitValue(scanner.take()));
        ++count;
    }
    return count;
}

// The signed exponent after "E" or "e"; no digit at all gives 0.
std::int32_t readExponent(Scanner& scanner) noexcept {
    const bool negative = scanner.takeSign();
    std::int32_t value = 0;
    while (scanner.atDigit() && value < ExponentValueCutoff) {
        value = value * 10 + static_cast<std::int32_t>(digitValue(scanner.take()));
    }
    return negative ? -value : value;
}

[[noreturn]] void throwNotAFloat(std::u16string_view text) {
    static constexpr std::u16string_view Tail = u"' is not a valid floating point value";
    std::u16string message;
    message.reserve(text.size() + Tail.size() + 1);
    message += u'\'';
    message += text;
    message += Tail;
    throw EConvertError(std::move(message));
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
    int count = SignificantDigits;
    while (leading % 10 == 0) {
        leading /= 10;
        --count;
    }
    DecimalForm form{{}, count, exponent};
    for (int i = count - 1; i >= 0; --i) {
        form.digits[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + leading % 10);
        leading /= 10;
    }
    return form;
}

class TextBuffer {
public:
    void put(char16_t c) noexcept { text_[length_++] = c; }
    void put(const char16_t* first, const char16_t* last) noexcept {
        while (first != last) {
            put(*first++);
        }
    }
    void putRepeated(char16_t c, int times) noexcept {
        for (int i = 0; i < times; ++i) {
            put(c);
        }
    }
    void putInteger(int value) noexcept {
        std::array<char16_t, 12> reversed{};
        std::size_t n = 0;
        auto magnitude = static_cast<unsigned>(value < 0 ? -value : value);
        do {
            reversed[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            put(u'-');
        }
        while (n != 0) {
            put(reversed[--n]);
        }
    }
    std::u16string str() const { return std::u16string(text_.data(), length_); }

private:
    std::array<char16_t, MaxTextLength> text_{};
    std::size_t length_ = 0;
};

void layOut(const DecimalForm& form, bool negative, char16_t separator, TextBuffer& out) noexcept {
    const char16_t* const digits = form.digits.data();
    const char16_t* const digitsEnd = digits + form.count;
    const int e = form.exponent;
    if (negative) {
        out.put(u'-');
    }
    if (e >= 1 && e <= FixedExponentMax) {
        const int integerDigits = std::min(e, form.count);
        out.put(digits, digits + integerDigits);
        out.putRepeated(u'0', e - integerDigits);
        if (form.count > e) {
            out.put(separator);
            out.put(digits + e, digitsEnd);
        }
    } else if (e <= 0 && e >= FixedExponentMin) {
        out.put(u'0');
        out.put(separator);
        out.putRepeated(u'0', -e);
        out.put(digits, digitsEnd);
    } else {
        out.put(digits[0]);
        if (form.count > 1) {
            out.put(separator);
            out.put(digits + 1, digitsEnd);
        }
        out.put(u'E');
        out.putInteger(e - 1);
    }
}

}  // namespace

namespace detail {

void DigitAccumulator::pushWide(unsigned digit) noexcept {
    if (!wide_) {
        value_ = extFromUint64(narrow_);
        wide_ = true;
    }
    value_ = extAdd(extMul(value_, Ten, status_), DigitValues[digit], status_);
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


EighteenDigits eighteenDigits(Extended magnitude) noexcept {
    // 2^e <= |v| < 2^(e+1), also for an extended subnormal.
    const int binaryExponent = std::max(magnitude.biasedExponent(), 1) - ExtendedExponentBias -
                               std::countl_zero(magnitude.significand);
    // floor(e * log10(2)) + 1, the shift rounding toward minus infinity for negative e too.
    int decimalExponent = ((binaryExponent * 19728) >> 16) + 1;

    FloatStatus status;
    Extended scaled = extRoundToInt(FPower10(magnitude, 18 - decimalExponent, status), status);
    std::uint64_t digits = extToUint64(scaled);
    if (digits >= TenTo18) {
        scaled = extRoundToInt(extDiv(scaled, Ten, status), status);
        digits = extToUint64(scaled);
        ++decimalExponent;
    } else if (digits < TenTo17) {
        digits *= 10;
        --decimalExponent;
    }
    return {digits, decimalExponent};
}

}  // namespace detail

bool TextToFloat(std::u16string_view S, Extended& Value, const TFormatSettings& settings) noexcept {
    Scanner scanner(untilEndMarker(S));
    detail::DigitAccumulator accumulator;

    scanner.skipBlanks();
    const bool negative = scanner.takeSign();
    const char16_t* const mantissaStart = scanner.position();
    readDigits(scanner, accumulator);
    std::uint64_t fractionDigits = 0;
    if (scanner.at(settings.DecimalSeparator)) {
        scanner.take();
        fractionDigits = readDigits(scanner, accumulator);
    }
    // Once the accumulator overflows the reading can only fail, so stop at once.
    if (accumulator.overflowed() || scanner.position() == mantissaStart) {
        return false;
    }
    std::int32_t exponent = 0;
    if (scanner.at(u'E') || scanner.at(u'e')) {
        scanner.take();
        exponent = readExponent(scanner);
    }
    scanner.skipBlanks();
    if (!scanner.atEnd()) {
        return false;
    }

    FloatStatus status;
    Extended value = FPower10(accumulator.value(), detail::exponentAdjustment(fractionDigits, exponent), status);
    if (negative) {
        value = extNeg(value);
    }
    if (status.raised(FlagOverflow)) {
        return false;
    }
    Value = value;
    return true;
}

Extended StrToFloat(std::u16string_view S, const TFormatSettings& settings) {
    Extended value;
    if (!TextToFloat(S, value, settings)) {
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
    TextBuffer text;
    layOut(form, negative, settings.DecimalSeparator, text);
    return text.str();
}

std::u16string FloatToStr(double value, const TFormatSettings& settings) {
    return FloatToStr(extFromDouble(value), settings);
}

}  // namespace vellaro
