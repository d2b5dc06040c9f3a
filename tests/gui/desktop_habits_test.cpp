// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop user expects of the window: keys that answer under a
// notice, side columns that scroll the note, New that can be undone and Open
// that cannot, the file commands' keys in both edit modes, and a desktop
// entry that matches the window.

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWindow>

#include "app/app_shell.h"
#include "app/help_dialog.h"
#include "app/tallyleaf_page.h"
#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "keypad/calc_keypad.h"
#include "keypad/key_button.h"
#include "keypad_fixture.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;

namespace {

// init() opens the page at this size for each test, so places worked out from geometry, such as
// the keys under a notice, start from the same layout.
constexpr QSize WindowSize(420, 640);

// The key of the shown keypad page under `pos` (page coordinates), if any.
KeyButton *keyAt(const TallyleafPage &page, QPoint pos)
{
    // The search is recursive and also returns keys that are not on show, so each one has to pass
    // the tests below.
    for (KeyButton *key : page.keypad()->findChildren<KeyButton *>()) {
        // The key's own origin is mapped into page coordinates, because `pos` is given in those
        // and a key's geometry() would be relative to its parent.
        const QRect rect(key->mapTo(&page, QPoint(0, 0)), key->size());
        // Qt can report a key as visible although it lies outside the keypad's rectangle, so the
        // last condition clips to the part of the keypad a user could hit.
        if (key->isVisible() && rect.contains(pos) && page.keypad()->rect().contains(page.keypad()->mapFrom(&page, pos)))
            return key;
    }
    // Null means that the point falls between keys or off the keypad; the caller skips such a
    // point.
    return nullptr;
}

// Line i reads "i*2", so manyLines(3) gives "1*2\n2*2\n3*2". No line feed follows the last line,
// so the editor gets exactly `count` blocks.
QString manyLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1*2").arg(i);
    return lines.join(u'\n');
}

// The value of `key` in the desktop entry at `path`.
QString desktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    // A file that cannot be opened and a key that is missing both give a null string, so a caller
    // cannot tell them apart.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The equals sign belongs to the prefix so that a longer key which merely begins with `key`
    // does not match.
    const QString prefix = key + u'=';
    // Group headers are not looked at: the first matching line wins, whichever group it stands in.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

} // namespace

// QTest calls init() before each data row and cleanup() after it, so the fixture is started and
// finished around each row. Tests rely on that: fileKeysWorkInBothModes expects exactly one open
// dialog in its row, which holds only if the count begins at zero.
class DesktopHabitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppTheme(*qApp); }
    void init() { m_fixture.start(WindowSize); }
    void cleanup() { m_fixture.finish(); }

    void keysUnderANoticeAnswer_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::newRow("saved") << QStringLiteral("Saved");
        QTest::newRow("copied") << QStringLiteral("Copied");
        // This text is long enough to need wrapping, which makes the label taller and moves its
        // centre line, where the test clicks.
        QTest::newRow("saved as, wrapped over two lines")
            << QStringLiteral("Saved as /home/someone/Documents/household/budgets/2026/the-long-name-of-a-note.txt");
    }
    void keysUnderANoticeAnswer()
    {
        QFETCH(QString, notice);
        TallyleafPage &page = *m_fixture.page;
        page.showNotice(notice);
        QLabel *label = page.noticeLabel();
        QVERIFY(label->isVisible());
        // geometry() is relative to the label's parent. The loop uses it as page coordinates, so
        // this depends on the label sitting directly in the page.
        const QRect noticeRect = label->geometry();
        // Every key the notice covers at its centre line answers a click there.
        int clicked = 0;
        // Steps of 24 pixels may hit a wide key more than once; each hit has to change the text
        // again.
        for (int x = noticeRect.left() + 2; x < noticeRect.right(); x += 24) {
            const QPoint at(x, noticeRect.center().y());
            KeyButton *key = keyAt(page, at);
            // The clicks build up an arbitrary line, and "=" adds nothing when a line has no
            // value, so it could fail the check for changed text without being blocked by the
            // notice.
            if (!key || key->label() == QStringLiteral("="))
                continue;
            const QString before = page.text();
            // The click goes to the native window, not to the key widget, so Qt itself picks the
            // widget under the point. Sent straight to the key, it would bypass the label and
            // prove nothing.
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {}, page.mapTo(page.window(), at));
            QVERIFY2(page.text() != before, qPrintable(key->label()));
            // The notice must outlast the click; once it was gone, the remaining clicks would no
            // longer test keys that lie under it.
            QVERIFY(label->isVisible());
            ++clicked;
        }
        // Without this the test would pass when the loop found no key at all.
        QVERIFY(clicked > 0);
    }

    void wheelOverASideColumnScrollsTheNote_data()
    {
        QTest::addColumn<bool>("results");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        // An angle of -120 is one notch of an ordinary wheel towards the user. The touchpad rows
        // add a pixel distance, which a plain wheel does not report.
        QTest::newRow("wheel over the gutter") << false << QPoint(0, -120) << QPoint();
        QTest::newRow("wheel over the results") << true << QPoint(0, -120) << QPoint();
        QTest::newRow("touchpad over the gutter") << false << QPoint(0, -120) << QPoint(0, -90);
        QTest::newRow("touchpad over the results") << true << QPoint(0, -120) << QPoint(0, -90);
    }
    void wheelOverASideColumnScrollsTheNote()
    {
        QFETCH(bool, results);
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        TallyleafPage &page = *m_fixture.page;
        // 300 lines are far more than fit in the window, so the bar has room to move; the cursor
        // at 0 starts the view at the top.
        page.setTextAndCursor(manyLines(300), 0);
        page.evaluateNow();
        // The two getters return different pointer types, and the cast gives both branches of the
        // conditional the common base.
        LineColumn *column = results ? static_cast<LineColumn *>(page.resultsColumn()) : page.gutter();
        QScrollBar *bar = page.editor()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        // A null pixel delta is sent without a scroll phase, as a mouse wheel does it, and a pixel
        // delta as an update within a running gesture, as a touchpad does it.
        sendWheel(column, angle, Qt::NoModifier, pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, pixels);
        QTRY_VERIFY(bar->value() > 0);
        const int first = page.editor()->firstVisibleBlock().blockNumber();
        QVERIFY(first > 0);
        // The three columns stay level: both side columns show the editor's
        // first line in view first, on the same row.
        QTRY_COMPARE(page.gutter()->visibleRows().front(), first);
        // This is compared without a retry: once the gutter has caught up, the results column must
        // already be there, so the two have to move together.
        QCOMPARE(page.resultsColumn()->visibleRows().front(), first);
        QCOMPARE(page.gutter()->rowRect(first).top(), page.resultsColumn()->rowRect(first).top());

        // And back up again.
        sendWheel(column, -angle, Qt::NoModifier, pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, -pixels);
        QTRY_COMPARE(bar->value(), 0);
    }

    void touchDragOverASideColumnScrollsTheNote_data()
    {
        QTest::addColumn<bool>("results");
        QTest::newRow("gutter") << false;
        QTest::newRow("results") << true;
    }
    void touchDragOverASideColumnScrollsTheNote()
    {
        QFETCH(bool, results);
        TallyleafPage &page = *m_fixture.page;
        page.setTextAndCursor(manyLines(300), 0);
        LineColumn *column = results ? static_cast<LineColumn *>(page.resultsColumn()) : page.gutter();
        QScrollBar *bar = page.editor()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // The touch screen is created on first use and kept, so the second data row uses the same
        // device.
        static QPointingDevice *screen = QTest::createTouchDevice();
        // The finger starts near the bottom edge to leave room for the upward drag.
        const QPoint from(column->width() / 2, column->height() - 20);
        // The temporary that touchEvent() returns sends its event when it is destroyed, so each of
        // these statements delivers one event.
        QTest::touchEvent(column, screen).press(0, from);
        // Twenty steps of 12 pixels make 240. The waits between them give the drag a duration,
        // where a single jump would have no sensible speed.
        for (int step = 1; step <= 20; ++step) {
            QTest::qWait(10);
            QTest::touchEvent(column, screen).move(0, from - QPoint(0, step * 12));
        }
        QTest::touchEvent(column, screen).release(0, from - QPoint(0, 240));
        // A drag of 240 pixels up moves the note by about as many.
        const int rows = 240 / page.editor()->fontMetrics().lineSpacing();
        // The editor's bar counts lines, not pixels. With a line spacing of 20, `rows` is 12 and 6
        // suffice; the margin covers the distance a drag needs before it counts as scrolling.
        QTRY_VERIFY(bar->value() >= rows / 2);
        QTRY_COMPARE(page.gutter()->visibleRows().front(), page.editor()->firstVisibleBlock().blockNumber());
    }

    void newCanBeUndone_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::newRow("edit mode off") << false;
        QTest::newRow("edit mode on") << true;
    }
    void newCanBeUndone()
    {
        QFETCH(bool, editMode);
        TallyleafPage &page = *m_fixture.page;
        if (editMode)
            page.toggleEditMode();
        const QString path = m_fixture.dir->filePath(QStringLiteral("budget.txt"));
        const QByteArray saved = "rent 800\n+ food 300\n";
        QVERIFY(putFile(path, saved));
        QVERIFY(page.openFile(path));
        // The edit makes the note differ from its file, so the undo below must bring back this
        // text and not merely what the file holds.
        page.insert(QStringLiteral("1+1"));
        const QString edited = page.text();

        page.newNote();
        QCOMPARE(page.text(), QString());
        QVERIFY(!page.currentPath());
        QVERIFY(!page.window()->isWindowModified());

        QTest::keyClick(page.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page.text(), edited);
        // The text is back as an unsaved note: no file, the marker shows.
        QVERIFY(!page.currentPath());
        QCOMPARE(page.title(), QStringLiteral("Tallyleaf"));
        QVERIFY(page.window()->isWindowModified());
        // Neither New nor the undo may write to the file that was open before.
        QCOMPARE(fileBytes(path), saved);

        // Redo empties it again, and the note counts as saved as after New.
        QTest::keyClick(page.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(page.text(), QString());
        QVERIFY(!page.window()->isWindowModified());
    }

    void openCannotBeUndone()
    {
        TallyleafPage &page = *m_fixture.page;
        // This puts a step into the undo history before the file is opened; with an empty history,
        // Ctrl+Z would have nothing to do and the test would prove nothing.
        page.insert(QStringLiteral("5+5\n6*7"));
        const QString path = m_fixture.dir->filePath(QStringLiteral("opened.txt"));
        const QByteArray opened = "100/4\n";
        QVERIFY(putFile(path, opened));
        QVERIFY(page.openFile(path));

        // If the old history survived, this would put the old note back while the path already
        // names opened.txt, and the next save would overwrite that file with it.
        QTest::keyClick(page.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page.text(), QString::fromUtf8(opened));
        QCOMPARE(page.currentPath(), std::optional<QString>(path));
        QVERIFY(!page.window()->isWindowModified());

        // A save now writes the opened text, not the old note.
        QVERIFY(page.saveNote());
        QCOMPARE(fileBytes(path), opened);
    }

    void fileKeysWorkInBothModes_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("command");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        // Five commands in two modes make ten rows. Keys and modifiers are cast to int because the
        // type of a value must match its column exactly.
        for (const bool editMode : {false, true}) {
            const char *mode = editMode ? "edit mode on" : "edit mode off";
            QTest::addRow("Ctrl+N, %s", mode) << editMode << int(Qt::Key_N) << ctrl << QStringLiteral("new");
            QTest::addRow("Ctrl+O, %s", mode) << editMode << int(Qt::Key_O) << ctrl << QStringLiteral("open");
            QTest::addRow("Ctrl+S, %s", mode) << editMode << int(Qt::Key_S) << ctrl << QStringLiteral("save");
            QTest::addRow("Ctrl+Shift+S, %s", mode)
                << editMode << int(Qt::Key_S) << ctrlShift << QStringLiteral("save as");
            QTest::addRow("F1, %s", mode) << editMode << int(Qt::Key_F1) << 0 << QStringLiteral("help");
        }
    }
    void fileKeysWorkInBothModes()
    {
        QFETCH(bool, editMode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, command);
        TallyleafPage &page = *m_fixture.page;
        // Shortcuts bound to a window fire only while that window is active.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        if (editMode != page.editMode())
            page.toggleEditMode();
        const QString path = m_fixture.dir->filePath(QStringLiteral("keys.txt"));
        QVERIFY(putFile(path, "2+2\n"));
        QVERIFY(page.openFile(path));
        // The unsaved edit lets the checks at the end tell a save from the other commands: only a
        // save may bring it into the file.
        page.insert(QStringLiteral("\n3*3"));
        const QString edited = page.text();
        ScriptedStorage &storage = *m_fixture.storage;
        // Every dialog is cancelled: only the question shows which command ran.
        if (command == QStringLiteral("open"))
            storage.openAnswers.push_back(std::nullopt);
        // The answer is queued before the key is pressed, because the question is asked while the
        // key is being handled.
        if (command == QStringLiteral("save as"))
            storage.saveAnswers.push_back(std::nullopt);
        bool helpShown = false;
        if (command == QStringLiteral("help")) {
            m_fixture.watchdog.allow<HelpDialog>();
            // The timer is set before the key press: a modal dialog can hold keyClick() until it
            // closes, and its event loop then runs this lambda, which records the dialog and
            // dismisses it.
            QTimer::singleShot(0, this, [&helpShown] {
                if (auto *dialog = qobject_cast<HelpDialog *>(QApplication::activeModalWidget())) {
                    helpShown = true;
                    dialog->reject();
                }
            });
        }

        QTest::keyClick(page.editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // The key typed nothing into the note, whatever the mode.
        if (command == QStringLiteral("new")) {
            // New is the one command here that changes the text, so it is checked apart and
            // returns before the comparison with `edited`.
            QCOMPARE(page.text(), QString());
            QVERIFY(!page.currentPath());
            return;
        }
        QCOMPARE(page.text(), edited);
        if (command == QStringLiteral("open"))
            QCOMPARE(storage.openDialogs, 1);
        if (command == QStringLiteral("save")) {
            QCOMPARE(fileBytes(path), edited.toUtf8());
            QVERIFY(!page.window()->isWindowModified());
            QCOMPARE(page.noticeLabel()->text(), QStringLiteral("Saved"));
        }
        // The suggestion is the bare file name, without its directory.
        if (command == QStringLiteral("save as"))
            QCOMPARE(storage.suggestedNames, QStringList{QStringLiteral("keys.txt")});
        if (command == QStringLiteral("help"))
            QVERIFY(helpShown);
        if (command != QStringLiteral("save"))
            QCOMPARE(fileBytes(path), QByteArray("2+2\n"));
    }

    // The desktop matches the window to its entry: by the entry's file name
    // (Wayland, KDE) and by the window's class on X11, which is the
    // application's name.
    void desktopEntryMatchesTheWindow()
    {
        const QString entry = QStringLiteral(TALLYLEAF_DESKTOP_ENTRY);
        // completeBaseName() cuts off only the last suffix, so a dotted name such as
        // "a.b.c.desktop" gives "a.b.c", where baseName() would give "a".
        QCOMPARE(QFileInfo(entry).completeBaseName(), QGuiApplication::desktopFileName());
        QCOMPARE(desktopEntryValue(entry, QStringLiteral("StartupWMClass")), QCoreApplication::applicationName());
    }

private:
    ScriptedPage m_fixture;
};

QTEST_MAIN(DesktopHabitsTest)
#include "desktop_habits_test.moc"
