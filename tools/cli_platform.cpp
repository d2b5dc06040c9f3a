// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_platform.h"

#include "console/console_text.h"
#include "console_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace tallyleaf::cli {

#ifdef _WIN32

using console::toUtf8;
using console::toWide;

namespace {

/// The system's message for `code`, without the full stop and line break
/// that end it.
std::string systemMessage(DWORD code)
{
    wchar_t *buffer = nullptr;
    // The system allocates the text and stores its address through the cast argument, so LocalFree
    // must release it. IGNORE_INSERTS leaves placeholders such as %1 alone, since no values are
    // passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    if (length == 0)
        return "system error " + std::to_string(code);
    std::wstring_view text(buffer, length);
    while (!text.empty() && std::wstring_view(L"\r\n .").find(text.back()) != std::wstring_view::npos)
        text.remove_suffix(1);
    std::string message = toUtf8(text);
    // Freed only now, because `text` is a view into this buffer until toUtf8 has made its copy.
    LocalFree(buffer);
    return message;
}

/// Standard input when it is a console: typed text arrives as UTF-16 whatever
/// the console's code page, and leaves here as UTF-8.
struct ConsoleReader {
    HANDLE handle = nullptr;
    ConsoleInput input;
    std::string pending;
};

/// The console reader when `file` is standard input and a console; null for
/// a file, a pipe or a redirection, whose bytes pass through as they are.
ConsoleReader *consoleReader(std::FILE *file)
{
    static ConsoleReader reader;
    // Runs once, at the first call for whichever file, and also fills in reader.handle.
    // GetConsoleMode fails for a handle that is not a console, which tells redirected input from
    // typed input.
    static const bool isConsole = [] {
        DWORD mode = 0;
        reader.handle = GetStdHandle(STD_INPUT_HANDLE);
        return reader.handle != nullptr && reader.handle != INVALID_HANDLE_VALUE &&
               GetConsoleMode(reader.handle, &mode) != 0;
    }();
    return file == stdin && isConsole ? &reader : nullptr;
}

// Hands out `pending` in pieces and reads the console only when it is empty. With 10 bytes pending
// and a size of 4, three calls return 4, 4 and 2, so a UTF-8 sequence may be split between calls.
// After "ab" and Ctrl+Z, a large enough buffer gets 2 bytes, and the next call returns 0.
long long readConsole(ConsoleReader &reader, char *buffer, std::size_t size, std::string &reason)
{
    // A read that holds just a high surrogate yields no bytes yet does not end the input.
    // Returning then would give 0, which means the end to the caller, so the loop reads on.
    while (reader.pending.empty() && !reader.input.ended()) {
        wchar_t units[4096];
        DWORD got = 0;
        if (!ReadConsoleW(reader.handle, units, DWORD(std::size(units)), &got, nullptr)) {
            reason = systemMessage(GetLastError());
            return -1;
        }
        if (got == 0) {
            reader.pending += reader.input.finish();
            break;
        }
        reader.pending += reader.input.take(std::u16string_view(reinterpret_cast<const char16_t *>(units), got));
    }
    const std::size_t count = std::min(size, reader.pending.size());
    std::memcpy(buffer, reader.pending.data(), count);
    reader.pending.erase(0, count);
    return static_cast<long long>(count);
}

} // namespace

void prepareStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> arguments(int, char **)
{
    std::vector<std::string> result;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return result;
    for (int i = 1; i < count; ++i)
        result.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return result;
}

std::FILE *openForReading(const std::string &path, std::string &reason)
{
    const HANDLE handle = CreateFileW(toWide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = systemMessage(GetLastError());
        return nullptr;
    }
    // On success the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
    // Each failure path therefore closes only the current owner: CloseHandle here, _close below.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        reason = std::strerror(errno);
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE *file = _fdopen(descriptor, "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        _close(descriptor);
    }
    return file;
}

long long readSome(std::FILE *file, char *buffer, std::size_t size, std::string &reason)
{
    if (ConsoleReader *reader = consoleReader(file))
        return readConsole(*reader, buffer, size, reason);
    // _read asks ReadFile once, which returns what a pipe holds; in binary
    // mode the bytes come through unchanged.
    clearStreamError();
    // _read returns an int, so the cap keeps the count within its range; a larger request just
    // gets fewer bytes.
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    const int got = _read(_fileno(file), buffer, count);
    if (got < 0) {
        reason = lastStreamError();
        return -1;
    }
    return got;
}

void clearStreamError()
{
    errno = 0;
    SetLastError(0);
}

std::string lastStreamError()
{
    // The Windows code is preferred, with errno as the fallback. Either may be left over from an
    // earlier call, so the text fits the failure only if clearStreamError ran before the
    // operation.
    if (const DWORD code = GetLastError(); code != 0)
        return systemMessage(code);
    return errno != 0 ? std::strerror(errno) : "input/output error";
}

#else

void prepareStandardStreams() {}

std::vector<std::string> arguments(int argc, char **argv)
{
    // Skips the program's name. With argc 0 both ends are argv, which gives an empty list instead
    // of a reversed range.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE *openForReading(const std::string &path, std::string &reason)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        reason = std::strerror(errno);
    return file;
}

long long readSome(std::FILE *file, char *buffer, std::size_t size, std::string &reason)
{
    for (;;) {
        // Reads the descriptor directly, past the stream's own buffer, so bytes already buffered
        // by fread on the same file would be missed. A signal that arrives before any data gives
        // EINTR, and the read is repeated.
        const ssize_t got = read(fileno(file), buffer, size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            reason = std::strerror(errno);
            return -1;
        }
    }
}

void clearStreamError()
{
    errno = 0;
}

std::string lastStreamError()
{
    return errno != 0 ? std::strerror(errno) : "input/output error";
}

#endif

} // namespace tallyleaf::cli
