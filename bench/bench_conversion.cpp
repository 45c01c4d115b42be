// Reading and writing numbers, each side by side with the C library's conversion of
// the same inputs in the same run: FloatToStr against snprintf("%.15g"), StrToFloat
// against strtod. Compare the pairs' times per item.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "vellaro/conversion.h"
#include "vellaro/operations.h"

namespace {

using vellaro::TFormatSettings;

// The texts below write their fraction with the same '.', which strtod also expects in the C
// locale a program starts in, so both sides of a pair read the same numbers.
const TFormatSettings Settings{u'.'};

// Call it after the timing loop, when state.iterations() holds the final count: 1,000 passes over
// 4,096 values make 4,096,000 items.
void countItems(benchmark::State& state, std::size_t perIteration) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(perIteration));
}

// Random bit patterns spread the values over the whole exponent range, not just around 1. The
// fixed seed gives both benchmarks of a pair the same values.
std::vector<double> randomDoubles() {
    std::mt19937_64 random(42);
    std::vector<double> values;
    while (values.size() < 4096) {
        const double v = std::bit_cast<double>(random());
        // Infinity minus infinity and NaN minus NaN are both NaN, which never equals 0. Rejected
        // patterns are drawn again, so the list still ends with 4,096 values.
        if (v - v == 0) {  // finite
            values.push_back(v);
        }
    }
    return values;
}

std::vector<double> shortDecimals() {
    std::vector<double> values;
    for (const char16_t* text : {u"0.1", u"2.5", u"12345.678", u"3.14159", u"100", u"0.001", u"-42.42", u"999.99",
                                 u"1e-5", u"0.3", u"7", u"1234567.89"}) {
        values.push_back(vellaro::readOperand(text, Settings));
    }
    return values;
}

// Both lists hold the same texts in the same order: strtod reads the narrow ones, StrToFloat the
// wide ones.
struct Texts {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
};

Texts shortTexts() {
    std::mt19937_64 random(7);
    Texts texts;
    for (int i = 0; i < 4096; ++i) {
        std::string t = random() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 17);
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            // A point drawn as 0 or as digits is never written, so no text starts or ends with a
            // separator. With 3 digits, point runs from 0 to 3 and only 1 and 2 show.
            if (d == point && d != 0) {
                t += '.';
            }
            t += static_cast<char>('0' + random() % 10);
        }
        if (random() % 4 == 0) {
            t += 'e';
            // The exponent runs from -30 to 29; to_string writes a minus but no plus, as in "e-30"
            // and "e29".
            t += std::to_string(static_cast<int>(random() % 60) - 30);
        }
        texts.narrow.push_back(t);
        // The texts are pure ASCII, so widening each char gives its UTF-16 code unit.
        texts.wide.emplace_back(t.begin(), t.end());
    }
    return texts;
}

Texts oneText(const std::string& t) {
    return {{t}, {std::u16string(t.begin(), t.end())}};
}

// A valid text of the given length: leading zeros, then 17 digits and a fraction.
Texts longText(std::size_t length) {
    // The tail takes 24 characters (17 digits, the point, 6 digits), so 10,000 gives 9,976 zeros.
    // The length must be at least 24, or the unsigned subtraction wraps.
    return oneText(std::string(length - 24, '0') + "12345678901234567.123456");
}

// The zeros after the separator: "0.", zeros, then 17 digits.
Texts longFraction(std::size_t length) {
    // The 19 is "0." plus 17 digits, and the least length allowed. At 10,000 the value is about
    // 1.2e-9982, far below the smallest double.
    return oneText("0." + std::string(length - 19, '0') + "12345678901234567");
}

// "0." and random digits, none of them a leading zero: every digit counts.
Texts manyDigits(std::size_t length) {
    std::mt19937_64 random(3);
    std::string t = "0.";
    while (t.size() < length) {
        t += static_cast<char>('1' + random() % 9);
    }
    return oneText(t);
}

void FloatToStrValues(benchmark::State& state, const std::vector<double>& values) {
    for (auto _ : state) {
        for (const double v : values) {
            benchmark::DoNotOptimize(vellaro::FloatToStr(v, Settings));
        }
    }
    countItems(state, values.size());
}

void SnprintfValues(benchmark::State& state, const std::vector<double>& values) {
    // The longest "%.15g" result for a double takes 22 characters, as in -1.23456789012345e-308,
    // plus the terminating null.
    char buffer[40];
    for (auto _ : state) {
        for (const double v : values) {
            benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15g", v));
            // DoNotOptimize covers only the returned length; this makes the compiler treat the
            // written characters as used too.
            benchmark::ClobberMemory();
        }
    }
    countItems(state, values.size());
}

void FloatToStrRandomDoubles(benchmark::State& state) {
    // The values are built as an argument, before the loop starts, so their making is not timed.
    FloatToStrValues(state, randomDoubles());
}
void SnprintfRandomDoubles(benchmark::State& state) {
    SnprintfValues(state, randomDoubles());
}
void FloatToStrShortDecimals(benchmark::State& state) {
    FloatToStrValues(state, shortDecimals());
}
void SnprintfShortDecimals(benchmark::State& state) {
    SnprintfValues(state, shortDecimals());
}

void StrToFloatTexts(benchmark::State& state, const Texts& texts) {
    for (auto _ : state) {
        for (const std::u16string& t : texts.wide) {
            benchmark::DoNotOptimize(vellaro::StrToFloat(t, Settings));
        }
    }
    countItems(state, texts.wide.size());
}

void StrtodTexts(benchmark::State& state, const Texts& texts) {
    for (auto _ : state) {
        for (const std::string& t : texts.narrow) {
            benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
        }
    }
    countItems(state, texts.narrow.size());
}

void StrToFloatShortTexts(benchmark::State& state) {
    StrToFloatTexts(state, shortTexts());
}
void StrtodShortTexts(benchmark::State& state) {
    StrtodTexts(state, shortTexts());
}

// One text of state.range(0) code units, made by makeText and read by readTexts.
void readLongText(benchmark::State& state, Texts (*makeText)(std::size_t),
                  void (*readTexts)(benchmark::State&, const Texts&)) {
    // This runs the whole timing loop, so the iteration count is final when the next line uses it.
    readTexts(state, makeText(static_cast<std::size_t>(state.range(0))));
    // Counts one byte per code unit on both sides, though a wide one takes two, so the rates
    // compare as characters per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void StrToFloatLongText(benchmark::State& state) {
    readLongText(state, longText, StrToFloatTexts);
}
void StrtodLongText(benchmark::State& state) {
    readLongText(state, longText, StrtodTexts);
}
void StrToFloatLongFraction(benchmark::State& state) {
    readLongText(state, longFraction, StrToFloatTexts);
}
void StrtodLongFraction(benchmark::State& state) {
    readLongText(state, longFraction, StrtodTexts);
}
void StrToFloatManyDigits(benchmark::State& state) {
    readLongText(state, manyDigits, StrToFloatTexts);
}
void StrtodManyDigits(benchmark::State& state) {
    readLongText(state, manyDigits, StrtodTexts);
}

}  // namespace

BENCHMARK(FloatToStrRandomDoubles);
BENCHMARK(SnprintfRandomDoubles);
BENCHMARK(FloatToStrShortDecimals);
BENCHMARK(SnprintfShortDecimals);
BENCHMARK(StrToFloatShortTexts);
BENCHMARK(StrtodShortTexts);
// Each length is ten times the one before, so time that grows more than tenfold between steps
// shows a cost worse than linear.
BENCHMARK(StrToFloatLongText)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(StrtodLongText)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(StrToFloatLongFraction)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(StrtodLongFraction)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
// Below the about 4,930 digits at which the accumulator leaves the extended range.
BENCHMARK(StrToFloatManyDigits)->Arg(100)->Arg(1'000)->Arg(4'900);
// Takes the same lengths as its partner to keep the pair comparable; "0." is part of the length,
// so 4,900 means 4,898 digits.
BENCHMARK(StrtodManyDigits)->Arg(100)->Arg(1'000)->Arg(4'900);
