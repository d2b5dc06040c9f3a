// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/console_text.h"

#include <cstdio>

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
#endif

namespace tallyleaf::console {

#ifdef _WIN32

// Converts in two passes: the first call only measures, the second fills. One wide "é" measures as
// two bytes.
std::string toUtf8(std::wstring_view text)
{
    // The system call rejects a length of zero, so empty text never reaches it.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// The reverse of toUtf8(), with the same two passes. Each call converts on its own, so a character
// split between two calls is not joined.
std::wstring toWide(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), length);
    return text;
}

namespace {

/// Whether `handle` leads somewhere: a console, a file or a pipe.
bool usable(HANDLE handle)
{
    // A process started without streams can have a null handle here, and a closed one reports an
    // unknown type.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

/// Writes to the stream `which` of the system: through the console as
/// UTF-16 when it is one, else the bytes as they are.
void write(DWORD which, std::FILE *stream, std::string_view text)
{
    // The calls below bypass the C stream's buffer, so text already waiting there must go out
    // first to keep its place.
    std::fflush(stream);
    const HANDLE handle = GetStdHandle(which);
    if (!usable(handle))
        return;
    DWORD mode = 0;
    DWORD written = 0;
    // This call succeeds only for a console, which makes it the test for one; the mode itself is
    // not used.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = toWide(text);
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A pipe may take only part of the text: if 4 of 10 bytes go out, the next turn sends the
    // other 6. Stopping at zero written keeps the loop from running forever.
    while (!text.empty()) {
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0)
            return;
        text.remove_prefix(written);
    }
}

} // namespace

void writeOutput(std::string_view text)
{
    write(STD_OUTPUT_HANDLE, stdout, text);
}

void writeError(std::string_view text)
{
    write(STD_ERROR_HANDLE, stderr, text);
}

// Returns true when at least one stream leads somewhere, inherited or attached here.
bool connectToParentConsole()
{
    // Streams handed down by the parent (a pipe, a file, a console) are used
    // as they are.
    if (usable(GetStdHandle(STD_OUTPUT_HANDLE)) || usable(GetStdHandle(STD_ERROR_HANDLE)))
        return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    // This name opens the attached console's screen buffer, so it has to follow AttachConsole().
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return false;
    // write() looks the handle up on every call, so both streams reach the console from here on.
    // The handle must stay open for that.
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    SetStdHandle(STD_ERROR_HANDLE, console);
    return true;
}

void showMessageBox(std::string_view title, std::string_view text, bool error)
{
    // The converted strings are temporaries that live until the call returns, which is when the
    // user closes the box.
    MessageBoxW(nullptr, toWide(text).c_str(), toWide(title).c_str(),
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

#else

namespace {

// Flushing after each write keeps output and error text in the order of the calls.
void write(std::FILE *stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

void writeOutput(std::string_view text)
{
    write(stdout, text);
}

void writeError(std::string_view text)
{
    write(stderr, text);
}

bool connectToParentConsole()
{
    return true;
}

void showMessageBox(std::string_view, std::string_view, bool) {}

#endif

} // namespace tallyleaf::console
