// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's path through a note: decode the UTF-8 input,
// evaluate every line, encode the results as output text. Each step alone,
// and the whole path, over a note of arithmetic lines. Beside them, the
// floor: the parts of the work that any evaluation of this note has to do,
// each timed alone (CliFloor*).
//
//   cli_bench [Google Benchmark options]
//   cli_bench --write-cli-note FILE [--lines N]   writes the note, for timing
//                                                 tallyleaf-eval on it

#include "engine/calc_engine.h"
#include "engine/correct_math.h"
#include "engine/number_format.h"
#include "cli_note.h"
#include "note_stream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tallyleaf::LineResult;

/// Widens the note into UTF-16 one code unit at a time, the way the tool
/// reads its input today. The note is ASCII; returns false on anything else.
bool decodeAscii(std::string_view bytes, std::u16string &text)
{
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        text.push_back(static_cast<char16_t>(c));
    }
    return true;
}

std::vector<LineResult> evaluate(std::u16string_view text)
{
    return tallyleaf::CalcEngine(tallyleaf::CalcEngine::splitLines(text)).evaluate();
}

/// One line of output per result: its text, which is ASCII, and a line feed.
void encode(const std::vector<LineResult> &results, std::string &out)
{
    out.clear();
    for (const LineResult &result : results) {
        for (const char16_t c : result.text())
            out.push_back(static_cast<char>(c));
        out.push_back('\n');
    }
}

/// The whole path from input bytes to output bytes: the tool's own
/// processing, and beside it the engine's whole-note evaluation with the
/// decoding and encoding done one code unit at a time.
using ProcessNote = bool (*)(std::string_view input, std::string &output);

bool processWithEngine(std::string_view input, std::string &output)
{
    std::u16string text;
    if (!decodeAscii(input, text))
        return false;
    encode(evaluate(text), output);
    return true;
}

const std::string &note()
{
    static const std::string text = tallyleaf::bench::makeArithmeticNote();
    return text;
}

void setCounters(benchmark::State &state)
{
    const auto lines = double(tallyleaf::bench::CliNoteLines);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(note().size()));
    state.counters["ns_per_line"] =
        benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CliDecode(benchmark::State &state)
{
    std::u16string text;
    for (auto _ : state) {
        if (!decodeAscii(note(), text))
            state.SkipWithError("the note is not ASCII");
        benchmark::DoNotOptimize(text.data());
    }
    setCounters(state);
}
BENCHMARK(CliDecode)->Unit(benchmark::kMillisecond);

void CliEvaluate(benchmark::State &state)
{
    std::u16string text;
    decodeAscii(note(), text);
    for (auto _ : state) {
        std::vector<LineResult> results = evaluate(text);
        benchmark::DoNotOptimize(results.data());
    }
    setCounters(state);
}
BENCHMARK(CliEvaluate)->Unit(benchmark::kMillisecond);

void CliEncode(benchmark::State &state)
{
    std::u16string text;
    decodeAscii(note(), text);
    const std::vector<LineResult> results = evaluate(text);
    std::string out;
    for (auto _ : state) {
        encode(results, out);
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state);
}
BENCHMARK(CliEncode)->Unit(benchmark::kMillisecond);

void CliPath(benchmark::State &state, ProcessNote process)
{
    std::string out;
    for (auto _ : state) {
        if (!process(note(), out))
            state.SkipWithError("the note was refused");
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state);
}
BENCHMARK_CAPTURE(CliPath, engine, &processWithEngine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CliPath, tool, &tallyleaf::cli::processNote)->Unit(benchmark::kMillisecond);

/// What the floor benchmarks work through: the note's lines, its number
/// literals, its function calls with their arguments, and each line's value.
struct NoteWork {
    struct Call {
        enum Function : std::uint8_t { Sin, Cos, Sqrt } function;
        double argument;
    };
    std::vector<std::string_view> literals;
    std::vector<Call> calls;
    std::vector<double> values;
};

const NoteWork &noteWork()
{
    static const NoteWork work = [] {
        NoteWork w;
        const std::string_view text = note();
        tallyleaf::NoteEvaluator evaluator(tallyleaf::NoteEvaluator::History::None);
        std::u16string wide;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            wide.assign(line.begin(), line.end());
            const tallyleaf::LineOutcome outcome = evaluator.evaluateNext(wide);
            if (outcome.isValue())
                w.values.push_back(outcome.value);
            for (std::size_t i = 0; i < line.size();) {
                const auto isLiteral = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
                if (isLiteral(line[i])) {
                    std::size_t j = i;
                    while (j < line.size() && isLiteral(line[j]))
                        ++j;
                    w.literals.push_back(line.substr(i, j - i));
                    i = j;
                    continue;
                }
                static constexpr std::string_view Names[] = {"sin(", "cos(", "sqrt("};
                bool called = false;
                for (std::uint8_t f = 0; f < 3 && !called; ++f) {
                    if (line.substr(i, Names[f].size()) != Names[f])
                        continue;
                    i += Names[f].size();
                    // An argument that is not a plain literal counts as a
                    // mid-range one: what it costs does not depend on it much.
                    double argument = 500.5;
                    std::from_chars(line.data() + i, line.data() + line.size(), argument);
                    w.calls.push_back({NoteWork::Call::Function(f), argument});
                    called = true;
                }
                i += !called;
            }
        }
        return w;
    }();
    return work;
}

/// Finding where every line ends.
void CliFloorSplit(benchmark::State &state)
{
    const std::string &text = note();
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const char *p = text.data(), *end = p + text.size();
             (p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)))) != nullptr; ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    setCounters(state);
}
BENCHMARK(CliFloorSplit)->Unit(benchmark::kMillisecond);

/// Converting every number literal the way the engine does on its short
/// path: the digits into an integer, then one division by a power of ten.
void CliFloorLiterals(benchmark::State &state)
{
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const NoteWork &work = noteWork();
    for (auto _ : state) {
        double sum = 0.0;
        for (const std::string_view literal : work.literals) {
            std::uint64_t mantissa = 0;
            std::size_t decimals = 0;
            bool afterPoint = false;
            for (const char c : literal) {
                if (c == '.') {
                    afterPoint = true;
                    continue;
                }
                mantissa = mantissa * 10 + unsigned(c - '0');
                decimals += afterPoint;
            }
            sum += double(std::int64_t(mantissa)) / PowersOfTen[decimals & 15];
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounters(state);
    state.counters["literals"] = double(work.literals.size());
}
BENCHMARK(CliFloorLiterals)->Unit(benchmark::kMillisecond);

/// Every sin, cos and sqrt the note calls, with the engine's functions.
void CliFloorFunctions(benchmark::State &state)
{
    const NoteWork &work = noteWork();
    for (auto _ : state) {
        double sum = 0.0;
        for (const NoteWork::Call &call : work.calls) {
            switch (call.function) {
            case NoteWork::Call::Sin: sum += tallyleaf::correctSin(call.argument); break;
            case NoteWork::Call::Cos: sum += tallyleaf::correctCos(call.argument); break;
            case NoteWork::Call::Sqrt: sum += std::sqrt(call.argument); break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounters(state);
    state.counters["calls"] = double(work.calls.size());
}
BENCHMARK(CliFloorFunctions)->Unit(benchmark::kMillisecond);

/// Writing the display text of every line's value.
void CliFloorFormat(benchmark::State &state)
{
    const NoteWork &work = noteWork();
    char text[tallyleaf::MaxDisplayLength];
    for (auto _ : state) {
        std::size_t length = 0;
        for (const double value : work.values)
            length += tallyleaf::writeDisplayText(value, text);
        benchmark::DoNotOptimize(length);
    }
    setCounters(state);
}
BENCHMARK(CliFloorFormat)->Unit(benchmark::kMillisecond);

/// Writes the note to `path`; returns the exit status.
int writeNote(const char *path, std::size_t lines)
{
    const std::string text = tallyleaf::bench::makeArithmeticNote(lines);
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
        std::perror(path);
        return 1;
    }
    std::printf("%s: %zu lines, %zu bytes\n", path, lines, text.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--write-cli-note") && i + 1 < argc) {
            std::size_t lines = tallyleaf::bench::CliNoteLines;
            if (i + 3 < argc && !std::strcmp(argv[i + 2], "--lines"))
                lines = std::strtoul(argv[i + 3], nullptr, 10);
            return writeNote(argv[i + 1], lines);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
