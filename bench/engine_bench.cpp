// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluates whole notes of realistic content, as the window does after
// every keystroke: split the text into lines, then evaluate every line.

#include "engine/calc_engine.h"
#include "sample_note.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using tallyleaf::bench::makeNote;

void setCounters(benchmark::State &state, std::size_t lines)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
    state.counters["ns_per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

/// What the window does on every change: split the text, evaluate all lines.
void NoteFromText(benchmark::State &state)
{
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::u16string note = makeNote(lines);
    for (auto _ : state) {
        std::vector<tallyleaf::LineResult> results =
            tallyleaf::CalcEngine(tallyleaf::CalcEngine::splitLines(note)).evaluate();
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, lines);
}
BENCHMARK(NoteFromText)->Arg(1'000)->Arg(10'000)->Arg(100'000);

/// The evaluation alone, over lines split beforehand.
void EvaluateOnly(benchmark::State &state)
{
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::u16string note = makeNote(lines);
    const tallyleaf::CalcEngine engine(tallyleaf::CalcEngine::splitLines(note));
    for (auto _ : state) {
        std::vector<tallyleaf::LineResult> results = engine.evaluate();
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, lines);
}
BENCHMARK(EvaluateOnly)->Arg(1'000)->Arg(10'000)->Arg(100'000);

/// What a key on line 1 costs the engine once the whole note is evaluated:
/// going back to the first line and evaluating the lines in view again. The
/// names of the sample note are assigned once every 20 lines, so going back
/// forgets thousands of assignments of each.
void RewindToFirstLine(benchmark::State &state)
{
    constexpr std::size_t LinesInView = 40;
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::u16string note = makeNote(lines);
    const std::vector<std::u16string_view> split = tallyleaf::CalcEngine::splitLines(note);
    tallyleaf::NoteEvaluator evaluator(tallyleaf::NoteEvaluator::History::Full);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = evaluator.lineCount(); i < split.size(); ++i)
            evaluator.evaluateNext(split[i]);
        state.ResumeTiming();
        evaluator.rewind(0);
        for (std::size_t i = 0; i < LinesInView; ++i)
            benchmark::DoNotOptimize(evaluator.evaluateNext(split[i]));
    }
}
BENCHMARK(RewindToFirstLine)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
