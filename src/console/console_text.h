// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Messages for the terminal in UTF-8 that arrive whole on every platform: on
// Windows a console shows every character whatever its code page, and a
// window program without a console of its own borrows the one it was started
// from.

#include <string>
#include <string_view>

namespace tallyleaf::console {

/// Writes the UTF-8 `text` to standard output.
void writeOutput(std::string_view text);

/// Writes the UTF-8 `text` to standard error.
void writeError(std::string_view text);

/// For a window program, which on Windows has no console: when its standard
/// output and error lead nowhere, connects them to the console of the
/// program that started it (a command prompt, PowerShell), if there is one.
/// Returns true when messages written now reach someone; elsewhere than
/// Windows the standard streams always count as reaching someone.
bool connectToParentConsole();

/// Shows the UTF-8 `text` in a message box of the system's own, for a
/// window program that has no console to write to. Does nothing elsewhere
/// than Windows.
void showMessageBox(std::string_view title, std::string_view text, bool error);

#ifdef _WIN32
/// UTF-16 text of the system's wide-character calls, as UTF-8.
std::string toUtf8(std::wstring_view text);

/// UTF-8 text as UTF-16 for the system's wide-character calls.
std::wstring toWide(std::string_view bytes);
#endif

} // namespace tallyleaf::console
