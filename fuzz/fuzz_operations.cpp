// The five operations on arbitrary operands, and the log lines they make.
//
// Input: one byte picks the operation and where the operands come from, one the decimal
// separator. Then either two operand texts (one byte a code unit, split at the first line
// feed), read as the fields are read, or two doubles' bit patterns, eight bytes each, low
// byte first, which reach NaNs and every bit pattern the fields never give.
//
// Only properties that hold bit for bit through the two roundings are checked, each with a
// bound on where it holds:
// - + , * and % are commutative, a result and its log line alike;
// - a log line is text(a), the operator, text(b), "=" and text(c);
// - a-b logs the result of a+(-b), and the text of -b is the text of b with its sign turned;
// - * , / and % turn the sign of the result with the sign of a (a NaN excepted);
// - a+(-0), a-0, a*1, a/1 and a%100 are a itself: the 100 in a*100 needs no more than
//   7 significant bits, so the extended product of a double is exact and so is its hundredth;
// - on x86-64 the result is the processor's x87 result, rounded to double.
// A NaN only ever compares as a NaN: which NaN comes out is no property of the log ("NAN").
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"
#include "vellaro/operations.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define VELLARO_FUZZ_X87 1
#endif

namespace {

using namespace vellaro;
using namespace vellaro::fuzz;

constexpr Operation Operations[] = {Operation::Plus, Operation::Minus, Operation::Umnog, Operation::Delen,
                                    Operation::Procent};
constexpr char16_t Separators[] = {u'.', u',', u'\u066B'};

// The same double, or both NaNs.
bool same(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The text of c in a log line of a and b: what follows text(a), the operator, text(b) and
// "=", which must lead the line exactly as written.
std::u16string resultPart(Operation operation, double a, double b, const TFormatSettings& settings) {
    const std::u16string line = logLine(operation, a, b, settings);
    const std::u16string lead =
            FloatToStr(a, settings) + std::u16string(operatorText(operation)) + FloatToStr(b, settings) + u"=";
    require(line.compare(0, lead.size(), lead) == 0, "the log line does not start with its operands");
    const std::u16string result = line.substr(lead.size());
    require(result == FloatToStr(compute(operation, a, b), settings), "the log line does not end with its result");
    return result;
}

void checkCommutative(Operation operation, double a, double b, const TFormatSettings& settings) {
    if (operation != Operation::Plus && operation != Operation::Umnog && operation != Operation::Procent) return;
    require(same(compute(operation, a, b), compute(operation, b, a)), "a op b differs from b op a");
    require(resultPart(operation, a, b, settings) == resultPart(operation, b, a, settings),
            "the log lines of a op b and b op a differ in their results");
}

void checkMinusIsPlusNegated(double a, double b, const TFormatSettings& settings) {
    require(same(compute(Operation::Minus, a, b), compute(Operation::Plus, a, -b)), "a-b differs from a+(-b)");
    require(resultPart(Operation::Minus, a, b, settings) == resultPart(Operation::Plus, a, -b, settings),
            "the log line of a-b has another result than that of a+(-b)");
    // A zero and a NaN show no sign; every other text of -b is that of b with its sign turned.
    if (b == 0 || std::isnan(b)) {
        require(FloatToStr(-b, settings) == FloatToStr(b, settings), "-b is written unlike b for a zero or a NaN");
    } else {
        const std::u16string positive = FloatToStr(std::fabs(b), settings);
        require(FloatToStr(-std::fabs(b), settings) == u"-" + positive, "-b is not written as '-' and b");
    }
}

void checkSignOfA(Operation operation, double a, double b) {
    if (operation == Operation::Plus || operation == Operation::Minus) return;
    const double c = compute(operation, a, b);
    if (std::isnan(c)) return;
    require(same(compute(operation, -a, b), -c), "turning the sign of a does not turn the sign of the result");
}

void checkIdentities(double a) {
    require(same(compute(Operation::Plus, a, -0.0), a), "a+(-0) is not a");
    require(same(compute(Operation::Minus, a, 0.0), a), "a-0 is not a");
    require(same(compute(Operation::Umnog, a, 1.0), a), "a*1 is not a");
    require(same(compute(Operation::Delen, a, 1.0), a), "a/1 is not a");
    require(same(compute(Operation::Procent, a, 100.0), a), "a%100 is not a");
}

#if defined(VELLARO_FUZZ_X87)
// The processor's result: long double is the x87 format here, and the control word of a
// Linux process is 0x037F (64-bit precision, round to nearest, all exceptions masked).
double x87Result(Operation operation, double a, double b) {
    const volatile long double x = static_cast<long double>(a);
    const volatile long double y = static_cast<long double>(b);
    volatile long double z = 0;
    switch (operation) {
        case Operation::Plus:
            z = x + y;
            break;
        case Operation::Minus:
            z = x - y;
            break;
        case Operation::Umnog:
            z = x * y;
            break;
        case Operation::Delen:
            z = x / y;
            break;
        case Operation::Procent:
            z = x * y;
            z = z / 100.0L;
            break;
    }
    return static_cast<double>(z);
}

void checkAgainstX87(Operation operation, double a, double b) {
    require(same(compute(operation, a, b), x87Result(operation, a, b)), "the result differs from the x87 unit's");
}
#else
void checkAgainstX87(Operation, double, double) {}
#endif

// The operand a field would give for the text, or false when the field would refuse it.
bool readField(std::string_view bytes, const TFormatSettings& settings, double& value) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) text.push_back(static_cast<unsigned char>(byte));
    try {
        value = readOperand(text, settings);
    } catch (const EConvertError&) {
        return false;
    }
    require(!std::isnan(value), "a field text read as a NaN");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Operation operation = Operations[data[0] % 5];
    const bool fromBits = (data[0] / 5) % 2 != 0;
    const TFormatSettings settings{Separators[data[1] % 3]};
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

    double a = 0;
    double b = 0;
    if (fromBits) {
        if (rest.size() < 16) return 0;
        a = littleEndianDouble(data + 2);
        b = littleEndianDouble(data + 10);
    } else {
        const std::size_t split = rest.find('\n');
        if (split == std::string_view::npos) return 0;
        if (!readField(rest.substr(0, split), settings, a) || !readField(rest.substr(split + 1), settings, b)) {
            return 0;
        }
    }

    checkAgainstX87(operation, a, b);
    (void)resultPart(operation, a, b, settings);
    checkCommutative(operation, a, b, settings);
    checkMinusIsPlusNegated(a, b, settings);
    checkSignOfA(operation, a, b);
    checkIdentities(a);
    checkIdentities(b);
    return 0;
}
