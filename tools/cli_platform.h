// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What tallyleaf-eval needs from the operating system beyond standard C++:
// arguments and file names in UTF-8, standard streams that pass bytes
// through unchanged, and the system's own words for a failure. Messages go
// out through console/console_text.h, which the window program shares.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf::cli {

/// Puts standard input, output and error into binary mode, so a carriage
/// return read is kept and a line feed written stays a lone line feed.
void prepareStandardStreams();

/// The program's arguments after its name, in UTF-8 whatever the system's
/// code page.
std::vector<std::string> arguments(int argc, char **argv);

/// Opens the file named by the UTF-8 `path` for reading bytes. On failure,
/// returns nullptr with `reason` set to the system's text for it.
std::FILE *openForReading(const std::string &path, std::string &reason);

/// Reads what `file` has ready, at most `size` bytes, waiting only until
/// there is something: a pipe or a terminal gives what has arrived, a line
/// typed, without waiting for the buffer to fill. Returns the count read, 0
/// at the end of the input, or -1 with `reason` set on failure.
long long readSome(std::FILE *file, char *buffer, std::size_t size, std::string &reason);

/// Forgets earlier failures, before reading or writing a stream.
void clearStreamError();

/// The system's text for the last failed read or write on a stream.
std::string lastStreamError();

} // namespace tallyleaf::cli
