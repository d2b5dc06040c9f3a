// tallyleaf-eval: evaluates a note file the way the window does and prints
// one result per line, for scripts, terminals and benchmarks.

#include "engine/calc_engine.h"

#include "cli_platform.h"
#include "note_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace cli = tallyleaf::cli;

constexpr std::string_view UsageText =
    "Usage: tallyleaf-eval [--annotate] [FILE|-]\n"
    "Evaluates a Tallyleaf note (UTF-8 text) and prints one line per note line:\n"
    "the line's result, \"Error\", or nothing. Without FILE, or with \"-\", the\n"
    "note is read from standard input.\n"
    "\n"
    "  --annotate  print each note line beside its result, the results\n"
    "              right-aligned in one column\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

struct Options {
    bool annotate = false;
    std::string path = "-";
};

void reportFailure(std::string_view name, std::string_view reason)
{
    cli::writeError("tallyleaf-eval: " + std::string(name) + ": " + std::string(reason) + "\n");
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

/// Reads all bytes of `file`. On failure, returns false with `reason` set.
bool readAll(std::FILE *file, std::string &bytes, std::string &reason)
{
    char chunk[1 << 16];
    long long got = 0;
    while ((got = cli::readSome(file, chunk, sizeof chunk, reason)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    return got == 0;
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

/// The width of a line in a terminal, counted in code points, with a
/// continuation byte adding nothing. Wide and combining characters are not
/// told apart.
std::size_t displayWidth(std::string_view line)
{
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void writeAnnotated(Output &out, const std::vector<std::string_view> &lines,
                    const std::vector<tallyleaf::LineResult> &results)
{
    std::size_t lineWidth = 0;
    std::size_t resultWidth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (results[i].text().empty())
            continue;
        lineWidth = std::max(lineWidth, displayWidth(lines[i]));
        resultWidth = std::max(resultWidth, results[i].text().size());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.append(lines[i]);
        const std::u16string_view result = results[i].text();
        if (!result.empty()) {
            out.append(lineWidth - displayWidth(lines[i]) + 2 + resultWidth - result.size(), ' ');
            out.appendResult(result);
        }
        out.append("\n");
    }
}

/// Prints the annotated note: the whole note is read first, since the
/// results column is aligned over all of its lines.
int runAnnotated(std::FILE *file, const std::string &name)
{
    std::string bytes;
    std::string reason;
    const bool read = readAll(file, bytes, reason);
    closeInput(file);
    if (!read) {
        reportFailure(name, reason);
        return 1;
    }

    // Each line is evaluated as it is, carriage return included; the copy
    // printed beside its result leaves a carriage return at its end out,
    // since it would send the cursor back over the line.
    std::vector<std::string_view> lines;
    std::vector<tallyleaf::LineResult> results;
    cli::NoteStream stream;
    std::string_view rest = bytes;
    for (bool last = false; !last;) {
        const std::size_t end = rest.find('\n');
        last = end == std::string_view::npos;
        std::string_view line = rest.substr(0, end);
        const std::optional<tallyleaf::LineOutcome> outcome = stream.evaluateLine(line);
        if (!outcome) {
            reportFailure(name, "invalid UTF-8 at byte offset " + std::to_string(*stream.errorOffset()));
            return 1;
        }
        results.push_back(outcome->result());
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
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
            continue;
        }
        const std::size_t used = stream.feed(std::string_view(input.data(), filled), out);
        if (stream.errorOffset())
            break;
        held = filled - used;
        std::memmove(input.data(), input.data() + used, held);
    }
    closeInput(file);
    if (!readFailed && !stream.errorOffset())
        stream.finish(std::string_view(input.data(), held), out);
    if (!writeNow(out)) {
        reportFailure("<stdout>", cli::lastStreamError());
        return 1;
    }
    if (readFailed) {
        reportFailure(name, reason);
        return 1;
    }
    if (const std::optional<std::size_t> offset = stream.errorOffset()) {
        reportFailure(name, "invalid UTF-8 at byte offset " + std::to_string(*offset));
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
    for (const std::string &argument : cli::arguments(argc, argv)) {
        if (argument == "--help") {
            std::fwrite(UsageText.data(), 1, UsageText.size(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::puts("tallyleaf-eval " TALLYLEAF_VERSION);
            return 0;
        }
        if (argument == "--annotate") {
            options.annotate = true;
        } else if (argument.starts_with("-") && argument != "-") {
            cli::writeError("tallyleaf-eval: unknown option " + argument + "\n" + std::string(UsageText));
            return 2;
        } else if (pathGiven) {
            cli::writeError("tallyleaf-eval: more than one file given\n" + std::string(UsageText));
            return 2;
        } else {
            options.path = argument;
            pathGiven = true;
        }
    }
    return run(options);
}
