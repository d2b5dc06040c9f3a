// SPDX-License-Identifier: GPL-3.0-or-later
// Opening what is not a regular file, and reading or writing that fails: the
// note on screen stays as it was, nothing waits, and the reason given is the
// operating system's own.

#include "app/tallyleaf_page.h"
#include "notes/note_storage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <future>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tallyleaf;

namespace {

/// Answers the open and save dialogs with `path`; reads and writes go to real
/// files unless a read is told to fail.
class DialogStorage : public NoteStorage {
public:
    QString path;
    std::optional<QString> failReadsWith;

    std::optional<QString> chooseFileToOpen(QWidget *) override { return path; }
    std::optional<QString> chooseSaveLocation(QWidget *, const QString &) override { return path; }
    std::variant<QByteArray, StorageError> readFile(const QString &p) override
    {
        if (failReadsWith)
            return StorageError{*failReadsWith};
        return m_files.readFile(p);
    }
    std::optional<StorageError> writeFile(const QString &p, const QByteArray &bytes) override
    {
        return m_files.writeFile(p, bytes);
    }

private:
    QtNoteStorage m_files;
};

QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

/// The read of `path`, or no value when it did not end within a generous
/// while: a read that waits on a pipe or never ends is the fault looked for.
std::optional<std::variant<QByteArray, StorageError>> readWithoutHanging(const QString &path)
{
    auto read = std::async(std::launch::async, [path] { return QtNoteStorage().readFile(path); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let a read blocked on a pipe end, so the test can finish.
        QFile writer(path);
        if (writer.open(QIODevice::WriteOnly))
            writer.close();
        return std::nullopt;
    }
    return read.get();
}

QString reasonOf(const std::variant<QByteArray, StorageError> &read)
{
    const auto *error = std::get_if<StorageError>(&read);
    return error ? error->reason : QStringLiteral("(read succeeded)");
}

/// Lowers the largest file this process may write, and restores it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

class OpenSpecialFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void specialFilesAreFailedReads_data();
    void specialFilesAreFailedReads();
    void failedReadThroughTheStorageKeepsTheNote();
    void failedWritesGiveTheSystemReason_data();
    void failedWritesGiveTheSystemReason();
    void fullDiskOnSaveIsReportedAndTheFileKept();
    void writingToADeviceKeepsTheDevice();

private:
    /// Makes the special file of row `kind` and returns its path, or an empty
    /// string when this system cannot have one.
    QString makeSpecial(const QString &kind);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TallyleafPage> m_page;
    DialogStorage *m_storage = nullptr;
};

void OpenSpecialFilesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    auto storage = std::make_unique<DialogStorage>();
    m_storage = storage.get();
    m_page = std::make_unique<TallyleafPage>(std::move(storage));
    m_page->resize(700, 760);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->setTextAndCursor(QStringLiteral("12*3\r\nkeep me"), 4);
}

void OpenSpecialFilesTest::cleanup()
{
    m_page.reset();
    m_dir.reset();
}

QString OpenSpecialFilesTest::makeSpecial(const QString &kind)
{
    const QString path = m_dir->filePath(QString(kind).replace(u'/', u'_'));
    const QByteArray native = QFile::encodeName(path);
    if (kind == u"fifo")
        return mkfifo(native.constData(), 0600) == 0 ? path : QString();
    if (kind == u"link to a fifo") {
        const QString fifo = makeSpecial(QStringLiteral("fifo"));
        return !fifo.isEmpty() && QFile::link(fifo, path) ? path : QString();
    }
    if (kind == u"link to /dev/zero")
        return QFile::link(QStringLiteral("/dev/zero"), path) ? path : QString();
    if (kind == u"directory")
        return QDir().mkpath(path) ? path : QString();
    if (kind == u"missing")
        return path;
    if (kind == u"larger than the editor holds") {
        // Sparse: takes no room on the disk.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 33) ? path : QString();
    }
    return {};
}

void OpenSpecialFilesTest::specialFilesAreFailedReads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fifo") << "fifo" << "not a regular file";
    QTest::newRow("link to a fifo") << "link to a fifo" << "not a regular file";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << "not a regular file";
    QTest::newRow("directory") << "directory" << systemReason(EISDIR);
    QTest::newRow("missing") << "missing" << systemReason(ENOENT);
    QTest::newRow("larger than the editor holds") << "larger than the editor holds" << systemReason(EFBIG);
}

void OpenSpecialFilesTest::specialFilesAreFailedReads()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = makeSpecial(kind);
    QVERIFY2(!path.isEmpty(), "the special file could not be made");

    const auto read = readWithoutHanging(path);
    QVERIFY2(read, "reading did not end");
    QCOMPARE(reasonOf(*read), reason);

    // The same through Open: one line on standard error, the note kept.
    const QString before = m_page->text();
    m_storage->path = path;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("tallyleaf: cannot open %1: %2").arg(path, reason)));
    QVERIFY(!m_page->openNote());
    QCOMPARE(m_page->text(), before);
    QCOMPARE(m_page->currentPath(), std::nullopt);
}

void OpenSpecialFilesTest::failedReadThroughTheStorageKeepsTheNote()
{
    m_storage->path = QStringLiteral("/any/where.txt");
    m_storage->failReadsWith = systemReason(EIO);
    const QString before = m_page->text();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("tallyleaf: cannot open /any/where.txt: %1").arg(systemReason(EIO))));
    QVERIFY(!m_page->openNote());
    QCOMPARE(m_page->text(), before);
}

void OpenSpecialFilesTest::failedWritesGiveTheSystemReason_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no space on the device") << "/dev/full" << systemReason(ENOSPC);
    QTest::newRow("folder that does not exist") << "missing/note.txt" << systemReason(ENOENT);
}

void OpenSpecialFilesTest::failedWritesGiveTheSystemReason()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    if (target == u"/dev/full" && !QFile::exists(target))
        QSKIP("this system has no /dev/full");
    const QString path = target.startsWith(u'/') ? target : m_dir->filePath(target);
    const auto error = QtNoteStorage().writeFile(path, QByteArray("1+1\n"));
    QVERIFY(error);
    QVERIFY2(error->reason.endsWith(reason), qPrintable(error->reason));
}

void OpenSpecialFilesTest::fullDiskOnSaveIsReportedAndTheFileKept()
{
    // A file larger than the process may write fails the same way a full
    // disk does: part way through, with the system's reason.
    const QString path = m_dir->filePath(QStringLiteral("budget.txt"));
    QVERIFY(!QtNoteStorage().writeFile(path, QByteArray("old\n")));
    const QString big = QString(20000, u'7');
    m_page->setTextAndCursor(big, 0);
    m_storage->path = path;
    {
        FileSizeLimit limit(4096);
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("tallyleaf: cannot save %1: %2").arg(path, systemReason(EFBIG))));
        QVERIFY(!m_page->saveAsNote());
    }
    QCOMPARE(std::get<QByteArray>(QtNoteStorage().readFile(path)), QByteArray("old\n"));
    QCOMPARE(m_page->text(), big);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {QStringLiteral("budget.txt")});
}

void OpenSpecialFilesTest::writingToADeviceKeepsTheDevice()
{
    if (!QFile::exists(QStringLiteral("/dev/null")))
        QSKIP("this system has no /dev/null");
    QVERIFY(!QtNoteStorage().writeFile(QStringLiteral("/dev/null"), QByteArray("1+1\n")));
    struct stat info;
    QCOMPARE(stat("/dev/null", &info), 0);
    QVERIFY(S_ISCHR(info.st_mode));
}

QTEST_MAIN(OpenSpecialFilesTest)
#include "open_special_files_test.moc"
