// SPDX-License-Identifier: GPL-3.0-or-later
#include "notes/file_replace.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <system_error>
#include <variant>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallyleaf {

QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

#ifdef Q_OS_UNIX

std::optional<StorageError> writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return StorageError{systemReason(errno)};
        }
        data += written;
        left -= written;
    }
    return std::nullopt;
}

namespace {

/// The file that a write to `path` reaches: each symbolic link on the way
/// is followed, a relative one from its own folder. The last one may name
/// a file that does not exist yet. Gives up, leaving the loop to the
/// system's own error, after as many links as the system follows.
QByteArray followLinks(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return path;
        target.truncate(length);
        const qsizetype slash = path.lastIndexOf('/');
        path = target.startsWith('/') || slash < 0 ? target : path.left(slash + 1) + target;
    }
    return path;
}

/// The folder part of `path`, for the file made beside it.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

/// A new file beside `path`, named after it: ".NAME.XXXXXX" (".note.XXXXXX"
/// beside a very long name).
struct SideFile {
    QByteArray path;
    int fd = -1;
};

std::variant<SideFile, StorageError> createSideFile(const QByteArray &path, mode_t mode)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = path.lastIndexOf('/');
    // A name near the system's limit of 255 bytes leaves no room for more.
    QByteArray name = path.mid(slash + 1);
    if (name.size() > 200)
        name = QByteArrayLiteral("note");
    const QByteArray stem = path.left(slash + 1) + '.' + name + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray side = stem;
        for (int i = 0; i < 6; ++i)
            side += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        const int fd = ::open(side.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0)
            return SideFile{side, fd};
        if (errno != EEXIST)
            return StorageError{systemReason(errno)};
    }
    return StorageError{systemReason(EEXIST)};
}

/// Gives the new file the old one's owner, group and mode, as far as this
/// process may: only root may give a file away, so a user saving someone
/// else's file becomes its owner, keeping the group where the user is in it.
void keepOwnerAndMode(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    // After the owner, which may clear the set-user-ID and set-group-ID bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

/// Writes `bytes` to the new file, gives it the old file's owner and mode
/// when there is one (`old`), flushes it to disk, and closes it.
std::optional<StorageError> fillSideFile(const SideFile &side, const QByteArray &bytes, const struct stat *old)
{
    std::optional<StorageError> error = writeAll(side.fd, bytes);
    if (!error && old != nullptr)
        keepOwnerAndMode(side.fd, *old);
    if (!error && ::fsync(side.fd) != 0)
        error = StorageError{systemReason(errno)};
    if (::close(side.fd) != 0 && !error)
        error = StorageError{systemReason(errno)};
    return error;
}

/// Flushes the folder's list of names, so that a rename survives a crash.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

/// Overwrites the file open as `fd` with `bytes`, from its start to its new
/// end, and flushes it. `touched` tells whether any of its bytes changed.
std::optional<StorageError> overwrite(int fd, const QByteArray &bytes, qint64 oldSize, bool &touched)
{
    touched = false;
#if defined(Q_OS_LINUX) && defined(FALLOC_FL_KEEP_SIZE)
    // Room for the longer text is taken first, without changing the file,
    // so a full disk stops the save while the old text is still whole.
    // A file system that cannot reserve room says so otherwise, and is
    // written all the same.
    if (bytes.size() > oldSize && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return StorageError{systemReason(errno)};
    }
#else
    Q_UNUSED(oldSize);
#endif
    touched = true;
    if (auto error = writeAll(fd, bytes))
        return error;
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
        return StorageError{systemReason(errno)};
    return std::nullopt;
}

/// Writes a file that has other names in place, once the copy beside it
/// holds the text.
std::optional<StorageError> writeInPlace(const QByteArray &target, const SideFile &side, const QByteArray &bytes,
                                         const struct stat &old)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        ::unlink(side.path.constData());
        return StorageError{systemReason(error)};
    }
    bool touched = false;
    std::optional<StorageError> error = overwrite(fd, bytes, qint64(old.st_size), touched);
    if (::close(fd) != 0 && !error)
        error = StorageError{systemReason(errno)};
    if (error && touched) {
        return StorageError{QStringLiteral("%1; the note's text is kept in %2")
                                .arg(error->reason, QDir::toNativeSeparators(QFile::decodeName(side.path)))};
    }
    ::unlink(side.path.constData());
    return error;
}

} // namespace

std::optional<StorageError> replaceFileContents(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = followLinks(QFile::encodeName(path));
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // Until it holds the whole text, only this user may read the copy of an
    // existing file; a new note gets the usual mode.
    auto created = createSideFile(target, exists ? 0600 : 0666);
    if (const auto *error = std::get_if<StorageError>(&created))
        return *error;
    const SideFile side = std::get<SideFile>(created);
    if (auto error = fillSideFile(side, bytes, exists ? &old : nullptr)) {
        ::unlink(side.path.constData());
        return error;
    }
    if (exists && old.st_nlink > 1)
        return writeInPlace(target, side, bytes, old);
    if (::rename(side.path.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(side.path.constData());
        return StorageError{systemReason(error)};
    }
    syncFolder(folderOf(target));
    return std::nullopt;
}

#endif

} // namespace tallyleaf
