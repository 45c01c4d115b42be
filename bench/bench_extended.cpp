// The software extended format against the native double operation and, on x86-64,
// the x87 unit's long double operation, on the same random normal operands.
// The "per_op" counter is the time of one operation.

#include <benchmark/benchmark.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "vellaro/extended.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define VELLARO_BENCH_X87 1
#endif

namespace {

using vellaro::Extended;
using vellaro::FloatStatus;

constexpr std::size_t OperandCount = 4096;

// Normal operands of moderate size, as the reading and writing of numbers meet them.
struct Operands {
    std::vector<Extended> a;
    std::vector<Extended> b;
    std::vector<double> da;
    std::vector<double> db;

    Operands() {
        std::mt19937_64 random(42);
        std::uniform_int_distribution<int> exponent(-60, 60);
        for (std::size_t i = 0; i < OperandCount; ++i) {
            const bool sign = (random() & 1) != 0;
            a.push_back(vellaro::makeExtended(
                    sign, static_cast<std::uint16_t>(vellaro::ExtendedExponentBias + exponent(random)),
                    random() | vellaro::ExtendedIntegerBit));
            b.push_back(vellaro::makeExtended(
                    false, static_cast<std::uint16_t>(vellaro::ExtendedExponentBias + exponent(random)),
                    random() | vellaro::ExtendedIntegerBit));
            da.push_back(vellaro::extToDouble(a.back(), ignored));
            db.push_back(vellaro::extToDouble(b.back(), ignored));
        }
    }

    FloatStatus ignored;
};

const Operands& operands() {
    static const Operands instance;
    return instance;
}

void setPerOperation(benchmark::State& state) {
    state.counters["per_op"] =
            benchmark::Counter(static_cast<double>(OperandCount),
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <Extended (*Operation)(Extended, Extended, FloatStatus&) noexcept>
void softwareBinary(benchmark::State& state) {
    const Operands& ops = operands();
    for (auto _ : state) {
        FloatStatus status;
        for (std::size_t i = 0; i < OperandCount; ++i) {
            Extended result = Operation(ops.a[i], ops.b[i], status);
            benchmark::DoNotOptimize(result);
        }
        benchmark::DoNotOptimize(status);
    }
    setPerOperation(state);
}

template <typename Float, typename Operation>
void nativeBinary(benchmark::State& state, const std::vector<Float>& a, const std::vector<Float>& b,
                  Operation operation) {
    for (auto _ : state) {
        for (std::size_t i = 0; i < OperandCount; ++i) {
            Float result = operation(a[i], b[i]);
            benchmark::DoNotOptimize(result);
        }
    }
    setPerOperation(state);
}

template <auto Operation>
void softwareUnary(benchmark::State& state) {
    const Operands& ops = operands();
    for (auto _ : state) {
        FloatStatus status;
        for (std::size_t i = 0; i < OperandCount; ++i) {
            auto result = Operation(ops.a[i], status);
            benchmark::DoNotOptimize(result);
        }
        benchmark::DoNotOptimize(status);
    }
    setPerOperation(state);
}

template <typename Float, typename Operation>
void nativeUnary(benchmark::State& state, const std::vector<Float>& a, Operation operation) {
    for (auto _ : state) {
        for (std::size_t i = 0; i < OperandCount; ++i) {
            auto result = operation(a[i]);
            benchmark::DoNotOptimize(result);
        }
    }
    setPerOperation(state);
}

void BM_extAdd(benchmark::State& state) {
    softwareBinary<vellaro::extAdd>(state);
}
void BM_extMul(benchmark::State& state) {
    softwareBinary<vellaro::extMul>(state);
}
void BM_extDiv(benchmark::State& state) {
    softwareBinary<vellaro::extDiv>(state);
}

void BM_doubleAdd(benchmark::State& state) {
    nativeBinary(state, operands().da, operands().db, [](double x, double y) { return x + y; });
}
void BM_doubleMul(benchmark::State& state) {
    nativeBinary(state, operands().da, operands().db, [](double x, double y) { return x * y; });
}
void BM_doubleDiv(benchmark::State& state) {
    nativeBinary(state, operands().da, operands().db, [](double x, double y) { return x / y; });
}

void BM_extToDouble(benchmark::State& state) {
    softwareUnary<vellaro::extToDouble>(state);
}

// The native narrowing baseline: double to float.
void BM_doubleToFloat(benchmark::State& state) {
    nativeUnary(state, operands().da, [](double x) { return static_cast<float>(x); });
}

void BM_extRoundToInt(benchmark::State& state) {
    softwareUnary<vellaro::extRoundToInt>(state);
}

// std::rint, like frndint and extRoundToInt, rounds in the current mode and raises inexact;
// std::nearbyint would also save and restore the floating-point environment.
void BM_doubleRoundToInt(benchmark::State& state) {
    nativeUnary(state, operands().da, [](double x) { return std::rint(x); });
}

// One digit of the number reading: accumulator * 10 + digit, each step rounded, a chain
// in which every step waits for the one before; "per_op" is the time of one digit (two operations).
void BM_extDigitStep(benchmark::State& state) {
    FloatStatus status;
    const Extended ten = vellaro::extFromUint64(10);
    Extended digits[10];
    for (std::uint64_t d = 0; d < 10; ++d) {
        digits[d] = vellaro::extFromUint64(d);
    }
    for (auto _ : state) {
        Extended accumulator = vellaro::ExtendedPositiveZero;
        for (std::size_t i = 0; i < OperandCount; ++i) {
            accumulator = vellaro::extAdd(vellaro::extMul(accumulator, ten, status), digits[i % 10], status);
            // Keep the accumulator in range: restart every 400 digits.
            if (i % 400 == 399) {
                accumulator = vellaro::ExtendedPositiveZero;
            }
        }
        benchmark::DoNotOptimize(accumulator);
    }
    setPerOperation(state);
}

#if defined(VELLARO_BENCH_X87)

// The same operations on the x87 unit (as it runs under the default 64-bit precision).
struct X87Operands {
    std::vector<long double> a;
    std::vector<long double> b;

    X87Operands() {
        for (std::size_t i = 0; i < OperandCount; ++i) {
            a.push_back(toLongDouble(operands().a[i]));
            b.push_back(toLongDouble(operands().b[i]));
        }
    }

    static long double toLongDouble(Extended x) {
        struct Bytes {
            std::uint64_t significand;
            std::uint16_t signExponent;
            std::uint16_t padding[3];
        };
        static_assert(sizeof(Bytes) == sizeof(long double));
        return std::bit_cast<long double>(Bytes{x.significand, x.signExponent, {}});
    }
};

const X87Operands& x87Operands() {
    static const X87Operands instance;
    return instance;
}

void BM_x87Add(benchmark::State& state) {
    nativeBinary(state, x87Operands().a, x87Operands().b, [](long double x, long double y) { return x + y; });
}
void BM_x87Mul(benchmark::State& state) {
    nativeBinary(state, x87Operands().a, x87Operands().b, [](long double x, long double y) { return x * y; });
}
void BM_x87Div(benchmark::State& state) {
    nativeBinary(state, x87Operands().a, x87Operands().b, [](long double x, long double y) { return x / y; });
}

void BM_x87ToDouble(benchmark::State& state) {
    nativeUnary(state, x87Operands().a, [](long double x) { return static_cast<double>(x); });
}

// The bare instruction, as extRoundToInt stands for it: no library call around it.
long double frndint(long double x) {
    asm("frndint" : "+t"(x));
    return x;
}

void BM_x87RoundToInt(benchmark::State& state) {
    nativeUnary(state, x87Operands().a, frndint);
}

#define VELLARO_X87_BENCHMARK(name) BENCHMARK(name)
#else
#define VELLARO_X87_BENCHMARK(name)
#endif

// Side by side: software, native double, x87 long double.
BENCHMARK(BM_extAdd);
BENCHMARK(BM_doubleAdd);
VELLARO_X87_BENCHMARK(BM_x87Add);
BENCHMARK(BM_extMul);
BENCHMARK(BM_doubleMul);
VELLARO_X87_BENCHMARK(BM_x87Mul);
BENCHMARK(BM_extDiv);
BENCHMARK(BM_doubleDiv);
VELLARO_X87_BENCHMARK(BM_x87Div);
BENCHMARK(BM_extToDouble);
BENCHMARK(BM_doubleToFloat);
VELLARO_X87_BENCHMARK(BM_x87ToDouble);
BENCHMARK(BM_extRoundToInt);
BENCHMARK(BM_doubleRoundToInt);
VELLARO_X87_BENCHMARK(BM_x87RoundToInt);
BENCHMARK(BM_extDigitStep);

}  // namespace
