// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built tallyleaf-eval program on files in a temporary folder.

#include <gtest/gtest.h>

#include "engine/calc_engine.h"
#include "engine/utf8.h"
#include "man_page.h"
#include "note_stream.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Most cases here write a note into the fixture's temporary folder, start the built program and
// check its exit code, standard output and standard error. There are two ways to start it. The
// fixture's run helpers let it finish with its streams on files and return the three results. The
// pipe-driven child lets a case write input in pieces and read results while the program still
// runs, with a watchdog thread to end a hang. Both exist once for Windows and once for POSIX with
// the same signatures. Declare a watchdog after its child, so that it is destroyed first.
struct EvalRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// The UTF-8 bytes of a path, as the program takes and prints it.
std::string utf8(const fs::path &path)
{
    // u8string() gives UTF-8 on every system, where string() would use the native narrow encoding
    // on Windows. Its char8_t units are copied one by one into plain chars.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

fs::path fromUtf8(std::string_view bytes)
{
    // Going through u8string tells the path constructor that the bytes are UTF-8. From a plain
    // char string Windows would read them in its narrow code page, and the non-ASCII names in
    // these tests would change.
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

#ifdef _WIN32

std::wstring wide(std::string_view bytes)
{
    // The path class does the conversion from UTF-8 to UTF-16, so this also serves arguments that
    // are options rather than paths.
    return fromUtf8(bytes).wstring();
}

/// Quotes an argument so that the program's command line parser gives it
/// back unchanged.
std::wstring quoted(const std::wstring &argument)
{
    std::wstring text = L"\"";
    // Counts the backslashes seen since the last other character. How they must be written depends
    // on what follows them, so they are held back until that is known.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the last of which escapes the quote; before
        // anything else they stay n. One backslash and a quote thus come out as three backslashes
        // and a quote.
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text.push_back(c);
    }
    // Backslashes at the end stand before the closing quote and must be doubled, or the last would
    // escape that quote. An argument ending in one backslash ends in two here.
    text.append(2 * backslashes, L'\\');
    text.push_back(L'"');
    return text;
}

/// The system's text for `code`, as the program reports it.
std::string systemMessage(DWORD code)
{
    wchar_t buffer[512];
    // No arguments are passed for placeholders in the message, so FORMAT_MESSAGE_IGNORE_INSERTS is
    // needed to leave them as they stand.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  buffer, 512, nullptr);
    // System messages end in a full stop and a line break. Trimming them here lets the caller add
    // its own line feed when it builds the expected line.
    while (length > 0 && std::wcschr(L"\r\n .", buffer[length - 1]) != nullptr)
        --length;
    return utf8(fs::path(std::wstring(buffer, length)));
}

/// Runs the program with its standard streams on files; returns its exit code.
int runProgram(const std::vector<std::string> &arguments, const fs::path &input, const fs::path &out,
               const fs::path &err)
{
    // CreateProcessW gets no separate program name below, so it takes the program from the first
    // word of this line. Quoting keeps a path with spaces in one word.
    std::wstring commandLine = quoted(wide(TALLYLEAF_EVAL));
    for (const std::string &argument : arguments)
        commandLine += L" " + quoted(wide(argument));
    // The TRUE makes the handles opened with this structure inheritable; without it the program
    // could not use them as its standard streams.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const fs::path &path, DWORD access, DWORD disposition) {
        // An empty path stands for the null device, so a run without input sees the end of its
        // standard input at once.
        return CreateFileW(path.empty() ? L"NUL" : path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherited, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open(input, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = open(err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    // This value is returned as -1 when the program cannot be started, which no case expects.
    DWORD status = static_cast<DWORD>(-1);
    // CreateProcessW may write into the command line buffer, hence data() on a string that is not
    // const. The TRUE lets the program inherit the three stream handles.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The test's own handles are closed whether or not the program started, and before the caller
    // reads the output files back.
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        CloseHandle(handle);
    return static_cast<int>(status);
}

#else

// Quotes an argument for the POSIX shell. Inside single quotes only the single quote itself is
// special, so each one closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string &argument)
{
    std::string text = "'";
    for (const char c : argument) {
        if (c == '\'')
            text.append("'\\''");
        else
            text.push_back(c);
    }
    text.push_back('\'');
    return text;
}

/// Runs the program with its standard streams on files; returns its exit code.
int runProgram(const std::vector<std::string> &arguments, const fs::path &input, const fs::path &out,
               const fs::path &err)
{
    std::string command = quoted(TALLYLEAF_EVAL);
    for (const std::string &argument : arguments)
        command.append(" ").append(quoted(argument));
    // Without an input path nothing is redirected and the program inherits the test's standard
    // input, so a case that reads standard input has to pass a file.
    if (!input.empty())
        command.append(" <").append(quoted(input.string()));
    command.append(" >").append(quoted(out.string())).append(" 2>").append(quoted(err.string()));
    // std::system returns the status of the shell, which passes on the exit code of the one
    // command it was given. A shell that did not exit normally gives -1.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

/// The program running with pipes on its standard input and output, for
/// talking to it a line at a time. Standard error goes to a file.
class Child {
public:
    // Starts the program at once; check started() before using the object, since a failure is not
    // thrown. `ignoreBrokenPipe` lets the program see a failed write instead of being ended by
    // SIGPIPE, and has no effect on Windows.
    Child(const std::vector<std::string> &arguments, const fs::path &err, bool ignoreBrokenPipe = false);
    ~Child();
    // The object owns a process and two pipe ends, and a copy would close and end them twice.
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return m_started; }
    /// Writes all of `bytes` to the program's input; false once it is gone.
    bool write(std::string_view bytes);
    // Gives the program the end of its input. It may be called again, as the destructor does,
    // because the closed end is marked as such.
    void closeInput();
    /// Reads what the program has written, waiting for something; empty at
    /// the end of its output.
    std::string readSome();
    // Drops the reading end, so that the program's next writes meet a broken pipe.
    void closeOutput();
    /// Waits for the program to end; returns its exit code, or -1 when a
    /// signal ended it.
    int wait();
    // Ends the program by force and does not wait for it; wait() must still follow to collect it.
    void kill();

private:
    // Tells the destructor whether there is a process to end. On POSIX wait() clears it once the
    // process is collected; on Windows it stays set, because the destructor still has to close the
    // process handles.
    bool m_started = false;
#ifdef _WIN32
    // The test's ends of the two pipes: m_input is written to, m_output is read from. A null
    // handle means closed or never opened.
    HANDLE m_input = nullptr;
    HANDLE m_output = nullptr;
    PROCESS_INFORMATION m_process{};
#else
    // The same two ends as descriptors, where -1 means closed or never opened.
    int m_input = -1;
    int m_output = -1;
    // Set to -1 once wait() has collected the process, because the system may then give the number
    // to another process.
    pid_t m_pid = -1;
#endif
};

#ifdef _WIN32

Child::Child(const std::vector<std::string> &arguments, const fs::path &err, bool)
{
    std::wstring commandLine = quoted(wide(TALLYLEAF_EVAL));
    for (const std::string &argument : arguments)
        commandLine += L" " + quoted(wide(argument));
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    // CreatePipe gives the reading end first and the writing end second, so the test keeps the
    // second of the input pipe and the first of the output pipe.
    if (!CreatePipe(&childInput, &m_input, &inherited, 0) || !CreatePipe(&m_output, &childOutput, &inherited, 0))
        return;
    // Both pipes were made inheritable for the program's sake. If it also inherited the test's
    // writing end, it would keep its own input open and closeInput() would never give it an end of
    // file.
    SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    m_started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &m_process) != 0;
    // The program has its own copies by now. While the test still held the writing end of the
    // output, readSome() would wait on after the program had ended.
    for (const HANDLE handle : {childInput, childOutput, startup.hStdError})
        CloseHandle(handle);
}

// Kills before waiting, so that a case which returns early through a failed assertion does not
// block on a program still waiting for input.
Child::~Child()
{
    if (m_started) {
        kill();
        wait();
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    closeInput();
    closeOutput();
}

bool Child::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (m_input == nullptr || !WriteFile(m_input, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return false;
        // A write may take only part of the bytes, so the loop goes on with what is left.
        bytes.remove_prefix(written);
    }
    return true;
}

void Child::closeInput()
{
    if (m_input != nullptr)
        CloseHandle(m_input);
    m_input = nullptr;
}

std::string Child::readSome()
{
    char buffer[4096];
    DWORD got = 0;
    // Once the program has gone and the pipe is drained, ReadFile fails. That counts as the end of
    // the output, like a handle already closed.
    if (m_output == nullptr || !ReadFile(m_output, buffer, sizeof buffer, &got, nullptr))
        return {};
    return std::string(buffer, got);
}

void Child::closeOutput()
{
    if (m_output != nullptr)
        CloseHandle(m_output);
    m_output = nullptr;
}

int Child::wait()
{
    // The process handle stays open until the destructor, so waiting again after the program has
    // ended returns the same code at once.
    WaitForSingleObject(m_process.hProcess, INFINITE);
    DWORD status = static_cast<DWORD>(-1);
    GetExitCodeProcess(m_process.hProcess, &status);
    return static_cast<int>(status);
}

void Child::kill()
{
    // A program ended here reports exit code 99 from wait(), which sets it apart from the codes 0,
    // 1 and 2 the cases expect.
    TerminateProcess(m_process.hProcess, 99);
}

#else

Child::Child(const std::vector<std::string> &arguments, const fs::path &err, bool ignoreBrokenPipe)
{
    // Writing to a program that has ended must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2];
    int output[2];
    if (pipe(input) != 0)
        return;
    // If the second pipe fails, the first is closed here, because its ends have not yet been
    // handed to the members the destructor closes.
    if (pipe(output) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    // The test keeps the writing end of the input and the reading end of the output. It closes the
    // other two at the end of the constructor, since holding output[1] would keep readSome() from
    // ever seeing the end.
    m_input = input[1];
    m_output = output[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the program in the order they are added: the pipe ends first become
    // descriptors 0 and 1, and only then are the originals closed.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // The file is emptied on each start, so a case that starts several children under one name
    // reads only the messages of the latest.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // All four originals are closed in the program. If it kept input[1], it would hold its own
    // input open and never see the end of it.
    for (const int descriptor : {input[0], input[1], output[0], output[1]})
        posix_spawn_file_actions_addclose(&actions, descriptor);
    // The test itself ignores SIGPIPE; the program gets the default action
    // unless the case asks for it to see write errors instead.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // An ignored signal stays ignored in a program started from here, so SIGPIPE must be reset
    // explicitly. Leaving the attributes alone is what gives the program the ignored signal.
    if (!ignoreBrokenPipe) {
        sigaddset(&signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    // The program's own path comes first, as argv[0]. The strings must outlive the spawn call and
    // stay unchanged, because argv only points into them.
    std::vector<std::string> all{TALLYLEAF_EVAL};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : all)
        argv.push_back(argument.data());
    // The argument list has no count; this null pointer is what ends it.
    argv.push_back(nullptr);
    // posix_spawn returns an error number instead of setting errno, so 0 is the one value that
    // means success.
    m_started = posix_spawn(&m_pid, TALLYLEAF_EVAL, &actions, &attributes, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(output[1]);
}

// After an explicit wait() m_started is false, so the signal is not sent to a process number that
// is no longer this child's.
Child::~Child()
{
    if (m_started) {
        kill();
        wait();
    }
    closeInput();
    closeOutput();
}

bool Child::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        // After closeInput() the descriptor is -1 and the call fails, so writing to a closed input
        // gives false like writing to a program that has ended.
        const ssize_t written = ::write(m_input, bytes.data(), bytes.size());
        // A signal may interrupt the call before it has written anything; that is no failure, and
        // the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since the loop would otherwise repeat without
        // moving on.
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void Child::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

std::string Child::readSome()
{
    char buffer[4096];
    for (;;) {
        // A closed output is treated as a read of 0 bytes, the same as the end of the stream. Read
        // errors other than EINTR also come back as an empty string.
        const ssize_t got = m_output < 0 ? 0 : ::read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }
}

void Child::closeOutput()
{
    if (m_output >= 0)
        ::close(m_output);
    m_output = -1;
}

int Child::wait()
{
    // A second call, or a call when nothing was started, returns -1 without waiting.
    if (m_pid < 0)
        return -1;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The process number is free for reuse once collected. Clearing both members makes later calls
    // of kill(), wait() and the destructor leave it alone.
    m_pid = -1;
    m_started = false;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Child::kill()
{
    // The check matters beyond tidiness: a process number of -1 would send the signal to every
    // process the test may signal.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

#endif

/// Ends the child when a test waits for it far longer than it ever should,
/// so that a program which hangs fails the test instead of stalling the run.
class Watchdog {
public:
    explicit Watchdog(Child &child)
        : m_thread([this, &child] {
              std::unique_lock lock(m_mutex);
              // The wait ends when stop() sets m_finished or after two minutes. It returns the
              // value of the condition, so false means the time ran out; a wake-up without cause
              // just goes back to waiting.
              if (!m_done.wait_for(lock, std::chrono::minutes(2), [this] { return m_finished; })) {
                  m_fired = true;
                  // Ending the child closes its side of the pipes, which frees a test blocked in
                  // readSome(), write() or wait().
                  child.kill();
              }
          })
    {
    }
    ~Watchdog() { stop(); }

    /// Stops watching; true when the child had to be ended.
    bool stop()
    {
        {
            // Setting the flag under the lock keeps the thread from testing it, finding it false
            // and missing the notification before it sleeps. The inner block releases the lock
            // before the thread is woken.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // The destructor calls stop() again after an explicit call, and a thread can be joined
        // only once.
        if (m_thread.joinable())
            m_thread.join();
        // Read without the lock, which is sound because the thread that writes it has been joined.
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    // Declared last because members are set up in this order: the thread starts at once and uses
    // the mutex, the condition and both flags.
    std::thread m_thread;
};

/// Reads from the child until its output holds a complete line; returns the
/// output so far, which lacks a line feed only when the output ended.
std::string readLine(Child &child, std::string &output)
{
    // One read may bring part of a line or several lines. The loop reads only while `output` holds
    // no line feed, so a line left from an earlier call is returned without waiting.
    while (output.find('\n') == std::string::npos) {
        const std::string more = child.readSome();
        if (more.empty())
            break;
        output += more;
    }
    const std::size_t end = output.find('\n');
    // The line keeps its line feed: with "2\n6" in `output`, end is 1, two characters are returned
    // and "6" stays for the next call. Without a line feed all of it is returned.
    const std::string line = output.substr(0, end == std::string::npos ? end : end + 1);
    output.erase(0, line.size());
    return line;
}

// Returns only when the program closes its output, so the input normally has to be closed first,
// or the program would wait for more while the test waits for it.
std::string readToEnd(Child &child)
{
    std::string output;
    for (std::string more; !(more = child.readSome()).empty();)
        output += more;
    return output;
}

/// What the engine itself gives for `note`, one result line per note line.
std::string evaluateInProcess(std::string_view note)
{
    // Takes a note of valid UTF-8, since nothing here looks at whether the decoding failed.
    const tallyleaf::Utf8Decoding text = tallyleaf::decodeUtf8(note);
    std::string out;
    for (const tallyleaf::LineResult &result :
         tallyleaf::CalcEngine(tallyleaf::CalcEngine::splitLines(text.text)).evaluate()) {
        // Each UTF-16 unit is cut down to one char, which is correct only while result texts are
        // plain ASCII.
        for (const char16_t c : result.text())
            out.push_back(static_cast<char>(c));
        out.push_back('\n');
    }
    return out;
}

// Gives each test a folder of its own, removed afterwards with everything in it, and the helpers
// that write notes, run the program and read files back.
class TallyleafEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another random number and two test runs never share a folder.
        do
            m_dir = fs::temp_directory_path() / ("tallyleaf-eval-test-" + std::to_string(random()));
        while (!fs::create_directory(m_dir));
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path write(const std::string &name, std::string_view bytes) const
    {
        const fs::path path = m_dir / fromUtf8(name);
        // Binary mode keeps carriage returns and line feeds as given on every system. The stream
        // is a temporary, so the file is written and closed by the end of this statement, before a
        // program opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string read(const fs::path &path)
    {
        // Binary mode again, so that a carriage return in the program's output would show. A file
        // that cannot be opened reads as empty.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// Runs the program with `arguments`, its standard input read from
    /// `input` when one is given.
    EvalRun run(const std::vector<std::string> &arguments, const fs::path &input = {}) const
    {
        // The names are the same for every run, so the next run overwrites them and the results
        // are copied into strings first. Cases that start a Child use the same name for its
        // standard error.
        const fs::path out = m_dir / "stdout.txt";
        const fs::path err = m_dir / "stderr.txt";
        EvalRun result;
        result.status = runProgram(arguments, input, out, err);
        result.out = read(out);
        result.err = read(err);
        return result;
    }

    EvalRun runOn(std::string_view note, std::vector<std::string> options = {}) const
    {
        // The options come before the file name, and the vector is taken by value so that it can
        // be extended here.
        options.push_back(utf8(write("note.txt", note)));
        return run(options);
    }

    fs::path m_dir;
};

// A note and the exact output expected for it; `name` only labels a failure.
struct OutputCase {
    const char *name;
    std::string_view note;
    std::string_view expected;
};

TEST_F(TallyleafEval, PrintsOneLinePerNoteLine)
{
    // A note with n line feeds has n + 1 lines, which is why "1+1\n" gives "2\n\n". The product is
    // 2^40 * 2^30 = 2^70, beyond 64-bit integers, and must still be printed exactly. Some literals
    // are split because a hex escape takes in all hex digits after it, so a following "2" would
    // join the escape.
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
        {"huge whole number", "1099511627776*1073741824", "1180591620717411303424\n"},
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
        std::string_view printed = ""; ///< the results of the lines before the bad one
    };
    // The sequences break UTF-8 in different ways, each named by its case. Only the first has a
    // good line ahead of the bad one, so only it expects any output.
    const InvalidCase cases[] = {
        {"lone continuation byte", "1+1\n\x80", "2\n"},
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
        const EvalRun result = run({utf8(path)});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.out, c.printed) << c.name;
        EXPECT_NE(result.err.find("bad.note"), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("UTF-8"), std::string::npos) << c.name << ": " << result.err;
        // One line feed means one message: the program reports the first bad place and stops.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
    }
}

TEST_F(TallyleafEval, ReportsFilesItCannotRead)
{
    const fs::path missing = m_dir / "missing.note";
#ifdef _WIN32
    // The expected text is asked of the system instead of written out, because its wording differs
    // between systems.
    const std::string notFound = systemMessage(ERROR_FILE_NOT_FOUND);
#else
    const std::string notFound = std::strerror(ENOENT);
#endif
    EvalRun result = run({utf8(missing)});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tallyleaf-eval: " + utf8(missing) + ": " + notFound + "\n");

    // A folder fails in different ways on different systems, so only the path in the message is
    // checked, not the reason.
    result = run({utf8(m_dir)});
    EXPECT_EQ(result.status, 1) << "a folder";
    EXPECT_EQ(result.out, "") << "a folder";
    EXPECT_NE(result.err.find(utf8(m_dir)), std::string::npos) << result.err;
}

TEST_F(TallyleafEval, ReadsStandardInput)
{
    const fs::path note = write("in.note", "x = 4\nx^2\n");
    for (const char *argument : {"", "-"}) {
        // The empty string marks the run without any argument; it is never passed to the program,
        // where it would be an argument of its own.
        const EvalRun result = run(*argument == '\0' ? std::vector<std::string>{} : std::vector<std::string>{argument},
                                   note);
        EXPECT_EQ(result.status, 0) << "argument '" << argument << "'";
        EXPECT_EQ(result.out, "4\n16\n\n") << "argument '" << argument << "'";
    }
    // A failure on standard input has no file name to report, so the message must name the stream.
    const fs::path bad = write("bad-in.note", "\xC0\x80");
    const EvalRun result = run({"-"}, bad);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("stdin"), std::string::npos) << result.err;
}

TEST_F(TallyleafEval, ReadsFilesWithUnicodeNames)
{
    const char *const names[] = {
        "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.note",                                     // Cyrillic
        "\xE6\x95\xB0\xE5\xAD\x97 \xE7\xAC\x94\xE8\xAE\xB0.note",                        // CJK, with a space
        "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82 \xE6\x95\xB0 \xF0\x9F\x98\x80.note",                // all three and an emoji
        "\xF0\x9F\x98\x80\xF0\x9F\x93\x9D",                                           // emoji only, no extension
    };
    for (const char *name : names) {
        // The name goes through the command line, the file system and, below, the error message,
        // and has to come through each of them unchanged.
        const fs::path path = write(name, "x = 6\nx*7");
        const EvalRun result = run({utf8(path)});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out, "6\n42\n") << name;
        EXPECT_EQ(result.err, "") << name;

        const fs::path bad = write(std::string("bad ") + name, "\xFF");
        // The whole message is compared, so the path must be printed as the same UTF-8 bytes it
        // was given as.
        const EvalRun failed = run({utf8(bad)});
        EXPECT_EQ(failed.status, 1) << name;
        EXPECT_EQ(failed.err, "tallyleaf-eval: " + utf8(bad) + ": invalid UTF-8 at byte offset 0\n") << name;
    }

    // Here the folder carries the non-ASCII name and the file a plain one, which tests the other
    // part of the path.
    const fs::path folder = m_dir / fromUtf8("\xE7\xAC\x94\xE8\xAE\xB0 \xF0\x9F\x98\x80");
    fs::create_directory(folder);
    std::ofstream(folder / "n.note", std::ios::binary) << "1/4";
    const EvalRun inFolder = run({utf8(folder / "n.note")});
    EXPECT_EQ(inFolder.status, 0) << inFolder.err;
    EXPECT_EQ(inFolder.out, "0.25\n") << "a file in a folder with a Unicode name";
}

TEST_F(TallyleafEval, StandardInputKeepsCarriageReturns)
{
    // Each note ends its lines with carriage returns in its own way; standard
    // input must give the same lines as the file.
    const std::string_view notes[] = {
        "1+1\r",
        "a = 2\r\r\n\r\na*3",
        "Caf\xC3\xA9: 2+2\r\n// c\r\nsum: $1 * 2\r\n",
        // Ctrl+Z ends only what is typed into a console; redirected, it is a byte.
        "1+1\r\n\x1A\r\n2+2\r\n",
    };
    for (const std::string_view note : notes) {
        const fs::path path = write("crlf.note", note);
        // The empty vector is the plain run. The size printed on failure, 0 or 1, tells which of
        // the two modes differed.
        for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"--annotate"}}) {
            std::vector<std::string> fromFile = options;
            fromFile.push_back(utf8(path));
            std::vector<std::string> fromInput = options;
            fromInput.push_back("-");
            const EvalRun file = run(fromFile);
            const EvalRun input = run(fromInput, path);
            EXPECT_EQ(file.status, 0);
            EXPECT_EQ(input.status, 0);
            EXPECT_EQ(input.out, file.out) << testing::PrintToString(note) << " " << options.size();
        }
    }
    // Comparing file and standard input would not notice a mistake both share, so one note is also
    // checked against fixed results.
    const fs::path path = write("crlf.note", "2+3\r\n4*2\r\n");
    EXPECT_EQ(run({}, path).out, "5\n8\n\n");
    EXPECT_EQ(run({"--annotate"}, path).out, "2+3  5\n4*2  8\n\n");
}

TEST_F(TallyleafEval, EndsEveryLineWithALineFeedAlone)
{
    const fs::path note = write("lines.note", "1+1\n2+2\nx: 3\n");
    // The runs cover both streams: results, annotated notes, help and version on standard output,
    // a wrong option and a missing file on standard error.
    const std::vector<std::string> runs[] = {
        {utf8(note)}, {"--annotate", utf8(note)}, {"--help"}, {"--version"}, {"--frobnicate"}, {utf8(m_dir / "gone")},
    };
    for (const std::vector<std::string> &arguments : runs) {
        const EvalRun result = run(arguments);
        // Joined, because a run may leave one stream empty. Both were read in binary mode, so a
        // carriage return added on the way out would still be there.
        const std::string both = result.out + result.err;
        EXPECT_FALSE(both.empty()) << arguments.front();
        EXPECT_EQ(both.find('\r'), std::string::npos) << arguments.front() << ": " << testing::PrintToString(both);
        EXPECT_EQ(both.back(), '\n') << arguments.front();
    }
}

TEST_F(TallyleafEval, AnnotatesInOneColumn)
{
    const std::string note = "rent = 1200\r\n"
                             "# comment\n"
                             "Caf\xC3\xA9: 1/3\n"
                             "food: rent / 4\n"
                             "a very long line of prose without any value\n"
                             "oops: 1/0";
    // The results end in column 28: the longest line with a printed result, "food: rent / 4", has
    // 14 columns, then come 2 spaces and the 12 of 0.3333333333. The longer prose line gets no
    // result and does not widen the column. The carriage return is dropped, and the last line
    // gains a line feed.
    const std::string expected = "rent = 1200             1200\n"
                                 "# comment\n"
                                 "Caf\xC3\xA9: 1/3       0.3333333333\n"
                                 "food: rent / 4           300\n"
                                 "a very long line of prose without any value\n"
                                 "oops: 1/0              Error\n";
    const EvalRun result = runOn(note, {"--annotate"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
}

TEST_F(TallyleafEval, AnnotatesByTheColumnsATerminalShows)
{
    // Each result must end in the same column on the screen: wide and
    // fullwidth characters take two columns, combining marks and joiners
    // none, and a tab reaches the next multiple of eight.
    const OutputCase cases[] = {
        {"wide", "\xE6\x9D\xB1\xE4\xBA\xAC: 4*4\nab: 1+1",
         "\xE6\x9D\xB1\xE4\xBA\xAC: 4*4  16\n"
         "ab: 1+1     2\n"},
        {"fullwidth", "\xEF\xBC\xA1\xEF\xBC\xA2: 2+2\nx: 3",
         "\xEF\xBC\xA1\xEF\xBC\xA2: 2+2  4\n"
         "x: 3       3\n"},
        {"combining", "e\xCC\x81: 5\nee: 6",
         "e\xCC\x81: 5   5\n"
         "ee: 6  6\n"},
        {"emoji", "\xF0\x9F\x8D\x8E: 3\nab: 4",
         "\xF0\x9F\x8D\x8E: 3  3\n"
         "ab: 4  4\n"},
        {"joined emoji", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB: 7\nabcd: 8",
         "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB: 7  7\n"
         "abcd: 8  8\n"},
        {"tabs", "x:\t1+1\ntotal:\t\t2",
         "x:      1+1        2\n"
         "total:          2  2\n"},
        {"tab after wide characters", "\xE6\x9D\xB1\xE4\xBA\xAC:\t7\n12345678: 1",
         "\xE6\x9D\xB1\xE4\xBA\xAC:   7    7\n"
         "12345678: 1  1\n"},
        {"byte-order mark left out", "\xEF\xBB\xBF" "ab: 1\ncd: 2",
         "ab: 1  1\n"
         "cd: 2  2\n"},
        {"the mark later in the note is a character", "x: 1\n\xEF\xBB\xBFy: 2",
         "x: 1  1\n"
         "\xEF\xBB\xBFy: 2  2\n"},
        {"mixed", "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8D\x8E: 2*3\n\xED\x95\xA9\xEA\xB3\x84: $1*2\n// \xE6\x9D\xB1",
         "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8D\x8E: 2*3   6\n"
         "\xED\x95\xA9\xEA\xB3\x84: $1*2         12\n"
         "// \xE6\x9D\xB1\n"},
    };
    for (const OutputCase &c : cases) {
        const EvalRun result = runOn(c.note, {"--annotate"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.out, c.expected) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
    }
}

TEST_F(TallyleafEval, OptionsAndUsage)
{
    // `inOut` need only occur somewhere in standard output, because the help text is longer than
    // its case gives. The empty text is found in any output, so the failing cases need the
    // separate check below.
    struct OptionCase {
        const char *name;
        std::vector<std::string> arguments;
        int status;
        std::string_view inOut;
        std::string_view err; ///< the whole of standard error
    };
    // Wrong usage ends with 2, apart from the 1 of a note that cannot be read. The files a and b
    // do not exist, so these cases also show that the arguments are counted before a file is
    // opened.
    const OptionCase cases[] = {
        {"help", {"--help"}, 0, "Usage: tallyleaf-eval", ""},
        {"version", {"--version"}, 0, "tallyleaf-eval " TALLYLEAF_VERSION "\n", ""},
        {"unknown option", {"--frobnicate"}, 2, "",
         "tallyleaf-eval: unknown option --frobnicate (see tallyleaf-eval --help)\n"},
        {"unknown short option", {"-x", "--"}, 2, "", "tallyleaf-eval: unknown option -x (see tallyleaf-eval --help)\n"},
        {"two files", {"a", "b"}, 2, "", "tallyleaf-eval: more than one file given (see tallyleaf-eval --help)\n"},
        {"two files after --", {"--", "a", "b"}, 2, "",
         "tallyleaf-eval: more than one file given (see tallyleaf-eval --help)\n"},
    };
    for (const OptionCase &c : cases) {
        const EvalRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_NE(result.out.find(c.inOut), std::string::npos) << c.name << ": " << result.out;
        EXPECT_EQ(result.err, c.err) << c.name;
        if (c.status != 0) {
            EXPECT_EQ(result.out, "") << c.name;
        }
    }
}

TEST_F(TallyleafEval, DoubleDashEndsTheOptions)
{
    // Files whose names look like options, in the folder the program runs
    // in; standard input holds a third note.
    write("-x", "2*21");
    write("--help", "x = 3\nx^2");
    const fs::path input = write("input.note", "1+1");
    struct DashCase {
        const char *name;
        std::vector<std::string> arguments;
        std::string_view out;
    };
    // The third note gives 2, so a case that names a file and prints 2 has read standard input by
    // mistake.
    const DashCase cases[] = {
        {"a name with one dash", {"--", "-x"}, "42\n"},
        {"a name that is an option", {"--", "--help"}, "3\n9\n"},
        {"options before it still count", {"--annotate", "--", "-x"}, "2*21  42\n"},
        {"a lone dash is still standard input", {"--", "-"}, "2\n"},
        {"nothing after it reads standard input", {"--"}, "2\n"},
    };
    // The program inherits the test's current folder, and that is how the bare names -x and --help
    // reach the files written above.
    const fs::path before = fs::current_path();
    fs::current_path(m_dir);
    for (const DashCase &c : cases) {
        const EvalRun result = run(c.arguments, input);
        EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
    }
    // The current folder belongs to the whole test process, and this one is about to be removed,
    // so the old one is restored for later tests.
    fs::current_path(before);
}

TEST_F(TallyleafEval, PrintsEachResultBeforeTheInputEnds)
{
    // One line at a time, as someone typing: each result must come back
    // while the input is still open. Carriage returns stay in their lines.
    Child child({}, m_dir / "stderr.txt");
    ASSERT_TRUE(child.started());
    Watchdog watchdog(child);
    std::string output;
    // Later lines depend on earlier ones: a*3 uses the 2 just assigned, and $2 + 1 takes the 6 of
    // the second line and gives 7. The comment counts as a line and answers with an empty one.
    const std::pair<std::string_view, std::string_view> exchanges[] = {
        {"a = 2\r\r\n", "2\n"},
        {"a*3\r\n", "6\n"},
        {"// note\n", "\n"},
        {"$2 + 1\n", "7\n"},
    };
    for (const auto &[line, result] : exchanges) {
        ASSERT_TRUE(child.write(line));
        // A program that held its results back would leave this read waiting until the watchdog
        // ended it, so the test would fail rather than hang.
        EXPECT_EQ(readLine(child, output), result) << testing::PrintToString(line);
    }
    // The last line, cut in two inside a character, is evaluated at the end.
    ASSERT_TRUE(child.write("Caf\xC3"));
    // The two writes split one two-byte character, so the program has to keep the first byte until
    // the second arrives. With a = 2 from the first line, a^3 gives 8.
    ASSERT_TRUE(child.write("\xA9: a^3"));
    child.closeInput();
    // `output` is put in front in case an earlier read brought in more than the line it returned.
    EXPECT_EQ(output + readToEnd(child), "8\n");
    EXPECT_EQ(child.wait(), 0);
    EXPECT_FALSE(watchdog.stop()) << "the program did not end";
    EXPECT_EQ(read(m_dir / "stderr.txt"), "");
}

TEST_F(TallyleafEval, EndsWhenItsOutputIsClosed)
{
    // The reader stops after one line while the input goes on without end:
    // the program must end, whether the broken pipe stops it with a signal
    // or as a failed write.
    for (const bool ignoreBrokenPipe : {false, true}) {
        // False lets SIGPIPE end the program, which wait() reports as -1 on POSIX; true makes the
        // write itself fail, so the program has to notice and report it.
        Child child({}, m_dir / "stderr.txt", ignoreBrokenPipe);
        ASSERT_TRUE(child.started());
        Watchdog watchdog(child);
        std::string output;
        ASSERT_TRUE(child.write("1+1\n"));
        EXPECT_EQ(readLine(child, output), "2\n");
        child.closeOutput();
        // About 17 kB for each write, so the program soon has many results to print into the
        // closed pipe.
        const std::string lines = [] {
            std::string text;
            for (int i = 0; i < 1000; ++i)
                text += "x = 12345 * 6789\n";
            return text;
        }();
        // Goes on until the program has gone and the write fails. If it never ended, the watchdog
        // would kill it, which also ends this loop.
        while (child.write(lines)) {
        }
        const int status = child.wait();
        EXPECT_FALSE(watchdog.stop()) << "the program went on after its output was closed";
        EXPECT_NE(status, 0) << ignoreBrokenPipe;
        // Only a program that ended by itself can have written a message; one stopped by the
        // signal has status -1. Finding the text with rfind from position 0 tests that the message
        // starts with it.
        if (status > 0) {
            EXPECT_EQ(read(m_dir / "stderr.txt").rfind("tallyleaf-eval: <stdout>: ", 0), 0u)
                << read(m_dir / "stderr.txt");
        }
    }
}

TEST_F(TallyleafEval, PrintsTheLinesBeforeInvalidUtf8)
{
    struct LateCase {
        const char *name;
        std::string_view bytes;
        std::string_view printed;
        // Position of the first byte of the bad sequence, counted from the start of the note and
        // not of its line.
        std::size_t offset;
    };
    // In the first case the lines before take 6 and 4 bytes and "Caf" 3 more, so the offset is 13.
    // Carriage returns count as well: "1+1\r\n" is 5 bytes.
    const LateCase cases[] = {
        {"third line", "x = 4\nx*2\nCaf\xFF: 1\n5", "4\n8\n", 13},
        {"last line, no line feed", "1+1\n2+2\n\xE2\x82", "2\n4\n", 8},
        {"after a carriage return", "1+1\r\n\x80\r\n", "2\n", 5},
        {"first line", "\xC0\xAF\n1+1\n", "", 0},
    };
    for (const LateCase &c : cases) {
        const fs::path note = write("late.note", c.bytes);
        const std::string message =
            "tallyleaf-eval: <stdin>: invalid UTF-8 at byte offset " + std::to_string(c.offset) + "\n";
        for (const bool fromFile : {true, false}) {
            const EvalRun result = fromFile ? run({utf8(note)}) : run({"-"}, note);
            EXPECT_EQ(result.status, 1) << c.name;
            EXPECT_EQ(result.out, c.printed) << c.name;
            // The first 23 characters are "tallyleaf-eval: " with 16 and "<stdin>" with 7. Cutting
            // them leaves the part that is the same for a file.
            EXPECT_EQ(result.err, fromFile ? "tallyleaf-eval: " + utf8(note) + message.substr(23) : message)
                << c.name;
        }
        // The annotated note needs every line before it prints any.
        const EvalRun annotated = run({"--annotate", utf8(note)});
        EXPECT_EQ(annotated.status, 1) << c.name;
        EXPECT_EQ(annotated.out, "") << c.name;
    }
}

TEST_F(TallyleafEval, HelpAgreesWithTheManualPage)
{
    namespace manpage = tallyleaf::manpage;
    const EvalRun help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::string page = manpage::readFile(TALLYLEAF_MAN_DIR "/tallyleaf-eval.1");
    ASSERT_FALSE(page.empty());
    // The first line of the help text is the usage line; everything compared below is taken from
    // it or from the options after it.
    const std::string usage = help.out.substr(0, help.out.find('\n'));
    ASSERT_EQ(usage.rfind("Usage: ", 0), 0u) << usage;
    // 7 is the length of "Usage: ", which the line above has just confirmed is there.
    EXPECT_EQ(manpage::synopsis(page), usage.substr(7));
    const std::vector<std::string> options = manpage::helpOptions(help.out, "");
    // Without a lower bound, two empty lists would agree and the comparison below would prove
    // nothing.
    EXPECT_GE(options.size(), 4u);
    EXPECT_EQ(manpage::options(page), options);
    // The page shows the message of an unknown option word for word.
    const EvalRun unknown = run({"-x"});
    ASSERT_EQ(unknown.status, 2);
    std::string exitStatus;
    for (const std::string &line : manpage::section(page, "EXIT STATUS"))
        exitStatus += manpage::roffText(line) + "\n";
    // The message is searched without its final line feed, because the page need not break its
    // line there.
    EXPECT_NE(exitStatus.find(unknown.err.substr(0, unknown.err.size() - 1)), std::string::npos) << exitStatus;
    // The line limit is the one the program keeps, wherever it is told.
    const std::string limit = std::to_string(tallyleaf::cli::MaxLineBytes);
    const std::string readme = manpage::readFile(TALLYLEAF_SOURCE_DIR "/README.md");
    // The usage must be followed at once by a line of three backquotes, so a README that shows
    // only the start of the usage does not pass.
    EXPECT_NE(readme.find(usage.substr(7) + "\n```"), std::string::npos) << "the README's usage differs";
    // The three texts must contain the number the program is built with, so changing the constant
    // means changing all of them.
    for (const std::string *text : {&page, &readme, &help.out})
        EXPECT_NE(text->find(limit), std::string::npos) << *text;
}

TEST_F(TallyleafEval, RefusesALineOverTheLimit)
{
    using tallyleaf::cli::MaxLineBytes;
    // A line of exactly the limit is evaluated; one byte more ends the
    // program after the results of the lines before it.
    const std::string atLimit = "1*1" + std::string(MaxLineBytes - 3, ' ');
    // One digit and MaxLineBytes spaces make the limit plus one, while the line above adds up to
    // exactly the limit with its 3 characters. Spaces keep both lines valid, so only the length
    // can make a difference.
    const std::string overLimit = "2" + std::string(MaxLineBytes, ' ');
    // The long line is the third in both failing cases, and lines are counted from 1.
    const std::string tooLong = ": line 3 is longer than " + std::to_string(MaxLineBytes) + " bytes\n";
    struct LongCase {
        const char *name;
        std::string note;
        int status;
        std::string_view printed;
        std::string message; ///< after "tallyleaf-eval: NAME"
    };
    const LongCase cases[] = {
        {"a line at the limit", "1+1\n" + atLimit + "\n3*3", 0, "2\n1\n9\n", ""},
        {"a line over the limit", "1+1\n2*3\n" + overLimit + "\n5\n", 1, "2\n6\n", tooLong},
        {"the last line over the limit", "1+1\n2*3\n" + overLimit, 1, "2\n6\n", tooLong},
    };
    for (const LongCase &c : cases) {
        const fs::path note = write("long.note", c.note);
        const EvalRun fromFile = run({utf8(note)});
        EXPECT_EQ(fromFile.status, c.status) << c.name;
        EXPECT_EQ(fromFile.out, c.printed) << c.name;
        EXPECT_EQ(fromFile.err, c.message.empty() ? "" : "tallyleaf-eval: " + utf8(note) + c.message) << c.name;

        // Through a pipe, in pieces: the program stops reading at the limit,
        // so the rest of the write may be refused.
        Child child({}, m_dir / "stderr.txt");
        ASSERT_TRUE(child.started());
        Watchdog watchdog(child);
        // Writing in a second thread lets this one read at the same time. In a single thread the
        // test and the program could each wait for the other to empty a full pipe.
        std::thread writer([&child, &c] {
            // The pieces are 1 << 20 bytes, which is 1048576; the last one may be shorter, since
            // substr stops at the end of the note.
            for (std::size_t at = 0; at < c.note.size(); at += 1 << 20) {
                if (!child.write(std::string_view(c.note).substr(at, 1 << 20)))
                    break;
            }
            // Closed here and not in the main thread, because only the writer knows when the note
            // is finished or refused.
            child.closeInput();
        });
        const std::string output = readToEnd(child);
        // The writer uses `child` and `c` by reference, so it has to finish before either goes
        // away and before the child is waited for.
        writer.join();
        EXPECT_EQ(child.wait(), c.status) << c.name;
        EXPECT_FALSE(watchdog.stop()) << c.name;
        EXPECT_EQ(output, c.printed) << c.name;
        EXPECT_EQ(read(m_dir / "stderr.txt"), c.message.empty() ? "" : "tallyleaf-eval: <stdin>" + c.message)
            << c.name;

        // The annotated note is read whole first and prints nothing.
        const EvalRun annotated = run({"--annotate", utf8(note)});
        // With annotation the accepted case must still succeed, while the others must not print
        // even the two good lines before the long one.
        EXPECT_EQ(annotated.status, c.status) << c.name;
        if (c.status != 0) {
            EXPECT_EQ(annotated.out, "") << c.name;
            EXPECT_EQ(annotated.err, "tallyleaf-eval: " + utf8(note) + c.message) << c.name;
        }
    }
}

#ifndef _WIN32
TEST_F(TallyleafEval, EndsOnADeviceThatNeverEnds)
{
    // /dev/zero is one line that never ends: the program must stop at the
    // limit, not hold it until memory runs out.
    const std::string message = "tallyleaf-eval: /dev/zero: line 1 is longer than " +
        std::to_string(tallyleaf::cli::MaxLineBytes) + " bytes\n";
    // Both modes are tried, because plain results go out line by line while annotation first has
    // to read the whole note.
    for (const bool annotate : {false, true}) {
        const EvalRun result = annotate ? run({"--annotate", "/dev/zero"}) : run({"/dev/zero"});
        EXPECT_EQ(result.status, 1) << annotate;
        EXPECT_EQ(result.out, "") << annotate;
        EXPECT_EQ(result.err, message) << annotate;
    }
}

TEST_F(TallyleafEval, RunningOutOfMemoryEndsWithOneLine)
{
    // One value per line is kept for $N; with the address space capped, a
    // note of tens of millions of lines runs out of memory part way. The
    // program must say so and which line, after printing every result before
    // it, never abort.
    constexpr long CapKilobytes = 200'000;
    // ulimit -v counts in kilobytes and applies to the shell that runs it, so the commands put it
    // inside parentheses to keep the other parts of the pipeline uncapped.
    const std::string cap = "ulimit -v " + std::to_string(CapKilobytes) + "; ";
    const fs::path status = m_dir / "status.txt";
    const fs::path count = m_dir / "count.txt";
    const fs::path err = m_dir / "stderr.txt";
    // Tries the cap on a run that needs hardly any memory. If even that fails, the cap itself is
    // the problem and the test is skipped.
    const std::string probe = "(" + cap + quoted(TALLYLEAF_EVAL) + " --version) >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
        GTEST_SKIP() << "the program does not start with its address space capped (a sanitizer build?)";
    for (const bool annotate : {false, true}) {
        // "1+1" with its line feed is 4 bytes, so 100000000 bytes make 25 million lines. The
        // pipeline's own status is that of wc, so the program's exit code is written to a file
        // inside the parentheses. Only the size of the output is kept, not the output.
        const std::string command = "yes 1+1 2>/dev/null | head -c 100000000 2>/dev/null | (" + cap + quoted(TALLYLEAF_EVAL) +
            (annotate ? " --annotate" : "") + " 2>" + quoted(err.string()) + "; echo $? >" + quoted(status.string()) +
            ") | wc -c >" + quoted(count.string());
        // quoted() wraps the whole command once more for the outer shell and escapes the quotes it
        // already contains.
        ASSERT_EQ(std::system(("bash -c " + quoted(command)).c_str()), 0) << annotate;
        EXPECT_EQ(read(status), "1\n") << annotate;
        const std::string message = read(err);
        const std::string prefix = "tallyleaf-eval: <stdin>: out of memory at line ";
        ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
        // The first line feed is also the last character, so the message is exactly one line.
        ASSERT_EQ(message.find('\n'), message.size() - 1) << message;
        const unsigned long failedLine = std::stoul(message.substr(prefix.size()));
        if (!annotate) {
            // Every line before the one that failed has its result, "2" and
            // a line feed, and no other byte went out.
            EXPECT_EQ(std::stoul(read(count)), 2 * (failedLine - 1));
            EXPECT_GT(failedLine, 1'000'000u);
        } else {
            EXPECT_EQ(std::stoul(read(count)), 0u);
        }
    }

    // A note that fits, but not beside one kept line and result for each of
    // its lines, which printing it beside its results needs: the program
    // names the line all the same.
    const std::string command = "yes 1+1 2>/dev/null | head -c 20000000 2>/dev/null | (" + cap + quoted(TALLYLEAF_EVAL) +
        " --annotate 2>" + quoted(err.string()) + "; echo $? >" + quoted(status.string()) + ") | wc -c >" +
        quoted(count.string());
    // 20000000 bytes are 5 million lines, a fifth of the note above. The output count must again
    // be 0, since annotation prints nothing before it has everything.
    ASSERT_EQ(std::system(("bash -c " + quoted(command)).c_str()), 0);
    EXPECT_EQ(read(status), "1\n");
    EXPECT_EQ(std::stoul(read(count)), 0u);
    const std::string message = read(err);
    const std::string prefix = "tallyleaf-eval: <stdin>: out of memory at line ";
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(std::stoul(message.substr(prefix.size())), 1u) << message;
}
#endif

/// A random note: assignments, uses of variables and of earlier lines,
/// labels with non-ASCII letters, comments, errors, carriage returns and
/// empty lines.
std::string randomNote(std::mt19937 &random)
{
    // Some pieces refer to lines or variables that may not exist yet, so errors arise by chance as
    // well as from pieces such as 1/0.
    static constexpr std::string_view Pieces[] = {
        "a = 3",        "b = a * 2.5", "a + b",     "$1 + 1",     "$3 * 2",  "Caf\xC3\xA9: 12/7",
        "// comment",   "",            "1/0",       "sqrt(2)^2",  "a = a+1", "\xE2\x82\xAC 5 + 5",
        "x: (1+2)*3",   "# heading",   "-2^2",      "10 mod 3",   "$2",      "b = $1",
        "1e3 + 0.001",  "sin(0)",      "\xEF\xBB\xBF" "7", "q",   "2 +",     "1099511627776*1073741824",
    };
    std::string note;
    // Between 0 and 39 lines. Taking the generator's numbers directly gives the same notes on
    // every system, which the library's distributions would not promise.
    const std::size_t lines = random() % 40;
    for (std::size_t i = 0; i < lines; ++i) {
        note += Pieces[random() % std::size(Pieces)];
        // About one line in five ends with a carriage return before its line feed.
        note += random() % 5 == 0 ? "\r\n" : "\n";
    }
    // Half of the notes get a last piece without a line feed, so that the end of the input also
    // has to finish a line.
    if (random() % 2 == 0)
        note += Pieces[random() % std::size(Pieces)];
    return note;
}

TEST_F(TallyleafEval, StreamingGivesTheWholeNoteResults)
{
    // Each random note goes to the program through a pipe in random pieces,
    // cut anywhere, inside lines and inside characters; the output must be
    // the engine's own results for the whole note.
    std::mt19937 random(915);
    // The generator starts from a fixed seed and is shared by all rounds, so a failing round fails
    // again in the next run.
    for (int round = 0; round < 25; ++round) {
        const std::string note = randomNote(random);
        const std::string expected = evaluateInProcess(note);
        Child child({}, m_dir / "stderr.txt");
        ASSERT_TRUE(child.started());
        Watchdog watchdog(child);
        std::string output;
        for (std::size_t at = 0; at < note.size();) {
            // Between 1 and 24 bytes, but no more than are left. The whole note is written before
            // anything is read, which works because at most 40 short results have to fit in the
            // output pipe meanwhile.
            const std::size_t piece = std::min<std::size_t>(1 + random() % 24, note.size() - at);
            ASSERT_TRUE(child.write(std::string_view(note).substr(at, piece)));
            at += piece;
        }
        child.closeInput();
        output = readToEnd(child);
        EXPECT_EQ(child.wait(), 0);
        EXPECT_FALSE(watchdog.stop());
        EXPECT_EQ(output, expected) << testing::PrintToString(note);
        // The same note from a file must give the same results, so the three ways of evaluating it
        // are held against one another.
        EXPECT_EQ(runOn(note).out, expected) << "from a file: " << testing::PrintToString(note);
    }
}

TEST_F(TallyleafEval, HandlesAMillionLines)
{
    constexpr int Lines = 1'000'000;
    std::string note;
    // Lines alternate between 3*7 = 21 and $1 + n = 21 + 21 = 42, so half of them reach back to
    // the very first line, however far away it is.
    for (int i = 0; i < Lines; ++i)
        note += (i % 2 == 0) ? "n = 3*7\n" : "$1 + n\n";
    const EvalRun result = runOn(note);
    // Ends the test on failure, since the cuts below need an output of at least 7 characters.
    ASSERT_EQ(result.status, 0);
    // The note ends with a line feed, so there is one more line, an empty one, with a result line
    // of its own.
    EXPECT_EQ(static_cast<int>(std::count(result.out.begin(), result.out.end(), '\n')), Lines + 1);
    EXPECT_EQ(result.out.substr(0, 9), "21\n42\n21\n");
    // The last 7 characters are the results of the last two lines, 3 each, and the single line
    // feed of the empty line after them.
    EXPECT_EQ(result.out.substr(result.out.size() - 7), "21\n42\n\n");
}

} // namespace
