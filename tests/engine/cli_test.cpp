// Runs the built tallyleaf-eval program on files in a temporary folder.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct EvalRun {
    int status = -1;
    std::string out;
    std::string err;
};

class TallyleafEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tallyleaf-eval-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path write(const std::string &name, std::string_view bytes) const
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// Runs the program with `arguments` (already quoted for the shell).
    EvalRun run(const std::string &arguments) const
    {
        const fs::path out = m_dir / "stdout.txt";
        const fs::path err = m_dir / "stderr.txt";
        const std::string command = "'" TALLYLEAF_EVAL "' " + arguments + " >'" + out.string() + "' 2>'" +
                                    err.string() + "'";
        const int status = std::system(command.c_str());
        EvalRun result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read(out);
        result.err = read(err);
        return result;
    }

    EvalRun runOn(std::string_view note, const std::string &options = "") const
    {
        return run(options + " '" + write("note.txt", note).string() + "'");
    }

    fs::path m_dir;
};

struct OutputCase {
    const char *name;
    std::string_view note;
    std::string_view expected;
};

TEST_F(TallyleafEval, PrintsOneLinePerNoteLine)
{
    const OutputCase cases[] = {
        {"assignments and comments", "2+2\nx = 5\n// c\nx*2", "4\n5\n\n10\n"},
        {"final line feed gives a final empty line", "1+1\n", "2\n\n"},
        {"empty note is one empty line", "", "\n"},
        {"carriage returns stay in their lines", "2+3\r\n4*2\r\n", "5\n8\n\n"},
        {"errors", "1/0\nNote: buy milk", "Error\nError\n"},
        {"non-ASCII label", "Caf\xC3\xA9: 2+2", "4\n"},
        {"non-ASCII after the value", "Rent: 1200 \xE2\x82\xAC", "Error\n"},
        {"byte order mark is white space", "\xEF\xBB\xBF" "2+2", "4\n"},
        {"no-break space is white space", "\xC2\xA0" "2+2\n2\xC2\xA0+2", "4\nError\n"},
        {"references", "2+3\n$1*2\n10^-7\n$3*1", "5\n10\n0.0000001\nError\n"},
        {"huge whole number", "2^70", "1180591620717411303424\n"},
        {"largest code point", "\xF4\x8F\xBF\xBF: 1+1", "2\n"},
        {"code point before the surrogates", "\xED\x9F\xBF: 1+1", "2\n"},
    };
    for (const OutputCase &c : cases) {
        const EvalRun result = runOn(c.note);
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.out, c.expected) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
    }
}

TEST_F(TallyleafEval, RejectsInvalidUtf8)
{
    struct InvalidCase {
        const char *name;
        std::string_view bytes;
    };
    const InvalidCase cases[] = {
        {"lone continuation byte", "1+1\n\x80"},
        {"byte FF", "\xFF"},
        {"overlong two-byte form", "\xC0\xAF"},
        {"overlong C1 lead", "\xC1\xBF"},
        {"overlong three-byte form", "\xE0\x80\xAF"},
        {"overlong four-byte form", "\xF0\x80\x80\xAF"},
        {"encoded high surrogate", "\xED\xA0\x80"},
        {"encoded low surrogate", "\xED\xBF\xBF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead byte F5", "\xF5\x80\x80\x80"},
        {"truncated at the end", "2+2 \xE2\x82"},
        {"truncated before ASCII", "\xE2\x82" "2+2"},
        {"missing continuation in four bytes", "\xF0\x9F\x98" "A"},
        {"surrogate pair encoded as two three-byte forms", "\xED\xA0\xBD\xED\xB8\x80"},
    };
    for (const InvalidCase &c : cases) {
        const fs::path path = write("bad.note", c.bytes);
        const EvalRun result = run("'" + path.string() + "'");
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_NE(result.err.find("bad.note"), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("UTF-8"), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
    }
}

TEST_F(TallyleafEval, ReportsFilesItCannotRead)
{
    const fs::path missing = m_dir / "missing.note";
    EvalRun result = run("'" + missing.string() + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("missing.note"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("No such file"), std::string::npos) << result.err;

    result = run("'" + m_dir.string() + "'");
    EXPECT_EQ(result.status, 1) << "a folder";
    EXPECT_EQ(result.out, "") << "a folder";
    EXPECT_NE(result.err.find(m_dir.string()), std::string::npos) << result.err;
}

TEST_F(TallyleafEval, ReadsStandardInput)
{
    const fs::path note = write("in.note", "x = 4\nx^2\n");
    for (const char *argument : {"", "-"}) {
        const EvalRun result = run(std::string(argument) + " <'" + note.string() + "'");
        EXPECT_EQ(result.status, 0) << "argument '" << argument << "'";
        EXPECT_EQ(result.out, "4\n16\n\n") << "argument '" << argument << "'";
    }
    const fs::path bad = write("bad-in.note", "\xC0\x80");
    const EvalRun result = run("- <'" + bad.string() + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("stdin"), std::string::npos) << result.err;
}

TEST_F(TallyleafEval, AnnotatesInOneColumn)
{
    const std::string note = "rent = 1200\r\n"
                             "# comment\n"
                             "Caf\xC3\xA9: 1/3\n"
                             "food: rent / 4\n"
                             "a very long line of prose without any value\n"
                             "oops: 1/0";
    const std::string expected = "rent = 1200             1200\n"
                                 "# comment\n"
                                 "Caf\xC3\xA9: 1/3       0.3333333333\n"
                                 "food: rent / 4           300\n"
                                 "a very long line of prose without any value\n"
                                 "oops: 1/0              Error\n";
    const EvalRun result = runOn(note, "--annotate");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
}

TEST_F(TallyleafEval, OptionsAndUsage)
{
    struct OptionCase {
        const char *name;
        std::string arguments;
        int status;
        std::string_view inOut;
        std::string_view inErr;
    };
    const OptionCase cases[] = {
        {"help", "--help", 0, "Usage: tallyleaf-eval", ""},
        {"version", "--version", 0, "tallyleaf-eval " TALLYLEAF_VERSION "\n", ""},
        {"unknown option", "--frobnicate", 2, "", "unknown option --frobnicate"},
        {"two files", "a b", 2, "", "more than one file"},
    };
    for (const OptionCase &c : cases) {
        const EvalRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_NE(result.out.find(c.inOut), std::string::npos) << c.name << ": " << result.out;
        EXPECT_NE(result.err.find(c.inErr), std::string::npos) << c.name << ": " << result.err;
        if (c.status != 0) {
            EXPECT_EQ(result.out, "") << c.name;
        }
    }
}

TEST_F(TallyleafEval, HandlesAMillionLines)
{
    constexpr int Lines = 1'000'000;
    std::string note;
    for (int i = 0; i < Lines; ++i)
        note += (i % 2 == 0) ? "n = 3*7\n" : "$1 + n\n";
    const EvalRun result = runOn(note);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(static_cast<int>(std::count(result.out.begin(), result.out.end(), '\n')), Lines + 1);
    EXPECT_EQ(result.out.substr(0, 9), "21\n42\n21\n");
    EXPECT_EQ(result.out.substr(result.out.size() - 7), "21\n42\n\n");
}

} // namespace
