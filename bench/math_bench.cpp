// SPDX-License-Identifier: GPL-3.0-or-later
// The correctly rounded sin, cos, tan, ln and pow beside the system
// library's on the same arguments, the kinds users type: ns per call, and
// the share of calls that the quick step could not round (fallback_share).
// FallbackShare/<function> counts it over 1,000,000 arguments of every kind
// that the tests draw.

#include "engine/correct_math.h"

#include "math_samples.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace tallyleaf;
using tallyleaf::test::Random;
using tallyleaf::test::SampleKind;

// Arguments in each typical set. The report function takes iterations * Count as the number of
// calls, so a benchmark that ends in it must make exactly this many calls per iteration.
constexpr std::size_t Count = 4096;

// One call's arguments share an index: x[i] goes with y[i]. Both vectors are filled for every
// kind, and the one-argument functions read x alone.
struct Arguments {
    std::vector<double> x;
    std::vector<double> y;
};

/// Count arguments drawn evenly from the given kinds.
Arguments draw(const std::vector<SampleKind> &kinds, std::size_t count, std::uint64_t seed)
{
    Random random(seed);
    Arguments a;
    for (std::size_t i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0;
        // The kinds take turns, so 4096 arguments over three kinds split 1366, 1365 and 1365. The
        // list must not be empty, as the remainder would divide by zero. A kind that leaves y
        // alone leaves it at 0.
        kinds[i % kinds.size()].draw(random, x, y);
        a.x.push_back(x);
        a.y.push_back(y);
    }
    return a;
}

/// What users type most: angles and typed decimals, typed decimals for ln,
/// decimal bases with integer, half and decimal exponents.
const Arguments &typical(int function)
{
    // All three sets are drawn on the first call and kept, so the system and the correct variant
    // of a function run on the same arguments.
    static const Arguments angles = draw({test::angleKinds()[0], test::angleKinds()[1]}, Count, 1);
    static const Arguments logs = draw({test::logKinds()[0]}, Count, 2);
    static const Arguments powers =
        draw({test::powerKinds()[0], test::powerKinds()[1], test::powerKinds()[2]}, Count, 3);
    // The numbering is 0 sin, 1 cos, 2 tan, 3 ln, 4 pow, and FallbackShare uses the same one.
    return function < 3 ? angles : function == 3 ? logs : powers;
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);

// The standard functions are overloaded; these wrappers give each a single double signature to
// pass as a template argument.
double systemSin(double x) { return std::sin(x); }
double systemCos(double x) { return std::cos(x); }
double systemTan(double x) { return std::tan(x); }
double systemLog(double x) { return std::log(x); }
double systemPow(double x, double y) { return std::pow(x, y); }

// The fallback counter keeps running across benchmarks, so the caller reads it just before its
// loop and only the difference counts here.
void report(benchmark::State &state, std::uint64_t fallbacksBefore)
{
    const auto calls = static_cast<double>(state.iterations() * Count);
    // The rate is calls per second and the inversion makes it seconds per call: 4096 calls in
    // 40.96 µs come out as 10 ns.
    state.counters["ns_per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["fallback_share"] = static_cast<double>(correctMathFallbacks() - fallbacksBefore) / calls;
}

// The function is a template argument, not a run-time pointer, so the compiler knows the callee
// inside the timed loop.
template <Unary F> void unary(benchmark::State &state, int function)
{
    const Arguments &a = typical(function);
    const std::uint64_t before = correctMathFallbacks();
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : a.x)
            sum += F(x);
        // Without a use of the sum, the compiler could drop calls whose results nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    report(state, before);
}

template <Binary F> void binary(benchmark::State &state)
{
    const Arguments &a = typical(4);
    const std::uint64_t before = correctMathFallbacks();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 0; i < Count; ++i)
            sum += F(a.x[i], a.y[i]);
        benchmark::DoNotOptimize(sum);
    }
    report(state, before);
}

void sin_system(benchmark::State &state) { unary<systemSin>(state, 0); }
void sin_correct(benchmark::State &state) { unary<correctSin>(state, 0); }
void cos_system(benchmark::State &state) { unary<systemCos>(state, 1); }
void cos_correct(benchmark::State &state) { unary<correctCos>(state, 1); }
void tan_system(benchmark::State &state) { unary<systemTan>(state, 2); }
void tan_correct(benchmark::State &state) { unary<correctTan>(state, 2); }
void ln_system(benchmark::State &state) { unary<systemLog>(state, 3); }
void ln_correct(benchmark::State &state) { unary<correctLog>(state, 3); }
void pow_system(benchmark::State &state) { binary<systemPow>(state); }
void pow_correct(benchmark::State &state) { binary<correctPow>(state); }
BENCHMARK(sin_system);
BENCHMARK(sin_correct);
BENCHMARK(cos_system);
BENCHMARK(cos_correct);
BENCHMARK(tan_system);
BENCHMARK(tan_correct);
BENCHMARK(ln_system);
BENCHMARK(ln_correct);
BENCHMARK(pow_system);
BENCHMARK(pow_correct);

/// The share of 1,000,000 calls of every kind of argument that fall back.
void FallbackShare(benchmark::State &state)
{
    const int function = static_cast<int>(state.range(0));
    const std::vector<SampleKind> &kinds = function < 3 ? test::angleKinds()
                                          : function == 3 ? test::logKinds()
                                                          : test::powerKinds();
    // Drawn before the loop, so that the million draws stay out of the measured time.
    const Arguments a = draw(kinds, 1'000'000, 4);
    // The order must follow the function numbers, since the benchmark's argument indexes this
    // table. The lambdas drop y to give all five one signature.
    const Binary functions[] = {
        [](double x, double) { return correctSin(x); }, [](double x, double) { return correctCos(x); },
        [](double x, double) { return correctTan(x); }, [](double x, double) { return correctLog(x); },
        correctPow,
    };
    const std::uint64_t before = correctMathFallbacks();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 0; i < a.x.size(); ++i)
            sum += functions[function](a.x[i], a.y[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["fallback_share"] =
        static_cast<double>(correctMathFallbacks() - before) / static_cast<double>(state.iterations() * a.x.size());
}
// One iteration is enough: the arguments are fixed, so another pass would repeat the same calls.
BENCHMARK(FallbackShare)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
