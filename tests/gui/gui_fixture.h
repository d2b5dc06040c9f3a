// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window tests share: a page factory that fails when the window
// does not come up, the scripted note storage, file helpers over a temporary
// folder, and a watchdog that fails a test when a modal dialog nobody expected
// appears, instead of letting it wait for a click that never comes.

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/tallyleaf_page.h"
#include "notes/note_storage.h"

namespace tallyleaf::testing {

/// The page at `size` over `storage` (the platform's dialogs and files when
/// none), shown and exposed. Records a failure and gives no page when the
/// window does not come up; callers check with QVERIFY.
inline std::unique_ptr<TallyleafPage> showPage(QSize size, std::unique_ptr<NoteStorage> storage = nullptr)
{
    auto page = std::make_unique<TallyleafPage>(std::move(storage));
    page->resize(size);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get())) {
        QTest::qFail("the page's window was not shown", __FILE__, __LINE__);
        return nullptr;
    }
    return page;
}

/// The whole content of the file at `path`; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

/// Replaces the file at `path` by `bytes`; false when that failed.
inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Answers the file dialogs from a script and records what they were asked;
/// reads and writes real files unless told to make a write fail. A dialog
/// that finds no answer in the script counts as unexpected and is cancelled.
class ScriptedStorage : public NoteStorage {
public:
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    QStringList suggestedNames;
    int openDialogs = 0;
    int unexpectedDialogs = 0;
    int writes = 0;
    /// When set, every write fails with this reason and touches nothing.
    std::optional<QString> failWritesWith;
    /// When set, runs while a dialog "is open", as a native dialog's own
    /// window would, before the scripted answer is given.
    std::function<void()> whileDialogIsOpen;

    std::optional<QString> chooseFileToOpen(QWidget *) override
    {
        ++openDialogs;
        if (whileDialogIsOpen)
            whileDialogIsOpen();
        return answer(openAnswers);
    }
    std::optional<QString> chooseSaveLocation(QWidget *, const QString &suggestedName) override
    {
        suggestedNames << suggestedName;
        if (whileDialogIsOpen)
            whileDialogIsOpen();
        return answer(saveAnswers);
    }
    std::variant<QByteArray, StorageError> readFile(const QString &path) override { return m_files.readFile(path); }
    std::optional<StorageError> writeFile(const QString &path, const QByteArray &bytes) override
    {
        ++writes;
        if (failWritesWith)
            return StorageError{*failWritesWith};
        return m_files.writeFile(path, bytes);
    }

    /// True when every scripted answer was used and no dialog went unanswered.
    bool scriptUsedUp() const { return unexpectedDialogs == 0 && openAnswers.empty() && saveAnswers.empty(); }

private:
    std::optional<QString> answer(std::deque<std::optional<QString>> &answers)
    {
        if (answers.empty()) {
            ++unexpectedDialogs;
            return std::nullopt;
        }
        const bool cancelled = !answers.front().has_value();
        const QString path = answers.front().value_or(QString());
        answers.pop_front();
        if (cancelled)
            return std::nullopt;
        return path;
    }

    QtNoteStorage m_files;
};

/// Looks every 50 ms for a modal or pop-up dialog. One that the test did not
/// allow is closed at once and counted, so the test fails in cleanup instead
/// of hanging in the dialog's event loop.
class DialogWatchdog : public QObject {
public:
    static constexpr int IntervalMs = 50;

    DialogWatchdog()
    {
        m_timer.setInterval(IntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

    /// Lets dialogs of type `Dialog` (and its subclasses) show until reset().
    template <typename Dialog>
    void allow()
    {
        m_allowed = &Dialog::staticMetaObject;
    }
    void reset()
    {
        m_allowed = nullptr;
        m_unexpected.clear();
    }
    /// The class names of the dialogs it had to close.
    const QStringList &unexpected() const { return m_unexpected; }

private:
    void check()
    {
        for (QWidget *widget : {QApplication::activeModalWidget(), QApplication::activePopupWidget()}) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            if (m_allowed && dialog->metaObject()->inherits(m_allowed))
                continue;
            m_unexpected << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    }

    QTimer m_timer;
    const QMetaObject *m_allowed = nullptr;
    QStringList m_unexpected;
};

/// A shown page over the scripted storage, a temporary folder for its files
/// and a dialog watchdog: start() in a test's init(), finish() in cleanup().
struct ScriptedPage {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TallyleafPage> page;
    ScriptedStorage *storage = nullptr;
    DialogWatchdog watchdog;

    void start(QSize size)
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // A failure report that no test asked for is a fault.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Tallyleaf: ")));
        watchdog.reset();
        auto scripted = std::make_unique<ScriptedStorage>();
        storage = scripted.get();
        page = showPage(size, std::move(scripted));
        QVERIFY(page);
    }

    /// Fails when a dialog went unanswered, a scripted answer was left over or
    /// the watchdog had to close a dialog; then drops the page and the folder.
    void finish()
    {
        const QStringList closedDialogs = watchdog.unexpected();
        const bool scriptUsedUp = !storage || storage->scriptUsedUp();
        page.reset();
        storage = nullptr;
        dir.reset();
        QCOMPARE(closedDialogs, QStringList());
        QVERIFY(scriptUsedUp);
    }
};

} // namespace tallyleaf::testing
