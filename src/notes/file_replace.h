// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing a note's bytes over a regular file on a POSIX system so that the
// file stays the one its user knows: its owner, group, mode, hard links and
// symbolic links are kept, and a failed write loses nothing.

#include "notes/note_storage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tallyleaf {

/// The operating system's own words for `error`.
QString systemReason(int error);

#ifdef Q_OS_UNIX

/// Writes all of `bytes` to `fd` at its current offset.
std::optional<StorageError> writeAll(int fd, const QByteArray &bytes);

/// Makes `bytes` the content of the regular file at `path`, or of a new file
/// there. A symbolic link is followed and stays a link: the file it names is
/// written. The text is first written and flushed to disk in a new file
/// beside the old one, which takes the old file's owner and group (as far
/// as this process may give them), and its mode; a new file gets the mode
/// the umask leaves of 0666. Then:
///  - a file with one name is replaced by the new one, in one rename;
///  - a file with more than one name (hard links) keeps its identity: the
///    text is written into it in place, and the copy beside it is removed
///    once the file is flushed to disk.
/// A failure before the old file is touched leaves it whole and removes the
/// copy. A failure while writing in place keeps the copy, and the reason
/// says where it is.
std::optional<StorageError> replaceFileContents(const QString &path, const QByteArray &bytes);

#endif

} // namespace tallyleaf
