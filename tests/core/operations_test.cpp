// The five operations and their log lines, from the two field texts to the line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/exact_values.h"
#include "support/text.h"
#include "vellaro/exceptions.h"
#include "vellaro/operations.h"

namespace vellaro {
namespace {

using test::bitsOf;
using test::printable;
using test::withSeparator;

// Follows two field texts through reading, computing and formatting, and compares the finished log
// line with a fixed one. A table of cases drives that whole path, with readOperand turning each
// text into a double and logLine working from the two doubles alone. The other tests take the
// steps singly: the operator texts, the rounding and signed results of compute, and the error for
// refused text along with its UTF-8 form.
struct LoggedCase {
    const char* edit1;
    const char* edit2;
    Operation operation;
    const char16_t* line;  // with "." standing for the separator
};

// Both operands are printed from their doubles, so "0002" comes back as 2, "1E400" as INF and "-0"
// as 0, although its sign still turns 5/0 into -INF. Numbers show at most 15 significant digits:
// 1E15+1 needs 16 and prints as 1E15, while 100000000000001 fits. Procent is a percent of b, 50 of
// 200 giving 100.
constexpr LoggedCase LoggedCases[] = {
        {"2", "3", Operation::Plus, u"2+3=5"},
        {"3", "5", Operation::Minus, u"3-5=-2"},
        {"3", "-5", Operation::Minus, u"3--5=8"},
        {"0.1", "0.2", Operation::Plus, u"0.1+0.2=0.3"},
        {"1", "3", Operation::Delen, u"1/3=0.333333333333333"},
        {"2", "3", Operation::Delen, u"2/3=0.666666666666667"},
        {"7", "2", Operation::Delen, u"7/2=3.5"},
        {"50", "200", Operation::Procent, u"50\u043E\u0442%200=100"},
        {"10", "3", Operation::Procent, u"10\u043E\u0442%3=0.3"},
        {"5", "0", Operation::Delen, u"5/0=INF"},
        {"-5", "0", Operation::Delen, u"-5/0=-INF"},
        {"5", "-0", Operation::Delen, u"5/0=-INF"},
        {"0", "0", Operation::Delen, u"0/0=NAN"},
        {"-2", "0", Operation::Umnog, u"-2*0=0"},
        {"1E308", "10", Operation::Umnog, u"1E308*10=INF"},
        {"1E308", "1E308", Operation::Plus, u"1E308+1E308=INF"},
        {"1E300", "1E10", Operation::Umnog, u"1E300*10000000000=INF"},
        {"1E300", "1E10", Operation::Procent, u"1E300\u043E\u0442%10000000000=1E308"},
        {"1E-300", "1E-300", Operation::Umnog, u"1E-300*1E-300=0"},
        {"1E-200", "1E-120", Operation::Umnog, u"1E-200*1E-120=9.99988867182683E-321"},
        {"1E400", "1", Operation::Plus, u"INF+1=INF"},
        {"1E400", "1E400", Operation::Minus, u"INF-INF=NAN"},
        {"0", "1E400", Operation::Umnog, u"0*INF=NAN"},
        {"1E15", "1", Operation::Plus, u"1E15+1=1E15"},
        {"100000000000000", "1", Operation::Plus, u"100000000000000+1=100000000000001"},
        {"123456789", "987654321", Operation::Umnog, u"123456789*987654321=1.21932631112635E17"},
        {"1699", "4294967296", Operation::Delen, u"1699/4294967296=3.95579263567925E-7"},
        {"4.94065645841247E-324", "2", Operation::Delen, u"4.94065645841247E-324/2=0"},
        {"0002", "2.50", Operation::Umnog, u"2*2.5=5"},
};

TEST(LogLine, FromFieldTextsToTheLine) {
    // The same separator goes into the operands, the settings and the expected line, so reading
    // and formatting must both honour it.
    for (const char16_t separator : {u'.', u','}) {
        const TFormatSettings settings{separator};
        for (const LoggedCase& c : LoggedCases) {
            const double a = readOperand(withSeparator(c.edit1, separator), settings);
            const double b = readOperand(withSeparator(c.edit2, separator), settings);
            EXPECT_EQ(logLine(c.operation, a, b, settings), withSeparator(c.line, separator))
                    << c.edit1 << " " << printable(operatorText(c.operation)) << " " << c.edit2;
        }
    }
}

TEST(Operations, OperatorTexts) {
    EXPECT_EQ(operatorText(Operation::Plus), u"+");
    EXPECT_EQ(operatorText(Operation::Minus), u"-");
    EXPECT_EQ(operatorText(Operation::Umnog), u"*");
    EXPECT_EQ(operatorText(Operation::Delen), u"/");
    // The first two code units are Cyrillic, U+043E and U+0442; a Latin "o" in their place would
    // look the same and fail.
    EXPECT_EQ(operatorText(Operation::Procent), std::u16string_view(u"\u043E\u0442\u0025"));
}

TEST(Operations, OneExtendedRoundingThenDouble) {
    // 1 + (2^-53 + 2^-105): the extended rounding drops 2^-105 and leaves 1 + 2^-53, exactly
    // halfway between two doubles, which goes to the even one, 1. Rounded once it would be
    // 1 + 2^-52.
    const double justAboveHalfUlp = test::doubleFromBits(0x3CA0000000000001ULL);
    EXPECT_EQ(bitsOf(compute(Operation::Plus, 1.0, justAboveHalfUlp)), bitsOf(1.0));
    // Subtracting the negated operand forms the same sum, so it must round twice in the same way.
    EXPECT_EQ(bitsOf(compute(Operation::Minus, 1.0, -justAboveHalfUlp)), bitsOf(1.0));
}

// Invalid operations give NaN and division by zero a signed infinity, without raising. Zeros are
// compared by bits because -0.0 == 0.0 holds.
TEST(Operations, EdgesOfTheMaskedEnvironment) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(compute(Operation::Minus, inf, inf)));
    EXPECT_TRUE(std::isnan(compute(Operation::Delen, inf, inf)));
    EXPECT_TRUE(std::isnan(compute(Operation::Umnog, 0.0, -inf)));
    EXPECT_EQ(bitsOf(compute(Operation::Delen, -3.0, inf)), bitsOf(-0.0));
    EXPECT_EQ(bitsOf(compute(Operation::Delen, -3.0, 0.0)), bitsOf(-inf));
    // -50 * 0 / 100 keeps the minus sign, which a log line would not show.
    EXPECT_EQ(bitsOf(compute(Operation::Procent, -50.0, 0.0)), bitsOf(-0.0));
}

// With "." as separator the comma is refused, and the message quotes the text with its outer
// blanks intact.
TEST(ReadOperand, RefusedTextRaisesWithTheText) {
    const TFormatSettings settings{u'.'};
    try {
        readOperand(u" 1,5 ", settings);
        // Reached only when nothing was thrown; without it a silent acceptance would pass.
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), u"' 1,5 ' is not a valid floating point value");
        EXPECT_STREQ(error.what(), "' 1,5 ' is not a valid floating point value");
    }
}

TEST(Exception, WhatIsTheMessageInUtf8) {
    const Exception plain(u"\u043E\u0442% \U0001F600 x");
    // U+1F600 is a surrogate pair in UTF-16 and must be joined into one four-byte sequence.
    EXPECT_STREQ(plain.what(), "\xD0\xBE\xD1\x82% \xF0\x9F\x98\x80 x");
    // An unpaired surrogate, as a field may hold one, becomes U+FFFD.
    const Exception broken(std::u16string{u'a', char16_t{0xD800}, u'b', char16_t{0xDC00}});
    // The literal is split because "b" is a hex digit and would otherwise extend the \xBD escape.
    EXPECT_STREQ(broken.what(),
                 "a\xEF\xBF\xBD"
                 "b\xEF\xBF\xBD");
    // The replacement affects only what(); Message keeps the four original code units, unpaired
    // surrogates included.
    EXPECT_EQ(broken.Message().size(), 4u);
}

}  // namespace
}  // namespace vellaro
