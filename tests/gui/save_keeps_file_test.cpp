// SPDX-License-Identifier: GPL-3.0-or-later
// A save on a POSIX system keeps the file its user knows: its owner and
// group, its mode, its hard links and its symbolic links; and a save that
// cannot finish loses nothing.

#include "notes/note_storage.h"

#include "small_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallyleaf;

#ifdef __GLIBC__
#include <sys/syscall.h>

namespace {
/// Set by a test: the next ftruncate fails, as a disk that fails while a
/// file is written in place.
bool g_nextTruncateFails = false;
} // namespace

// Stands in for the C library's function in this test program.
extern "C" int ftruncate(int fd, off_t length) noexcept
{
    // The flag is cleared as it is used, so one ftruncate fails and the next reaches the kernel
    // again. EIO is the error whose text failedWriteInPlaceKeepsTheCopy looks for in the reason.
    if (g_nextTruncateFails) {
        g_nextTruncateFails = false;
        errno = EIO;
        return -1;
    }
    // Goes to the kernel by number, since a call to ftruncate by name would come back to this
    // function without end.
    return int(::syscall(SYS_ftruncate, fd, length));
}
#endif

namespace {

/// The user and group that own nothing else, as Debian numbers them.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// A file that cannot be opened reads as a marker and not as empty, so the row that saves an empty
// text cannot pass on a missing file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Existing bytes at the path are dropped, as WriteOnly truncates. The flush pushes QFile's buffer
// out, so a write error shows in the result and not later in the destructor, where it would go
// unseen.
bool create(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Follows symbolic links, so it describes the file reached and not the link. A failed call is
// marked by inode 0.
struct stat statOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

// link() does not replace an existing name and cannot cross file systems, so `to` must be a new
// name on the same file system as `from`.
bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

/// Every name in `folder` but "." and "..", links that lead nowhere
/// included: a file the save left behind shows here.
QStringList namesIn(const QString &folder)
{
    // QDir::System is what brings in links that lead nowhere, and QDir::Hidden the names that
    // begin with a dot. The list is sorted by name, so tests can compare it with a fixed one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives an empty text when there is no error, so a check can build its message without first
// asking whether `error` holds a value.
QString reasonOf(const std::optional<StorageError> &error)
{
    return error ? error->reason : QString();
}

} // namespace

// Each test makes its own temporary folder and its own storage, so rows share no files. What they
// do share belongs to the process: the umask and g_nextTruncateFails. A test that changes either
// must put it back before a check can end it early.
class SaveKeepsFileTest : public QObject {
    Q_OBJECT

private slots:
    void keepsHardLinks_data();
    void keepsHardLinks();
    void keepsTheMode_data();
    void keepsTheMode();
    void keepsOwnerAndGroup_data();
    void keepsOwnerAndGroup();
    void newFileTakesTheUmask_data();
    void newFileTakesTheUmask();
    void writesThroughSymbolicLinks_data();
    void writesThroughSymbolicLinks();
    void fullDiskLosesNothingOfAHardLinkedFile_data();
    void fullDiskLosesNothingOfAHardLinkedFile();
    void failedWriteInPlaceKeepsTheCopy();
    void savesAFileWithTheLongestName_data();
    void savesAFileWithTheLongestName();
};

void SaveKeepsFileTest::keepsHardLinks_data()
{
    QTest::addColumn<QByteArray>("oldBytes");
    QTest::addColumn<QByteArray>("newBytes");
    QTest::newRow("longer text") << QByteArray("rent = 1200\n") << QByteArray("rent = 1200\nfood = 300\n$1 + $2\n");
    // The new text is 5 bytes. A save that wrote over the 10000 old bytes without cutting the file
    // would leave 9995 of them behind it. The line end \r\n must also come back unchanged.
    QTest::newRow("shorter text") << QByteArray(10000, 'o') << QByteArray("2+2\r\n");
    QTest::newRow("same length") << QByteArray("1+1") << QByteArray("2*3");
    QTest::newRow("empty text") << QByteArray("x = 4\n") << QByteArray();
}

void SaveKeepsFileTest::keepsHardLinks()
{
    QFETCH(QByteArray, oldBytes);
    QFETCH(QByteArray, newBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    // The second name lies in another folder, so a save that looked for further names beside the
    // file would not find this one; the link count tells of it wherever it is.
    const QString alias = dir.filePath(QStringLiteral("elsewhere/alias.note"));
    QVERIFY(create(path, oldBytes));
    QVERIFY(hardLink(path, alias));
    // Taken before the save. Renaming a new file over `path` would give the name another inode and
    // leave the alias with the old bytes.
    const ino_t inode = statOf(path).st_ino;

    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, newBytes);
    QVERIFY2(!error, qPrintable(reasonOf(error)));
    QCOMPARE(contents(path), newBytes);
    QCOMPARE(contents(alias), newBytes);
    QCOMPARE(statOf(path).st_ino, inode);
    // Two names before and two after: the save neither cut the alias off nor left a third link to
    // the file.
    QCOMPARE(statOf(path).st_nlink, nlink_t(2));
    QCOMPARE(namesIn(dir.path()), (QStringList{QStringLiteral("budget.txt"), QStringLiteral("elsewhere")}));

    // A save through the other name reaches the same file.
    QVERIFY(!storage.writeFile(alias, oldBytes));
    QCOMPARE(contents(path), oldBytes);
    QCOMPARE(statOf(alias).st_ino, inode);
    QCOMPARE(namesIn(dir.filePath(QStringLiteral("elsewhere"))), QStringList{QStringLiteral("alias.note")});
}

void SaveKeepsFileTest::keepsTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");
    // Five modes, each with one name and with two, make ten rows. 0664 has the group's write bit,
    // which a file newly made under a umask of 022 would lack, so the mode has to be carried over
    // on purpose.
    for (const int mode : {0600, 0640, 0604, 0664, 0755}) {
        for (const bool linked : {false, true}) {
            // The mode is written in octal: 0640 with a second name gives the row "0640, two
            // names". newRow copies the text, so the local array may go at the end of the loop
            // body.
            const QByteArray name = "0" + QByteArray::number(mode, 8) + (linked ? ", two names" : ", one name");
            QTest::newRow(name.constData()) << mode << linked;
        }
    }
}

void SaveKeepsFileTest::keepsTheMode()
{
    QFETCH(int, mode);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    QVERIFY(create(path, "old"));
    if (linked)
        QVERIFY(hardLink(path, dir.filePath(QStringLiteral("alias.txt"))));
    // Set after the file is made, because the umask limits the mode of a new file but not what
    // chmod sets. The mode belongs to the inode, so an alias has it too.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, "new = 1\n");
    QVERIFY2(!error, qPrintable(reasonOf(error)));
    QCOMPARE(contents(path), QByteArray("new = 1\n"));
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so a save that added
    // one of these fails here as well.
    QCOMPARE(int(statOf(path).st_mode & 07777), mode);
}

void SaveKeepsFileTest::keepsOwnerAndGroup_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("mode");
    QTest::newRow("one name") << false << 0664;
    QTest::newRow("two names") << true << 0664;
    // Owner and mode matter together here: a file left to root with mode 0600 would shut out the
    // user who owned it.
    QTest::newRow("private to its owner") << false << 0600;
}

void SaveKeepsFileTest::keepsOwnerAndGroup()
{
    QFETCH(bool, linked);
    QFETCH(int, mode);
    // Without root the chown below would fail, so the rows are skipped and do not count as
    // failures.
    if (::geteuid() != 0)
        QSKIP("Giving a file to another user takes root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    QVERIFY(create(path, "old"));
    if (linked)
        QVERIFY(hardLink(path, dir.filePath(QStringLiteral("alias.txt"))));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);

    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, "total = 3\n");
    QVERIFY2(!error, qPrintable(reasonOf(error)));
    QCOMPARE(contents(path), QByteArray("total = 3\n"));
    // The word `struct` is needed, since the function stat has the same name and hides the type.
    const struct stat after = statOf(path);
    QCOMPARE(after.st_uid, Nobody);
    QCOMPARE(after.st_gid, NoGroup);
    QCOMPARE(int(after.st_mode & 07777), mode);
}

void SaveKeepsFileTest::newFileTakesTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // A new file asks for 0666 and the umask takes bits away: 0666 without 022 is 0644, without
    // 077 it is 0600, and without 002 it is 0664.
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("002") << 002 << 0664;
}

void SaveKeepsFileTest::newFileTakesTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("new.note"));
    // The umask holds for the whole process and umask() returns the former one. It is put back
    // right after the save, before the first check, since a failing check returns at once and
    // later tests would then make their files under this mask.
    const mode_t saved = ::umask(mode_t(mask));
    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, "1+1");
    ::umask(saved);
    QVERIFY2(!error, qPrintable(reasonOf(error)));
    QCOMPARE(int(statOf(path).st_mode & 07777), mode);
    QCOMPARE(statOf(path).st_uid, ::geteuid());
}

void SaveKeepsFileTest::writesThroughSymbolicLinks_data()
{
    // The text of a link in "links" and the file that a save through it
    // writes, in a folder that holds "notes" and "links".
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<QString>("reached");
    QTest::addColumn<bool>("targetExists");
    // A relative link is read from the folder that holds it, so "budget.txt" in links means
    // links/budget.txt. A file of that name exists in notes too, and a save that took the wrong
    // folder would leave the expected one at "old".
    QTest::newRow("link in the same folder") << QStringLiteral("budget.txt") << QStringLiteral("links/budget.txt")
                                             << true;
    QTest::newRow("relative link to another folder")
        << QStringLiteral("../notes/budget.txt") << QStringLiteral("notes/budget.txt") << true;
    // Two steps: links/link.txt leads to notes/hop.txt, whose text "budget.txt" is then read from
    // notes. Read from links, it would reach the other budget.txt.
    QTest::newRow("link to a link") << QStringLiteral("../notes/hop.txt") << QStringLiteral("notes/budget.txt")
                                    << true;
    // The save has to make the file at the link's far end, and not put a file in the link's place.
    QTest::newRow("link to a file not made yet")
        << QStringLiteral("../notes/later.txt") << QStringLiteral("notes/later.txt") << false;
}

void SaveKeepsFileTest::writesThroughSymbolicLinks()
{
    QFETCH(QString, linkText);
    QFETCH(QString, reached);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkdir(QStringLiteral("notes")) && root.mkdir(QStringLiteral("links")));
    QVERIFY(create(root.filePath(QStringLiteral("notes/budget.txt")), "old"));
    QVERIFY(create(root.filePath(QStringLiteral("links/budget.txt")), "old"));
    QCOMPARE(::symlink("budget.txt", QFile::encodeName(root.filePath(QStringLiteral("notes/hop.txt"))).constData()), 0);
    const QString link = root.filePath(QStringLiteral("links/link.txt"));
    QCOMPARE(::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(link).constData()), 0);
    // Listed after the links are made and before the save, so what differs later is the save's
    // doing.
    const QStringList notesBefore = namesIn(root.filePath(QStringLiteral("notes")));
    const QStringList linksBefore = namesIn(root.filePath(QStringLiteral("links")));

    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(link, "saved = 5\n");
    QVERIFY2(!error, qPrintable(reasonOf(error)));
    QCOMPARE(contents(root.filePath(reached)), QByteArray("saved = 5\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    char text[256] = {};
    // readlink writes no terminating zero. The array starts zeroed and its last byte is held back,
    // so `text` ends in a zero even when the link fills the rest.
    QVERIFY(::readlink(QFile::encodeName(link).constData(), text, sizeof text - 1) > 0);
    QCOMPARE(QFile::decodeName(text), linkText);
    // Nothing new beside the link or the file but the file itself.
    QStringList notesAfter = notesBefore;
    if (!targetExists)
        notesAfter << QStringLiteral("later.txt");
    // namesIn returns sorted names, so the expected list must be in order as well after the
    // addition.
    notesAfter.sort();
    QCOMPARE(namesIn(root.filePath(QStringLiteral("notes"))), notesAfter);
    QCOMPARE(namesIn(root.filePath(QStringLiteral("links"))), linksBefore);
}

void SaveKeepsFileTest::fullDiskLosesNothingOfAHardLinkedFile_data()
{
    // On a file system of 1 MiB: either the copy beside the file does not
    // fit, or it does but the file, growing in place, would not.
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newSize");
    // The old file takes 100 KiB of the 1024, and a copy of 2048 KiB cannot fit in the rest.
    QTest::newRow("the copy does not fit") << 100 * 1024 << 2048 * 1024;
    // The old 200 KiB and a copy of 600 KiB make 800 KiB, which fits. With the file grown to 600
    // KiB beside that copy it would be 1200 KiB, so the save must learn of the shortage before it
    // gives up any old byte.
    QTest::newRow("the copy fits, the longer file does not") << 200 * 1024 << 600 * 1024;
}

void SaveKeepsFileTest::fullDiskLosesNothingOfAHardLinkedFile()
{
    QFETCH(int, oldSize);
    QFETCH(int, newSize);
#ifndef Q_OS_LINUX
    QSKIP("Mounting a small file system needs Linux");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after `dir`, so it is destroyed first, before the temporary folder it was mounted
    // on is removed.
    const SmallFileSystem fileSystem(dir.path(), "1m");
    if (!fileSystem.mounted())
        QSKIP(qPrintable(fileSystem.failure()));
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    const QByteArray oldBytes(oldSize, 'o');
    QVERIFY(create(path, oldBytes));
    QVERIFY(hardLink(path, dir.filePath(QStringLiteral("alias.txt"))));

    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, QByteArray(newSize, 'n'));
    QVERIFY(error.has_value());
    // The reason is the system's text alone, with no mention of a kept copy: the old file is
    // whole, and the list of names below shows that no copy stays.
    QCOMPARE(error->reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QVERIFY(contents(path) == oldBytes);
    QVERIFY(contents(dir.filePath(QStringLiteral("alias.txt"))) == oldBytes);
    QCOMPARE(namesIn(dir.path()), (QStringList{QStringLiteral("alias.txt"), QStringLiteral("budget.txt")}));
#endif
}

void SaveKeepsFileTest::failedWriteInPlaceKeepsTheCopy()
{
#ifndef __GLIBC__
    QSKIP("Making the write in place fail needs the GNU C library");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("budget.txt"));
    QVERIFY(create(path, "rent = 1200\nfood = 300\n$1 + $2\n"));
    QVERIFY(hardLink(path, dir.filePath(QStringLiteral("alias.txt"))));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // 12 bytes take the place of 31, so a write in place has to shorten the file, which is where
    // ftruncate comes in.
    const QByteArray newBytes("rent = 1250\n");

    QtNoteStorage storage;
    // Set just before the save, so that making the file above is not affected. It is cleared again
    // afterwards in case the save never reached ftruncate; otherwise the flag would make a later
    // test fail.
    g_nextTruncateFails = true;
    const std::optional<StorageError> error = storage.writeFile(path, newBytes);
    g_nextTruncateFails = false;
    QVERIFY(error.has_value());
    // The reason names the copy that holds the new text, whole.
    const QString prefix = QString::fromLocal8Bit(std::strerror(EIO)) + QStringLiteral("; the note's text is kept in ");
    QVERIFY2(error->reason.startsWith(prefix), qPrintable(error->reason));
    // All that follows the prefix is taken as the copy's path, so the reason must end with the
    // path and nothing after it.
    const QString copy = error->reason.mid(prefix.size());
    QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath());
    QCOMPARE(contents(copy), newBytes);
    // The copy holds the note's text, so it must not be open to more users than the note was.
    QCOMPARE(int(statOf(copy).st_mode & 07777), 0640);
    // The two names of the note and the copy; no other file is left.
    QCOMPARE(namesIn(dir.path()).size(), 3);
#endif
}

void SaveKeepsFileTest::savesAFileWithTheLongestName_data()
{
    // 255 bytes, the most a name may hold: the copy beside it cannot add to
    // the name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("linked");
    const QString ascii = QString(251, u'n') + QStringLiteral(".txt");
    // An accented letter takes two bytes in UTF-8, so 125 of them and the five of "1.txt" make 255
    // bytes in only 130 characters. Counting characters would find room that is not there.
    const QString accented = QString(125, QChar(0xE9)) + QStringLiteral("1.txt");
    QTest::newRow("ASCII, one name") << ascii << false;
    QTest::newRow("ASCII, two names") << ascii << true;
    QTest::newRow("accented, one name") << accented << false;
}

void SaveKeepsFileTest::savesAFileWithTheLongestName()
{
    QFETCH(QString, name);
    QFETCH(bool, linked);
    // Checks the rows themselves: the bytes of a name depend on the encoding in use, and a shorter
    // name would not test the limit.
    QCOMPARE(QFile::encodeName(name).size(), 255);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QVERIFY(create(path, "old"));
    if (linked)
        QVERIFY(hardLink(path, dir.filePath(QStringLiteral("alias.txt"))));
    QtNoteStorage storage;
    const std::optional<StorageError> error = storage.writeFile(path, "1+1\n");
    QVERIFY2(!error, qPrintable(reasonOf(error)));
    QCOMPARE(contents(path), QByteArray("1+1\n"));
    QCOMPARE(namesIn(dir.path()).size(), linked ? 2 : 1);
}

// Makes no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(SaveKeepsFileTest)
#include "save_keeps_file_test.moc"
