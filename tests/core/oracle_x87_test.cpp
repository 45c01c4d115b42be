// Differential test against the processor's x87 unit: the reading and the writing
// steps carried out again here in native 80-bit arithmetic, compared bit for bit and
// character for character with the core on seeded random texts and doubles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/digest.h"
#include "support/exact_values.h"
#include "support/hex.h"
#include "support/reading_syntax.h"
#include "support/text.h"
#include "vellaro/conversion.h"
#include "vellaro/pow10.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
// A 64-bit significand means that long double is the 80-bit extended format here; the inline
// assembly and the byte layout used below both depend on that.
#define VELLARO_HAVE_X87 1
#else
#define VELLARO_HAVE_X87 0
#endif

#if defined(VELLARO_X87_MUST_RUN) && !VELLARO_HAVE_X87
#error "this target has an x87 unit: the comparisons with it must run here, not skip"
#endif

namespace vellaro {
namespace {

#if VELLARO_HAVE_X87

using X87 = long double;

// Keeps every intermediate in order: the value passes through the top of the x87
// stack inside a volatile statement, so the status word read later sees its flags.
X87 settle(X87 x) {
    asm volatile("" : "+t"(x));
    return x;
}
// frndint rounds by the mode in the control word, so under the fixture's setting a half goes to
// the even neighbour: 2.5 becomes 2.
X87 roundToInteger(X87 x) {
    asm volatile("frndint" : "+t"(x));
    return x;
}
// The exception flags are sticky: without this call before a reading, an overflow left by an
// earlier text would refuse the next one.
void clearFlags() {
    asm volatile("fnclex" ::: "memory");
}
// Bit 3 of the status word is the overflow flag. Since it stays set until cleared, one look after
// the last step covers the whole computation.
bool overflowRaised() {
    std::uint16_t status = 0;
    asm volatile("fnstsw %0" : "=a"(status)::"memory");
    return (status & 0x08) != 0;
}
std::uint16_t controlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}
void loadControlWord(std::uint16_t word) {
    asm volatile("fldcw %0" ::"m"(word));
}

// The ten value bytes are the significand, low byte first, then sign and exponent; the remaining
// bytes of the long double are padding and stay zero.
X87 toX87(const Extended& e) {
    unsigned char bytes[sizeof(X87)] = {};
    std::memcpy(bytes, &e.significand, 8);
    std::memcpy(bytes + 8, &e.signExponent, 2);
    X87 x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}
// Copies just the ten value bytes, so undefined padding in the long double can't reach the
// comparison.
Extended fromX87(X87 x) {
    unsigned char bytes[sizeof(X87)];
    std::memcpy(bytes, &x, sizeof x);
    Extended e;
    std::memcpy(&e.significand, bytes, 8);
    std::memcpy(&e.signExponent, bytes + 8, 2);
    return e;
}

// x times 10^n with the tables (checked entry by entry elsewhere) and native rounding.
X87 power10(X87 x, long long n) {
    if (n == 0) {
        return x;
    }
    // The three tables reach 9 x 512 + 15 x 32 + 31 = 5119; a larger k would index past the nine
    // entries of Pow10Tab2.
    if (n <= -5120) {
        return 0.0L;
    }
    // Splits k into three table indices: 345 = 0 x 512 + 10 x 32 + 25 takes Pow10Tab0[25] and
    // Pow10Tab1[9]. The second and third tables have no entry for a zero multiple, hence the - 1
    // and the skipped factors.
    const long long k = n < 0 ? -n : n;
    const X87 factors[3] = {toX87(Pow10Tab0[k % 32]), (k / 32) % 16 ? toX87(Pow10Tab1[(k / 32) % 16 - 1]) : 1.0L,
                            k / 512 ? toX87(Pow10Tab2[k / 512 - 1]) : 1.0L};
    const bool used[3] = {true, (k / 32) % 16 != 0, k / 512 != 0};
    for (int i = 0; i < 3; ++i) {
        if (used[i]) {
            // Every factor rounds once, so the order from small to large powers is part of the
            // result. Negative n divides by the positive power, because multiplying by a rounded
            // reciprocal could change the last bit.
            x = settle(n > 0 ? x * factors[i] : x / factors[i]);
        }
    }
    return x;
}

// The value means something only when accepted is true; malformed texts carry a plain 0.
struct NativeReading {
    bool accepted;
    X87 value;
};

// Leaves the scanning to readingSyntax and does only the arithmetic: "12.5e1" gives the digits
// 125, exponent 1 and one fraction digit, so 125 is scaled by 10^0.
NativeReading nativeRead(std::u16string_view s, char16_t separator) {
    const test::ReadingSyntax syntax = test::readingSyntax(s, separator);
    if (!syntax.wellFormed) {
        return {false, 0};
    }
    clearFlags();
    X87 acc = 0.0L;
    for (const char16_t digit : syntax.digits) {
        // Product and sum are settled separately because each rounds on its own once the
        // accumulator needs more than 64 bits; fusing them would give other bits.
        acc = settle(acc * 10.0L);
        acc = settle(acc + static_cast<X87>(digit - u'0'));
    }
    acc = settle(power10(acc, syntax.exponent - syntax.fractionDigits));
    // The sign comes last, so that "-0" and negative texts scaled down to nothing end as minus
    // zero.
    if (syntax.negative) {
        acc = settle(-acc);
    }
    // An overflow in any step refuses the text, while an underflow to zero is still accepted.
    return {!overflowRaised(), acc};
}

// Steps B1 to B7 and the layout, written out from the rules, B3 to B5 in native arithmetic.
std::u16string nativeWrite(double v, char16_t separator) {
    if (std::isnan(v)) {
        return u"NAN";
    }
    if (std::isinf(v)) {
        return v < 0 ? u"-INF" : u"INF";
    }
    // Also true for minus zero, which is therefore written without a sign.
    if (v == 0) {
        return u"0";
    }
    // ilogb counts from the leading one bit for subnormals too, so the smallest double gives -1074
    // and not the exponent field's minimum.
    const int e = std::ilogb(v);
    // t / 65536 is e times about 0.30103, close to log10(2), which turns the binary exponent into
    // a decimal estimate.
    const long t = long{e} * 19728;
    // E places the point so that v = 0.ddd x 10^E. Division truncates towards zero, so negative
    // inexact quotients need one less: for 0.5, t = -19728 gives 0 - 1 + 1 = 0.
    int E = static_cast<int>(t / 65536 - (t % 65536 != 0 && t < 0 ? 1 : 0)) + 1;
    X87 x = roundToInteger(settle(power10(std::fabs(static_cast<X87>(v)), 18 - E)));
    auto n = static_cast<std::uint64_t>(x);
    // The estimate can be one too low. For 1000, e = 9 gives E = 3 and n = 10^18, nineteen digits;
    // dividing by 10 restores eighteen and E becomes 4. The second rounding works on the already
    // rounded integer.
    if (n >= 1'000'000'000'000'000'000ULL) {
        x = roundToInteger(settle(x / 10.0L));
        n = static_cast<std::uint64_t>(x);
        ++E;
    } else if (n < 100'000'000'000'000'000ULL) {
        // The missing eighteenth digit is filled with a zero and not computed again from v.
        n *= 10;
        --E;
    }
    std::string d = std::to_string(n);  // 18 digits
    // Only the 16th digit decides, and 5 goes up, never to even: an ending of 499 after the 15th
    // digit is dropped although the digits before it were rounded already.
    const bool up = d[15] >= '5';
    d.resize(15);
    if (up) {
        int j = 14;
        for (; j >= 0 && d[static_cast<std::size_t>(j)] == '9'; --j) {
            d[static_cast<std::size_t>(j)] = '0';
        }
        // All fifteen digits were nines: the carry leaves a single 1 one place higher, so
        // 999999999999999|500 with E = 3 becomes "1" with E = 4.
        if (j < 0) {
            d = "1";
            ++E;
        } else {
            ++d[static_cast<std::size_t>(j)];
        }
    }
    // One digit has to survive, since the layout below reads d[0].
    while (d.size() > 1 && d.back() == '0') {
        d.pop_back();
    }
    const int k = static_cast<int>(d.size());
    std::u16string out = v < 0 ? u"-" : u"";
    // Plain notation: digits "12" with E = 4 give 1200, and "125" with E = 1 give 1.25. The
    // separator appears only when digits are left for the fraction.
    if (E >= 1 && E <= 15) {
        out += test::u16(d.substr(0, static_cast<std::size_t>(std::min(E, k))));
        if (k < E) {
            out += std::u16string(static_cast<std::size_t>(E - k), u'0');
        } else if (k > E) {
            out += separator;
            out += test::u16(d.substr(static_cast<std::size_t>(E)));
        }
    } else if (E <= 0 && E >= -3) {
        // Up to three zeros may follow the separator: "5" with E = -3 is 0.0005, while E = -4
        // falls through to 5E-5.
        out += u"0";
        out += separator;
        out += std::u16string(static_cast<std::size_t>(-E), u'0');
        out += test::u16(d);
    } else {
        out += static_cast<char16_t>(d[0]);
        if (k > 1) {
            out += separator;
            out += test::u16(d.substr(1));
        }
        out += u'E';
        // The exponent belongs to a number with one digit before the separator, hence E - 1: 10^15
        // has E = 16 and is written 1E15, without a plus sign or padding.
        out += test::u16(std::to_string(E - 1));
    }
    return out;
}

// Runs every comparison under one known control word. GoogleTest builds a new fixture for each
// test, so each starts from the same seed and with its own mismatch count.
class X87Oracle : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = controlWord();
        loadControlWord(0x037F);  // 64-bit precision, nearest, all masked
    }
    // Runs even after a fatal assertion in the test body, so later tests get their control word
    // back.
    void TearDown() override { loadControlWord(saved_); }

    void compareReading(const std::u16string& text, char16_t separator) {
        Extended value;
        const bool accepted = TextToFloat(text, value, TFormatSettings{separator});
        const NativeReading native = nativeRead(text, separator);
        const bool same = accepted == native.accepted && (!accepted || value == fromX87(native.value));
        // The count rises only on a mismatch, and the limit of ten is shared by all comparisons of
        // a test; later mismatches are silent, but the test has failed by then.
        if (!same && ++mismatches_ <= 10) {
            ADD_FAILURE() << "'" << test::printable(text).substr(0, 120) << "' separator "
                          << test::printable(std::u16string(1, separator)) << ": core "
                          << (accepted ? test::hex(value) : "refused") << ", x87 "
                          << (native.accepted ? test::hex(fromX87(native.value)) : "refused");
        }
        // Checks the second rounding, from 64 to 53 bits, against the processor's own conversion.
        // Comparing bits also tells the two zeros apart.
        if (accepted && native.accepted) {
            FloatStatus status;
            const double narrowed = extToDouble(value, status);
            const auto nativeNarrowed = static_cast<double>(native.value);
            if (test::bitsOf(narrowed) != test::bitsOf(nativeNarrowed) && ++mismatches_ <= 10) {
                ADD_FAILURE() << "narrowing of '" << test::printable(text).substr(0, 120) << "'";
            }
        }
    }

    void compareWriting(double v, char16_t separator = u'.') {
        const std::u16string core = FloatToStr(v, TFormatSettings{separator});
        const std::u16string native = nativeWrite(v, separator);
        if (core != native && ++mismatches_ <= 10) {
            ADD_FAILURE() << "bits " << std::hex << test::bitsOf(v) << ": core " << test::printable(core) << ", x87 "
                          << test::printable(native);
        }
    }

    std::mt19937_64 random_{0x5EED'0F'DA7AULL};
    int mismatches_ = 0;

private:
    std::uint16_t saved_ = 0;
};

// Leading zeros are possible, and a count of zero gives an empty string, which the callers use to
// leave a part out.
std::string randomDigits(std::mt19937_64& random, std::size_t count) {
    std::string s(count, '0');
    for (char& c : s) {
        c = static_cast<char>('0' + random() % 10);
    }
    return s;
}

TEST_F(X87Oracle, RandomDecimalTexts) {
    const std::string pieces[] = {" ", "+", "-", ".", ",", "e", "E", "x", "\t"};
    for (int i = 0; i < 150000; ++i) {
        std::string text;
        if (random_() % 8 == 0) {
            text += std::string(random_() % 3, ' ');
        }
        if (random_() % 3 == 0) {
            text += random_() % 2 ? "-" : "+";
        }
        text += randomDigits(random_, random_() % 24);
        if (random_() % 2) {
            text += '.';
            text += randomDigits(random_, random_() % 24);
        }
        if (random_() % 2) {
            text += random_() % 2 ? "e" : "E";
            if (random_() % 2) {
                text += random_() % 2 ? "-" : "+";
            }
            // Up to four digits, so exponents run to 9999 and cross both ends of the accepted
            // range; no digits at all leaves a bare "e".
            text += randomDigits(random_, random_() % 5);
        }
        if (random_() % 16 == 0) {  // a stray piece somewhere: mostly refused
            text.insert(random_() % (text.size() + 1), pieces[random_() % std::size(pieces)]);
        }
        compareReading(test::u16(text), u'.');
        if (i % 16 == 0) {
            compareReading(test::withSeparator(text, u','), u',');
        }
    }
}

// Texts just beside the points where the double or the extended rounding turns:
// the exact midpoints between neighbouring values, cut or nudged.
TEST_F(X87Oracle, NearTies) {
    for (int i = 0; i < 20000; ++i) {
        const bool extendedTie = i % 2 == 1;
        const unsigned precision = extendedTie ? 64 : 53;
        // Setting the top bit gives the significand exactly the wanted number of bits.
        std::uint64_t significand = random_() | (std::uint64_t{1} << (precision - 1));
        // The mask is built only for 53 bits, as shifting a 64-bit value by 64 is undefined.
        if (precision < 64) {
            significand &= (std::uint64_t{1} << precision) - 1;
        }
        // Puts the neighbours between about 2^-1131 and 2^1069, past both ends of the double
        // range.
        const int exponent = static_cast<int>(random_() % 2200) - 1130 - static_cast<int>(precision);
        // (2m + 1) x 2^(exponent - 1): halfway between m and m + 1 units of 2^exponent.
        std::string exact = test::exactDecimal((test::BigInteger(significand) << 1) + 1, exponent - 1);
        const std::size_t mark = exact.find('E');
        std::string digits = exact.substr(0, mark);
        long long scale = mark == std::string::npos ? 0 : std::stoll(exact.substr(mark + 1));
        // Cutting nonzero digits leaves the text just below the midpoint; every digit cut raises
        // the scale by one.
        const std::size_t keep = std::min(digits.size(), std::size_t{17} + random_() % 30);
        scale += static_cast<long long>(digits.size() - keep);
        digits.resize(keep);
        // Raising the last kept digit moves a cut text just above the midpoint. A 9 is left alone
        // because ++ would turn it into ':'.
        if (random_() % 3 == 0 && digits.back() != '9') {
            ++digits.back();
        }
        compareReading(test::u16(digits + "e" + std::to_string(scale)), u'.');
        // The same number with all digits in the fraction: "123e2" and "0.123e5" both scale 123 by
        // 10^2, so the results must agree with the core's in both forms.
        compareReading(test::u16("0." + digits + "e" + std::to_string(scale + static_cast<long long>(keep))), u'.');
    }
}

TEST_F(X87Oracle, ExtremeAndLongTexts) {
    for (int i = 0; i < 3000; ++i) {
        const int exponent = static_cast<int>(random_() % 400);
        const std::string mantissa = randomDigits(random_, 1 + random_() % 40);
        // The bases lie near the subnormal and normal limits of the extended and the double
        // format, and the added -20 to 19 crosses them.
        for (const int base : {-4951, -4932, -324, -308, 308, 4900}) {
            compareReading(test::u16(mantissa + "e" + std::to_string(base + exponent % 40 - 20)), u'.');
        }
        if (i % 10 == 0) {
            // From 4933 significant digits on, the accumulator itself can overflow before any
            // scaling.
            compareReading(test::u16(randomDigits(random_, 4900 + random_() % 60)), u'.');
            // Up to 399 zeros and 4900 digits after the point can push the scaling exponent below
            // -5120, where power10 returns zero.
            compareReading(test::u16("0." + std::string(random_() % 400, '0') + randomDigits(random_, 4900) + "e" +
                                     std::to_string(random_() % 5000)),
                           u'.');
        }
        if (i % 100 == 0) {
            compareReading(test::u16(randomDigits(random_, 20000) + "e-4999"), u'.');
        }
        // Across 2^64, where the digit accumulator leaves exact integers.
        compareReading(test::u16("1844674407370955161" + randomDigits(random_, 1 + random_() % 3)), u'.');
    }
}

TEST_F(X87Oracle, AnySeparatorCodeUnit) {
    const char16_t separators[] = {u' ', u'+', u'-', u'E', u'e', u'0', u'7', u'\0', u'x', 0xD800, 0xFFFF};
    const std::u16string alphabet = u" +-.Ee0123456789x";
    for (int i = 0; i < 40000; ++i) {
        const char16_t separator = separators[random_() % std::size(separators)];
        std::u16string text;
        for (std::size_t n = random_() % 12; n > 0; --n) {
            // A quarter of the code units are separators on purpose, so they often land where a
            // sign, a blank, a digit or an exponent mark could stand too.
            text += random_() % 4 == 0 ? separator : alphabet[random_() % alphabet.size()];
        }
        compareReading(text, separator);
    }
}

TEST_F(X87Oracle, RandomDoubles) {
    for (int i = 0; i < 300000; ++i) {
        // Random bit patterns include both signs, infinities and NaNs.
        compareWriting(test::doubleFromBits(random_()));
    }
    for (int i = 0; i < 50000; ++i) {
        // A shift of at least 12 clears the sign and exponent bits; longer ones reach down to 1
        // and 0.
        compareWriting(test::doubleFromBits(random_() >> (12 + random_() % 52)));  // subnormals
    }
}

TEST_F(X87Oracle, DoublesNearFifteenDigitTies) {
    const TFormatSettings settings{u'.'};
    for (int i = 0; i < 100000; ++i) {
        // 15 digits, then 5, then a few more: the 16th digit decides after the 18-digit rounding.
        std::string text = "1";
        text += randomDigits(random_, 14);
        text += '5';
        text += randomDigits(random_, random_() % 4);
        Extended value;
        // Exponents from -340 to 299 after 16 to 19 digits go beyond both ends of the double
        // range, so zero and infinity are written as well.
        ASSERT_TRUE(TextToFloat(test::u16(text + "e" + std::to_string(static_cast<int>(random_() % 640) - 340)), value,
                                settings));
        FloatStatus status;
        const double v = extToDouble(value, status);
        compareWriting(v);
        compareWriting(-v, u',');
    }
    // Small integers over powers of two, like 1699 / 2^32, and the edges of the range.
    for (int i = 0; i < 20000; ++i) {
        compareWriting(std::ldexp(static_cast<double>(random_() % 100000), -static_cast<int>(random_() % 1100)));
    }
    // The smallest and the largest subnormal, the smallest normal and the largest finite double.
    for (const std::uint64_t bits : {0x1ULL, 0xFFFFFFFFFFFFFULL, 0x10000000000000ULL, 0x7FEFFFFFFFFFFFFFULL}) {
        compareWriting(test::doubleFromBits(bits));
    }
}

// The digest of texts that WriteDoubles expects of FloatToStr on every target is the one
// these native steps give.
TEST_F(X87Oracle, RecordedWritingDigest) {
    EXPECT_EQ(test::hexBits(test::writingDigest([](double v) { return nativeWrite(v, u'.'); })), test::WritingDigest);
}

#else

// Shares its suite name with the fixture above, which GoogleTest permits only because one of the
// two branches is compiled.
TEST(X87Oracle, NeedsTheX87Unit) {
    GTEST_SKIP() << "no 64-bit long double on this target";
}

#endif

}  // namespace
}  // namespace vellaro
