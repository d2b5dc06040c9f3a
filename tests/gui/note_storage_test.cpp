// SPDX-License-Identifier: GPL-3.0-or-later
// Note files on disk: the strict UTF-8 text format and the dialog-free half of
// QtNoteStorage, on real files in a temporary folder.

#include "notes/note_storage.h"

#include "small_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace tallyleaf;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with non-empty bytes also proves that the file exists and can be read.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever the file held, since opening with WriteOnly alone truncates it. Tests use this
// instead of QtNoteStorage to lay down old contents, so the code under test takes no part in the
// setup.
bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#ifdef Q_OS_UNIX
/// Caps the size of files this process may write, as a full disk would, for
/// as long as it lives.
class FileSizeCap {
public:
    // Lowers only the soft limit. The hard limit stays as it was, which is what lets the
    // destructor raise the soft one again without privileges.
    explicit FileSizeCap(rlim_t bytes)
    {
        m_active = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit fails with an error instead, which the storage can then report.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        // True only if both calls succeeded. If getrlimit failed, m_saved holds no real limits, so
        // setrlimit is not tried and the destructor leaves the limits alone.
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        // Put back after the limit is lifted, so the cap is not in force while the old signal
        // action applies.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
    void (*m_oldHandler)(int) = nullptr;
};
#endif

} // namespace

// Runs under Qt Test, which calls each test slot once for each row of the matching _data slot. The
// UTF-8 tests work in memory. The storage tests write real files and compare them with the bytes
// expected, and the failure tests also check that an error carries a reason and that the old
// contents survive.
class NoteStorageTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripsByteForByte_data();
    void roundTripsByteForByte();
    void refusesInvalidUtf8_data();
    void refusesInvalidUtf8();

    void writeThenReadGivesTheSameBytes_data();
    void writeThenReadGivesTheSameBytes();
    void unreadablePathsFail_data();
    void unreadablePathsFail();
    void writeIntoMissingFolderFails();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void saveFailureGivesTheSystemsReason_data();
    void saveFailureGivesTheSystemsReason();
    void lockedOrReadOnlyFileStaysWhole_data();
    void lockedOrReadOnlyFileStaysWhole();
    void fiftyMegabyteNoteRoundTrips();

private:
    // One folder for the whole run, shared by the tests that use it, so their file names must
    // differ. Tests that list the folder, change its permissions or mount over it make a
    // QTemporaryDir of their own.
    QTemporaryDir m_dir;
};

void NoteStorageTest::roundTripsByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // QString::fromUtf16 would drop a leading U+FEFF, so those rows build the
    // text from the character itself.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("crlf line ends") << QByteArray("a = 1\r\nb = 2\r\n")
                                    << QString::fromUtf16(u"a = 1\r\nb = 2\r\n");
    // A carriage return without a line feed is an ordinary character here and must not be turned
    // into a line end.
    QTest::newRow("lone cr") << QByteArray("1+2\r3") << QString::fromUtf16(u"1+2\r3");
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, \xBF would run on into the 5.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "5*5\n")
                                     << QChar(0xFEFF) + QStringLiteral("5*5\n");
    // Must decode to a text of one character, not to an empty one, or saving it again would lose
    // three bytes.
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QString(QChar(0xFEFF));
    QTest::newRow("mark inside the text") << QByteArray("x\xEF\xBB\xBFy") << QString::fromUtf16(u"x\uFEFFy");
    QTest::newRow("emoji outside the BMP") << QByteArray("price \xF0\x9F\x98\x80 = 3\n")
                                           << QString::fromUtf16(u"price \U0001F600 = 3\n");
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\U0010FFFF");
    QTest::newRow("two- and three-byte forms") << QByteArray("\xC3\xA9\xE2\x82\xAC") << QString::fromUtf16(u"é€");
    // The length is given on both sides because the NUL would otherwise end the string after "a".
    QTest::newRow("nul byte") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void NoteStorageTest::roundTripsByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const std::optional<QString> decoded = decodeUtf8(bytes);
    // Ends the test on a refusal, before the optional is dereferenced below.
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, text);
    // Encodes the decoded text, not the expected one, so the bytes have gone through both
    // functions.
    QCOMPARE(encodeUtf8(*decoded), bytes);
}

void NoteStorageTest::refusesInvalidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("two-byte form cut off") << QByteArray("\xC3");
    // E2 announces a three-byte form, but the input ends after one continuation byte.
    QTest::newRow("three-byte form cut off at the end") << QByteArray("1+2\n\xE2\x82");
    QTest::newRow("four-byte form cut off in the middle") << QByteArray("a\xF0\x9F\x98z");
    // C0 AF carries the bits of 0x2F, a slash, in two bytes where one is enough. The next two rows
    // do the same with a slash in three bytes and a NUL in two.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF");
    QTest::newRow("overlong nul") << QByteArray("\xC0\x80");
    // ED A0 80 would decode to U+D800, and ED BF BF in the next row to U+DFFF, the two ends of the
    // surrogate range.
    QTest::newRow("encoded high surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("encoded low surrogate") << QByteArray("x\xED\xBF\xBFy");
    // The two halves are U+D83D and U+DE00, which as UTF-16 would form U+1F600. UTF-8 has to write
    // that as one four-byte form, so the pair of three-byte forms is refused.
    QTest::newRow("surrogate pair encoded separately") << QByteArray("\xED\xA0\xBD\xED\xB8\x80");
    // Decodes to 0x110000, one more than the highest code point, which the test above accepts.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80");
    QTest::newRow("stray continuation byte") << QByteArray("12\x80" "3");
    QTest::newRow("byte 0xFF") << QByteArray("\xFF");
    // E9 is the lead byte of a three-byte form, and the space after it is no continuation byte.
    QTest::newRow("latin-1 text") << QByteArray("caf\xE9 = 2");
    QTest::newRow("utf-16 byte-order mark") << QByteArray("\xFF\xFE" "a\0", 4);
}

void NoteStorageTest::refusesInvalidUtf8()
{
    QFETCH(QByteArray, bytes);
    // One bad sequence refuses the whole input; nothing is replaced or left out to make it pass.
    QVERIFY(!decodeUtf8(bytes).has_value());
}

void NoteStorageTest::writeThenReadGivesTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("oldBytes");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray note("\xEF\xBB\xBFtotal = 12\r\n$1 * 2 \xF0\x9F\x92\xB0\r\n");
    // Empty old bytes mean that no file is put there first.
    QTest::newRow("new file") << QByteArray() << note;
    // The old file is longer than the note, so any of its tail left behind would show in the
    // comparison.
    QTest::newRow("replaces a longer file") << QByteArray(4096, 'x') << note;
    QTest::newRow("replaces with nothing") << QByteArray("old text") << QByteArray();
}

void NoteStorageTest::writeThenReadGivesTheSameBytes()
{
    QFETCH(QByteArray, oldBytes);
    QFETCH(QByteArray, bytes);
    QVERIFY(m_dir.isValid());
    // Named after the row, for example "new-file.txt", so rows do not find each other's files in
    // the shared folder.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".txt");
    if (!oldBytes.isEmpty())
        QVERIFY(putFile(path, oldBytes));

    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, bytes);
    QVERIFY2(!error, qPrintable(error ? error->reason : QString()));
    // Checks the disk without readFile, so a mistake made alike in reading and writing cannot
    // cancel out.
    QCOMPARE(fileBytes(path), bytes);

    auto read = storage.readFile(path);
    // For the row with empty bytes this is also what proves the file is there, as fileBytes gives
    // the same answer for a file it cannot open.
    QVERIFY(std::holds_alternative<QByteArray>(read));
    QCOMPARE(std::get<QByteArray>(read), bytes);
}

void NoteStorageTest::unreadablePathsFail_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("no-such-note.txt");
    QTest::newRow("a folder") << QStringLiteral("folder.note");
}

void NoteStorageTest::unreadablePathsFail()
{
    QFETCH(QString, name);
    // Runs for both rows; mkpath also succeeds when the folder already exists.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.note")));

    QtNoteStorage storage;
    auto read = storage.readFile(m_dir.filePath(name));
    QVERIFY(std::holds_alternative<StorageError>(read));
    QVERIFY(!std::get<StorageError>(read).reason.isEmpty());
}

void NoteStorageTest::writeIntoMissingFolderFails()
{
    const QString path = m_dir.filePath(QStringLiteral("missing/folder/note.txt"));
    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, "1+1");
    QVERIFY(error.has_value());
    QVERIFY(!error->reason.isEmpty());
    // The failed write must not have created even the first missing folder.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
}

void NoteStorageTest::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("disk full in the middle of the write") << true;
    QTest::newRow("folder not writable") << false;
}

void NoteStorageTest::failedWriteKeepsTheOldFile()
{
#ifndef Q_OS_UNIX
    QSKIP("Needs file size limits and POSIX permissions");
#else
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    QByteArray oldBytes;
    // About 24 KB in all, well below the 64 KB cap, so the old file is one that fits and only the
    // new note goes over.
    for (int i = 0; i < 2000; ++i)
        oldBytes += "rent = " + QByteArray::number(i) + "\r\n";
    QVERIFY(putFile(path, oldBytes));
    // Much larger than the cap below, and than any write buffer.
    const QByteArray newBytes(4 << 20, 'n');

    std::optional<StorageError> error;
    QtNoteStorage storage;
    if (diskFull) {
        // The cap lasts until the end of this block, so it is gone before the checks below and
        // before Qt Test writes its results.
        FileSizeCap cap(64 * 1024);
        QVERIFY(cap.active());
        error = storage.writeFile(path, newBytes);
    } else {
        // Without write permission on the folder no entry in it can be added, renamed or removed,
        // although the old file can still be read.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Root passes this check whatever the permission bits say. The write would then succeed,
        // so it is not attempted and the row is skipped.
        const bool folderWritable = ::access(QFile::encodeName(dir.path()).constData(), W_OK) == 0;
        if (!folderWritable)
            error = storage.writeFile(path, newBytes);
        // Restored before QSKIP, which returns from the test, and before the checks, which return
        // on failure; otherwise the temporary folder could not be emptied.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (folderWritable)
            QSKIP("Permissions do not bind this user (root)");
    }

    QVERIFY(error.has_value());
    QVERIFY(!error->reason.isEmpty());
    QCOMPARE(fileBytes(path), oldBytes);
    // No temporary file is left beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("budget.txt")});
#endif
}

void NoteStorageTest::saveFailureGivesTheSystemsReason_data()
{
    QTest::addColumn<bool>("readOnlyFileSystem");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder where the file was") << false << QStringLiteral("Is a directory");
    QTest::newRow("read-only file system") << true << QStringLiteral("Read-only file system");
}

void NoteStorageTest::saveFailureGivesTheSystemsReason()
{
    QFETCH(bool, readOnlyFileSystem);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    const QByteArray oldBytes("rent = 1200\n");
    QtNoteStorage storage;
    if (!readOnlyFileSystem) {
        // The target name now belongs to a folder, which must still be there after the failed
        // save.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("budget.txt")));
        const std::optional<StorageError> error = storage.writeFile(path, "1+1");
        QVERIFY(error.has_value());
        QCOMPARE(error->reason, reason);
        QVERIFY(QFileInfo(path).isDir());
        return;
    }
#ifndef Q_OS_LINUX
    QSKIP("Mounting a read-only file system needs Linux");
#else
    // A small file system of its own, holding the old file, then made
    // read-only: the file itself stays writable by its permissions.
    const SmallFileSystem fileSystem(dir.path(), "1m");
    if (!fileSystem.mounted())
        QSKIP(qPrintable(fileSystem.failure()));
    // Written after the mount, so the old file lies on the small file system and not in the folder
    // hidden beneath it, and before that file system stops taking writes.
    QVERIFY(putFile(path, oldBytes));
    QVERIFY2(fileSystem.makeReadOnly(), std::strerror(errno));
    const std::optional<StorageError> error = storage.writeFile(path, "1+1");
    QVERIFY(error.has_value());
    QCOMPARE(error->reason, reason);
    QCOMPARE(fileBytes(path), oldBytes);
#endif
}

void NoteStorageTest::lockedOrReadOnlyFileStaysWhole_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("held open without sharing") << true;
    QTest::newRow("read-only") << false;
}

void NoteStorageTest::lockedOrReadOnlyFileStaysWhole()
{
#ifndef Q_OS_WIN
    QSKIP("Windows file sharing and the read-only attribute; the POSIX counterparts are above");
#else
    QFETCH(bool, held);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    const QByteArray oldBytes("rent = 1200\r\nrent * 12\r\n");
    QVERIFY(putFile(path, oldBytes));
    // Points into the buffer of path, so path must stay alive and unchanged while this is used.
    // Windows has 16-bit wchar_t, which makes the cast fit.
    const auto wide = reinterpret_cast<const wchar_t *>(path.utf16());
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (held) {
        // As another program holds it: open, with no sharing at all.
        holder = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        QVERIFY(holder != INVALID_HANDLE_VALUE);
    } else {
        QVERIFY(SetFileAttributesW(wide, FILE_ATTRIBUTE_READONLY));
    }
    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, "1+1");
    // Built from the error code by Qt, so the expected text follows the language of the system
    // instead of being fixed in English.
    const QString expected = qt_error_string(int(held ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED));
    // Undone before the checks: fileBytes could not open the file while the handle denies sharing,
    // and a failed check would return with the file still held or read-only.
    if (held)
        CloseHandle(holder);
    else
        SetFileAttributesW(wide, FILE_ATTRIBUTE_NORMAL);
    QVERIFY(error.has_value());
    QCOMPARE(error->reason, expected);
    QCOMPARE(fileBytes(path), oldBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("budget.txt")});
#endif
}

void NoteStorageTest::fiftyMegabyteNoteRoundTrips()
{
    QByteArray bytes("\xEF\xBB\xBF");
    const QByteArray line("groceries: 12.5 * 4 // \xF0\x9F\x8D\x8E \xC3\xA9t\xC3\xA9\r\n");
    // The loop adds whole 35-byte lines and stops at the first size of 50 MB or more, here
    // 52,428,813 bytes. It overshoots by less than one line, so this reservation covers it.
    bytes.reserve(50 * 1024 * 1024 + line.size());
    while (bytes.size() < 50 * 1024 * 1024)
        bytes += line;

    const std::optional<QString> text = decodeUtf8(bytes);
    QVERIFY(text.has_value());
    QVERIFY(text->startsWith(QChar(0xFEFF)));
    const QByteArray encoded = encodeUtf8(*text);
    // Compared inside QVERIFY, so a mismatch reports the expression and not the contents.
    QVERIFY(encoded == bytes);

    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("big.note"));
    QtNoteStorage storage;
    QVERIFY(!storage.writeFile(path, encoded));
    QCOMPARE(QFileInfo(path).size(), bytes.size());
    auto read = storage.readFile(path);
    QVERIFY(std::holds_alternative<QByteArray>(read));
    QVERIFY(std::get<QByteArray>(read) == bytes);
    // Frees the space now; after an earlier failure the file goes with the temporary folder.
    QFile::remove(path);
}

// Starts only a QCoreApplication, which is enough because no test here opens a dialog.
QTEST_GUILESS_MAIN(NoteStorageTest)
#include "note_storage_test.moc"
