// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/note_storage.h"
#include "notes/windows_file_dialog.h"

#include "notes/file_replace.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <limits>
#include <new>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace tallyleaf {

namespace {

/// The largest file that opens: the editor counts positions in an int, and
/// a note takes several times its file's size in memory (the bytes, the text,
/// the document and its layout), so no more than an eighth of the memory.
qint64 maxNoteBytes()
{
    qint64 limit = std::numeric_limits<int>::max() - 1;
#if defined(Q_OS_UNIX) && defined(_SC_PHYS_PAGES)
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        limit = std::min(limit, qint64(pages) * pageSize / 8);
#endif
    return limit;
}

QString notRegularFile()
{
    return QStringLiteral("not a regular file");
}

#ifdef Q_OS_UNIX

/// Reads a regular file (after following links) whole. Anything else fails
/// at once: opening a pipe without waiting for a writer, and never reading
/// from a device, which may not end.
std::variant<QByteArray, StorageError> readRegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return StorageError{systemReason(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return StorageError{systemReason(errno)};
    if (S_ISDIR(info.st_mode))
        return StorageError{systemReason(EISDIR)};
    if (!S_ISREG(info.st_mode))
        return StorageError{notRegularFile()};
    const qint64 limit = maxNoteBytes();
    if (info.st_size > limit)
        return StorageError{systemReason(EFBIG)};
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return StorageError{systemReason(errno)};
        }
        if (got == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + got > limit)
            return StorageError{systemReason(EFBIG)};
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

#else

std::variant<QByteArray, StorageError> readRegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return StorageError{systemReason(EISDIR)};
    if (info.exists() && !info.isFile())
        return StorageError{notRegularFile()};
    if (info.size() > maxNoteBytes())
        return StorageError{systemReason(EFBIG)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StorageError{file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return StorageError{file.errorString()};
    return bytes;
}

#endif

} // namespace

std::optional<QString> QtNoteStorage::chooseFileToOpen(QWidget *parent)
{
    const QString filterName = QStringLiteral("Text files");
    const QString patterns = QStringLiteral("*.txt *.md *.note");
    if (windowsfiledialog::available())
        return windowsfiledialog::chooseFileToOpen(parent, filterName, patterns);
    const QString path =
        QFileDialog::getOpenFileName(parent, QString(), QString(), filterName + QStringLiteral(" (") + patterns + u')');
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtNoteStorage::chooseSaveLocation(QWidget *parent, const QString &suggestedName)
{
    if (windowsfiledialog::available())
        return windowsfiledialog::chooseSaveLocation(parent, suggestedName);
    // A bare file name as the start "directory" only suggests the name: the
    // dialog opens wherever it likes and nothing is appended to the answer.
    const QString path = QFileDialog::getSaveFileName(parent, QString(), suggestedName);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::variant<QByteArray, StorageError> QtNoteStorage::readFile(const QString &path)
{
    try {
        return readRegularFile(path);
    } catch (const std::bad_alloc &) {
        return StorageError{systemReason(ENOMEM)};
    }
}

std::optional<StorageError> QtNoteStorage::writeFile(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // A device or a pipe is written to as it is: replacing it with a file
    // would take its place in the file system.
    struct stat target;
    const QByteArray native = QFile::encodeName(path);
    const bool exists = ::stat(native.constData(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        return StorageError{systemReason(EISDIR)};
    // The toolkit's own words for a file it may not replace name neither the
    // read-only file system nor the permission; the system's do.
    if (exists && S_ISREG(target.st_mode) && ::access(native.constData(), W_OK) != 0)
        return StorageError{systemReason(errno)};
    if (exists && !S_ISREG(target.st_mode)) {
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return StorageError{systemReason(errno)};
        auto error = writeAll(fd, bytes);
        if (::close(fd) != 0 && !error)
            error = StorageError{systemReason(errno)};
        return error;
    }
#else
    if (QFileInfo(path).isDir())
        return StorageError{systemReason(EISDIR)};
#endif
#ifdef Q_OS_WIN
    // An existing file that is read-only, or held open by another program
    // without sharing, cannot be replaced; asking for it to be written
    // gives the system's reason, where the toolkit would give its own.
    const auto widePath = reinterpret_cast<const wchar_t *>(path.utf16());
    if (const DWORD attributes = GetFileAttributesW(widePath);
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return StorageError{qt_error_string(int(ERROR_ACCESS_DENIED))};
    }
    const HANDLE existing = CreateFileW(widePath, GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        CloseHandle(existing);
    } else if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
        return StorageError{qt_error_string(int(code))};
    }
#endif
#ifdef Q_OS_UNIX
    return replaceFileContents(path, bytes);
#else
    // The text goes to a temporary file beside the target, which replaces the
    // old file only once every byte is written; a failure at any point leaves
    // the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return StorageError{file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return StorageError{reason};
    }
    if (!file.commit())
        return StorageError{file.errorString()};
    return std::nullopt;
#endif
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless so that a sequence cut off at the end counts as an error, and
    // ConvertInitialBom so that a byte-order mark stays in the text and is
    // written back on save.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray encodeUtf8(const QString &text)
{
    // A lone surrogate (half of a pair, left by deleting the other half) has
    // no UTF-8 form; it is written as U+FFFD, the replacement character.
    const auto units = QStringView(text);
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QChar c = units[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        QString whole = text;
        for (qsizetype j = i; j < whole.size(); ++j) {
            if (whole[j].isHighSurrogate() && j + 1 < whole.size() && whole[j + 1].isLowSurrogate())
                ++j;
            else if (whole[j].isSurrogate())
                whole[j] = QChar(QChar::ReplacementCharacter);
        }
        return whole.toUtf8();
    }
    return text.toUtf8();
}

} // namespace tallyleaf
