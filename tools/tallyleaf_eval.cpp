// SPDX-License-Identifier: GPL-3.0-or-later
// tallyleaf-eval: evaluates a note file the way the window does and prints
// one result per line, for scripts, terminals and benchmarks.

#include "engine/calc_engine.h"

#include "cli_platform.h"
#include "display_width.h"
#include "console/console_text.h"
#include "note_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace cli = tallyleaf::cli;
namespace console = tallyleaf::console;

constexpr std::string_view UsageText =
    "Usage: tallyleaf-eval [--annotate] [FILE|-]\n"
    "Evaluates a Tallyleaf note (UTF-8 text) and prints one line per note line:\n"
    "the line's result, \"Error\", or nothing. Without FILE, or with \"-\", the\n"
    "note is read from standard input. A line may hold at most 16 MiB\n"
    "(16777216 bytes).\n"
    "\n"
    "  --annotate  print each note line beside its result, the results\n"
    "              right-aligned in one column on the screen, tabs\n"
    "              expanded to every eighth column\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end the options: a FILE after it may start with \"-\"\n";

/// The one line that follows a mistake on the command line.
constexpr std::string_view HelpPointer = " (see tallyleaf-eval --help)\n";

struct Options {
    bool annotate = false;
    std::string path = "-";
};

void reportFailure(std::string_view name, std::string_view reason)
{
    console::writeError("tallyleaf-eval: " + std::string(name) + ": " + std::string(reason) + "\n");
}

/// Opens the file, or standard input for "-". On failure, returns nullptr
/// with `reason` set.
std::FILE *openInput(const std::string &path, std::string &reason)
{
    return path == "-" ? stdin : cli::openForReading(path, reason);
}

void closeInput(std::FILE *file)
{
    if (file != stdin)
        std::fclose(file);
}

/// Reads all bytes of `file`. On failure, returns false with `reason` set:
/// a read that fails, or a line longer than the limit, where reading stops.
bool readAll(std::FILE *file, std::string &bytes, std::string &reason)
{
    char chunk[1 << 16];
    long long got = 0;
    std::size_t lineStart = 0;
    while ((got = cli::readSome(file, chunk, sizeof chunk, reason)) > 0) {
        const std::string_view piece(chunk, static_cast<std::size_t>(got));
        if (const std::size_t end = piece.rfind('\n'); end != std::string_view::npos)
            lineStart = bytes.size() + end + 1;
        bytes.append(piece);
        if (bytes.size() - lineStart > cli::MaxLineBytes) {
            const auto lineNumber = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
            reason = cli::longLineMessage(lineNumber);
            return false;
        }
    }
    return got == 0;
}

/// The message for memory running out while line `lineNumber` is read or
/// evaluated.
std::string outOfMemory(std::size_t lineNumber)
{
    return "out of memory at line " + std::to_string(lineNumber);
}

/// Hands `text` to standard output at once and empties it; false when the
/// output refuses it.
bool writeNow(std::string &text)
{
    if (text.empty())
        return true;
    cli::clearStreamError();
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    text.clear();
    return written;
}

/// Collects output and hands it to stdout in large blocks.
class Output {
public:
    Output() { m_buffer.reserve(Capacity); }
    ~Output() { flush(); }

    void append(std::string_view text)
    {
        if (m_buffer.size() + text.size() > Capacity)
            flush();
        if (text.size() > Capacity)
            write(text);
        else
            m_buffer.append(text);
    }
    void append(std::size_t count, char c)
    {
        while (count > 0) {
            const std::size_t now = std::min<std::size_t>(count, 256);
            if (m_buffer.size() + now > Capacity)
                flush();
            m_buffer.append(now, c);
            count -= now;
        }
    }
    /// The result text is plain ASCII: digits, "-", "." or "Error".
    void appendResult(std::u16string_view text)
    {
        char narrow[64];
        while (!text.empty()) {
            const std::size_t now = std::min(text.size(), sizeof narrow);
            for (std::size_t i = 0; i < now; ++i)
                narrow[i] = static_cast<char>(text[i]);
            append(std::string_view(narrow, now));
            text.remove_prefix(now);
        }
    }
    void flush()
    {
        write(m_buffer);
        m_buffer.clear();
    }
    bool failed() const { return m_failed; }

private:
    static constexpr std::size_t Capacity = 1 << 16;

    void write(std::string_view text)
    {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            m_failed = true;
    }

    std::string m_buffer;
    bool m_failed = false;
};

/// Prints each line as a terminal shows it, tabs expanded, with its result
/// after it; the results end in one column, counted in the columns each
/// character takes on the screen.
void writeAnnotated(Output &out, const std::vector<std::string_view> &lines,
                    const std::vector<tallyleaf::LineResult> &results)
{
    std::size_t lineWidth = 0;
    std::size_t resultWidth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (results[i].text().empty())
            continue;
        lineWidth = std::max(lineWidth, cli::lineColumns(lines[i]));
        resultWidth = std::max(resultWidth, results[i].text().size());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\t') == std::string_view::npos)
            out.append(lines[i]);
        else
            out.append(cli::expandTabs(lines[i]));
        const std::u16string_view result = results[i].text();
        if (!result.empty()) {
            out.append(lineWidth - cli::lineColumns(lines[i]) + 2 + resultWidth - result.size(), ' ');
            out.appendResult(result);
        }
        out.append("\n");
    }
}

/// Evaluates every line of `bytes`, then prints them beside their results.
int printAnnotated(std::string_view bytes, const std::string &name)
{
    // Each line is evaluated as it is, carriage return included; the copy
    // printed beside its result leaves a carriage return at its end out,
    // since it would send the cursor back over the line, and so does it
    // with a byte-order mark at the start of the note.
    std::vector<std::string_view> lines;
    std::vector<tallyleaf::LineResult> results;
    cli::NoteStream stream;
    std::string_view rest = bytes;
    try {
        lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
        results.reserve(lines.capacity());
    } catch (const std::bad_alloc &) {
        // No room for every line at once: they are kept one by one below,
        // and the line at which memory runs out is named.
    }
    for (bool last = false; !last;) {
        const std::size_t end = rest.find('\n');
        last = end == std::string_view::npos;
        std::string_view line = rest.substr(0, end);
        try {
            const std::optional<tallyleaf::LineOutcome> outcome = stream.evaluateLine(line);
            if (!outcome) {
                reportFailure(name, *stream.failure());
                return 1;
            }
            results.push_back(outcome->result());
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            // A byte-order mark marks the file, not the first line.
            if (lines.empty() && line.starts_with("\xEF\xBB\xBF"))
                line.remove_prefix(3);
            lines.push_back(line);
        } catch (const std::bad_alloc &) {
            reportFailure(name, outOfMemory(stream.lineNumber()));
            return 1;
        }
        if (!last)
            rest.remove_prefix(end + 1);
    }

    cli::clearStreamError();
    Output out;
    writeAnnotated(out, lines, results);
    out.flush();
    if (out.failed() || std::fflush(stdout) != 0) {
        reportFailure("<stdout>", cli::lastStreamError());
        return 1;
    }
    return 0;
}

/// Prints the annotated note: the whole note is read first, since the
/// results column is aligned over all of its lines.
int runAnnotated(std::FILE *file, const std::string &name)
{
    std::string bytes;
    std::string reason;
    bool read = false;
    try {
        read = readAll(file, bytes, reason);
    } catch (const std::bad_alloc &) {
        reason = outOfMemory(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    }
    closeInput(file);
    if (!read) {
        reportFailure(name, reason);
        return 1;
    }
    try {
        return printAnnotated(bytes, name);
    } catch (const std::bad_alloc &) {
        std::string().swap(bytes);
        reportFailure(name, "out of memory");
        return 1;
    }
}

/// Prints each line's result as soon as the line is complete. Whatever is
/// ready goes out before a read that may wait, so someone typing a note
/// sees each result after its line, and a reader that stops early ends the
/// program at its next write.
int runStreaming(std::FILE *file, const std::string &name)
{
    constexpr std::size_t ReadSize = 1 << 16;
    std::string input(ReadSize, '\0');
    std::size_t held = 0; // the bytes of a line not yet complete, at the start of `input`
    std::string out;
    out.reserve(2 * ReadSize);
    cli::NoteStream stream;
    std::string reason;
    bool readFailed = false;
    bool outOfMemoryMet = false;
    try {
        for (;;) {
            if (!writeNow(out)) {
                closeInput(file);
                reportFailure("<stdout>", cli::lastStreamError());
                return 1;
            }
            if (input.size() - held < ReadSize / 2)
                input.resize(std::max(input.size(), held) * 2);
            const long long got = cli::readSome(file, input.data() + held, input.size() - held, reason);
            if (got <= 0) {
                readFailed = got < 0;
                break;
            }
            const std::size_t filled = held + static_cast<std::size_t>(got);
            // Only the new bytes can end the line held; looking at them alone
            // keeps a very long line, read in many small pieces, linear.
            if (std::memchr(input.data() + held, '\n', static_cast<std::size_t>(got)) == nullptr) {
                held = filled;
                // Past the limit the line is refused, rather than held
                // while it grows.
                if (held > cli::MaxLineBytes) {
                    stream.feed(std::string_view(input.data(), held), out);
                    break;
                }
                continue;
            }
            const std::size_t used = stream.feed(std::string_view(input.data(), filled), out);
            if (stream.failure())
                break;
            held = filled - used;
            std::memmove(input.data(), input.data() + used, held);
        }
        if (!readFailed && !stream.failure())
            stream.finish(std::string_view(input.data(), held), out);
    } catch (const std::bad_alloc &) {
        // What is printed ends with the last whole result line; the memory
        // the input held is given back first, so the results can go out.
        outOfMemoryMet = true;
        std::string().swap(input);
        const std::size_t end = out.rfind('\n');
        out.resize(end == std::string::npos ? 0 : end + 1);
    }
    closeInput(file);
    if (!writeNow(out)) {
        reportFailure("<stdout>", cli::lastStreamError());
        return 1;
    }
    if (outOfMemoryMet) {
        reportFailure(name, outOfMemory(stream.lineNumber()));
        return 1;
    }
    if (readFailed) {
        reportFailure(name, reason);
        return 1;
    }
    if (const std::optional<std::string> failure = stream.failure()) {
        reportFailure(name, *failure);
        return 1;
    }
    return 0;
}

int run(const Options &options)
{
    const std::string name = options.path == "-" ? "<stdin>" : options.path;
    std::string reason;
    std::FILE *file = openInput(options.path, reason);
    if (file == nullptr) {
        reportFailure(name, reason);
        return 1;
    }
    return options.annotate ? runAnnotated(file, name) : runStreaming(file, name);
}

} // namespace

int main(int argc, char **argv)
{
    cli::prepareStandardStreams();
    Options options;
    bool pathGiven = false;
    bool optionsEnded = false;
    for (const std::string &argument : cli::arguments(argc, argv)) {
        const bool option = !optionsEnded && argument.starts_with("-") && argument != "-";
        if (option && argument == "--") {
            optionsEnded = true;
        } else if (option && argument == "--help") {
            std::fwrite(UsageText.data(), 1, UsageText.size(), stdout);
            return 0;
        } else if (option && argument == "--version") {
            std::puts("tallyleaf-eval " TALLYLEAF_VERSION);
            return 0;
        } else if (option && argument == "--annotate") {
            options.annotate = true;
        } else if (option) {
            console::writeError("tallyleaf-eval: unknown option " + argument + std::string(HelpPointer));
            return 2;
        } else if (pathGiven) {
            console::writeError("tallyleaf-eval: more than one file given" + std::string(HelpPointer));
            return 2;
        } else {
            options.path = argument;
            pathGiven = true;
        }
    }
    try {
        return run(options);
    } catch (const std::bad_alloc &) {
        console::writeError("tallyleaf-eval: out of memory\n");
        return 1;
    }
}
