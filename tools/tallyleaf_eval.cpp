// tallyleaf-eval: evaluates a note file the way the window does and prints
// one result per line, for scripts, terminals and benchmarks.

#include "engine/calc_engine.h"
#include "engine/utf8.h"

#include "cli_platform.h"

#include <algorithm>
#include <cstdio>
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

/// Reads all bytes of the file, or of standard input for "-". On failure,
/// returns false with `reason` set.
bool readAll(const std::string &path, std::string &bytes, std::string &reason)
{
    std::FILE *file = stdin;
    if (path != "-") {
        file = cli::openForReading(path, reason);
        if (file == nullptr)
            return false;
    }
    char chunk[1 << 16];
    std::size_t got = 0;
    cli::clearStreamError();
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    if (failed)
        reason = cli::lastStreamError();
    if (file != stdin)
        std::fclose(file);
    return !failed;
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

int run(const Options &options)
{
    const std::string name = options.path == "-" ? "<stdin>" : options.path;
    std::string bytes;
    std::string reason;
    if (!readAll(options.path, bytes, reason)) {
        reportFailure(name, reason);
        return 1;
    }
    const tallyleaf::Utf8Decoding note = tallyleaf::decodeUtf8(bytes);
    if (note.errorOffset) {
        reportFailure(name, "invalid UTF-8 at byte offset " + std::to_string(*note.errorOffset));
        return 1;
    }

    const std::vector<tallyleaf::LineResult> results =
        tallyleaf::CalcEngine(tallyleaf::CalcEngine::splitLines(note.text)).evaluate();

    cli::clearStreamError();
    Output out;
    if (options.annotate) {
        // Line feeds split UTF-8 and UTF-16 alike, so the byte lines match the
        // engine's lines one to one. A carriage return at the end of a line
        // would send the cursor back over the line, so it is left out.
        std::vector<std::string_view> lines;
        lines.reserve(results.size());
        std::string_view rest = bytes;
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
            lines.push_back(rest.substr(0, end));
        lines.push_back(rest);
        for (std::string_view &line : lines) {
            if (line.ends_with('\r'))
                line.remove_suffix(1);
        }
        writeAnnotated(out, lines, results);
    } else {
        for (const tallyleaf::LineResult &result : results) {
            out.appendResult(result.text());
            out.append("\n");
        }
    }
    out.flush();
    if (out.failed() || std::fflush(stdout) != 0) {
        reportFailure("<stdout>", cli::lastStreamError());
        return 1;
    }
    return 0;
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
