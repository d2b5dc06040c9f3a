// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's path through a note: decode the UTF-8 input,
// evaluate every line, encode the results as output text. Each step alone,
// and the whole path, over a note of arithmetic lines.
//
//   cli_bench [Google Benchmark options]
//   cli_bench --write-cli-note FILE [--lines N]   writes the note, for timing
//                                                 tallyleaf-eval on it

#include "engine/calc_engine.h"
#include "cli_note.h"
#include "note_stream.h"

#include <benchmark/benchmark.h>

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
