// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds on the page: the results column and the gutter
// as lists of the rows in view, named by line and result, the events that
// tell it of new results and of scrolling, and a name on every button.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "keypad/calc_keypad.h"
#include "editor/column_accessibility.h"
#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "app/tallyleaf_page.h"
#include "app/help_dialog.h"

using tallyleaf::LineColumn;
using tallyleaf::TallyleafPage;

namespace {

// An event as a reader would receive it: its kind, the object it is about,
// the list it belongs to, and that object's name when it was sent.
struct SeenEvent {
    QAccessible::Event type;
    QObject *object;
    QObject *listObject;
    QString name;
};

QList<SeenEvent> &seenEvents()
{
    static QList<SeenEvent> events;
    return events;
}

void recordEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    if (!iface)
        return;
    QAccessibleInterface *parent = iface->parent();
    seenEvents().append({event->type(), iface->object(), parent ? parent->object() : nullptr,
                         iface->text(QAccessible::Name)});
}

QStringList childNames(QAccessibleInterface *list)
{
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        names.append(list->child(i)->text(QAccessible::Name));
    return names;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TallyleafPage> m_page;
    tallyleaf::RowEventSink m_previousSink = nullptr;

    QAccessibleInterface *resultsList() const
    {
        return QAccessible::queryAccessibleInterface(m_page->resultsColumn());
    }
    QAccessibleInterface *gutterList() const { return QAccessible::queryAccessibleInterface(m_page->gutter()); }

    void openNote(const QString &text)
    {
        m_page->setTextAndCursor(text, 0);
        m_page->evaluateNow();
    }

    // Waits until the page has painted and announced what the last change
    // did, then forgets every event seen so far.
    void settle()
    {
        QTest::qWait(50);
        seenEvents().clear();
    }

    // The row events of `column` seen so far with `type`, by name.
    QStringList rowEvents(QAccessible::Event type, LineColumn *column) const
    {
        QStringList names;
        for (const SeenEvent &e : seenEvents())
            if (e.type == type && !e.object && e.listObject == column)
                names.append(e.name);
        return names;
    }

private slots:
    void initTestCase()
    {
        // Offscreen there is no reader's bridge, so the toolkit would drop
        // the events; the test takes them where the columns send them.
        m_previousSink = tallyleaf::setRowEventSink(recordEvent);
    }
    void cleanupTestCase() { tallyleaf::setRowEventSink(m_previousSink); }

    void init()
    {
        m_page = std::make_unique<TallyleafPage>();
        m_page->resize(480, 820);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        seenEvents().clear();
    }
    void cleanup() { m_page.reset(); }

    void columnsAreListsOfTheirRows()
    {
        openNote(QStringLiteral("price = 120\n1+*\n// rent\nprice * 2"));
        QAccessibleInterface *results = resultsList();
        QVERIFY(results);
        QCOMPARE(results->role(), QAccessible::List);
        QCOMPARE(results->text(QAccessible::Name), QStringLiteral("Results"));
        QCOMPARE(childNames(results),
                 (QStringList {"Line 1: 120", "Line 2: Error", "Line 3: no result", "Line 4: 240"}));

        QAccessibleInterface *gutter = gutterList();
        QVERIFY(gutter);
        QCOMPARE(gutter->role(), QAccessible::List);
        QCOMPARE(gutter->text(QAccessible::Name), QStringLiteral("Line numbers"));
        QCOMPARE(childNames(gutter), (QStringList {"Line 1", "Line 2", "Line 3", "Line 4"}));

        // Each item stands where its row is drawn and leads back to its list.
        LineColumn *column = m_page->resultsColumn();
        for (int i = 0; i < results->childCount(); ++i) {
            QAccessibleInterface *item = results->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->parent(), results);
            QCOMPARE(results->indexOfChild(item), i);
            const QRect row = column->rowRect(i);
            QCOMPARE(item->rect(), QRect(column->mapToGlobal(row.topLeft()), row.size()));
            const QPoint centre = item->rect().center();
            QCOMPARE(results->childAt(centre.x(), centre.y()), item);
        }
    }

    void namesFollowEdits()
    {
        openNote(QStringLiteral("price = 120\n1+*\n// rent\nprice * 2"));
        QAccessibleInterface *results = resultsList();
        QAccessibleInterface *first = results->child(0);

        // "price = 1200": the first and the last result change.
        QTextCursor c = m_page->editor()->textCursor();
        c.setPosition(11);
        m_page->editor()->setTextCursor(c);
        m_page->onKeyPress(QStringLiteral("0"));
        m_page->evaluateNow();
        QCOMPARE(childNames(results),
                 (QStringList {"Line 1: 1200", "Line 2: Error", "Line 3: no result", "Line 4: 2400"}));
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Line 1: 1200"));

        // A new line at the top moves every result one row down.
        c.setPosition(0);
        m_page->editor()->setTextCursor(c);
        m_page->newline();
        m_page->evaluateNow();
        QCOMPARE(childNames(results).mid(0, 2), (QStringList {"Line 1: no result", "Line 2: 1200"}));
        QCOMPARE(childNames(gutterList()).size(), 5);
    }

    void changedResultsAreAnnounced()
    {
        openNote(QStringLiteral("price = 120\n1+*\n// rent\nprice * 2"));
        LineColumn *column = m_page->resultsColumn();
        // A reader has looked at both lists.
        QCOMPARE(resultsList()->childCount(), 4);
        QCOMPARE(gutterList()->childCount(), 4);
        settle();

        QTextCursor c = m_page->editor()->textCursor();
        c.setPosition(11);
        m_page->editor()->setTextCursor(c);
        m_page->onKeyPress(QStringLiteral("0"));
        QTRY_COMPARE(rowEvents(QAccessible::NameChanged, column),
                     (QStringList {"Line 1: 1200", "Line 4: 2400"}));
        // The same rows stay in view, and the gutter's names did not change.
        QVERIFY(rowEvents(QAccessible::ObjectCreated, column).isEmpty());
        QVERIFY(rowEvents(QAccessible::NameChanged, m_page->gutter()).isEmpty());

        // A new line at the end is a new item in both lists.
        settle();
        c.movePosition(QTextCursor::End);
        m_page->editor()->setTextCursor(c);
        m_page->newline();
        QTRY_COMPARE(rowEvents(QAccessible::ObjectCreated, column), QStringList {"Line 5: no result"});
        QTRY_COMPARE(rowEvents(QAccessible::ObjectCreated, m_page->gutter()), QStringList {"Line 5"});
        QVERIFY(rowEvents(QAccessible::NameChanged, column).isEmpty());

        // A new line at the top renames every row below it.
        settle();
        c.movePosition(QTextCursor::Start);
        m_page->editor()->setTextCursor(c);
        m_page->newline();
        QTRY_COMPARE(rowEvents(QAccessible::NameChanged, column),
                     (QStringList {"Line 1: no result", "Line 2: 1200", "Line 3: Error", "Line 4: no result",
                                   "Line 5: 2400"}));
        QCOMPARE(rowEvents(QAccessible::ObjectCreated, column), QStringList {"Line 6: no result"});
    }

    void scrollingAnnouncesTheNewRows()
    {
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines.append(QStringLiteral("%1 * 2").arg(i));
        openNote(lines.join(u'\n'));
        QAccessibleInterface *results = resultsList();
        const int shown = results->childCount();
        QVERIFY(shown > 3);
        QVERIFY(shown < 200);
        QCOMPARE(results->child(0)->text(QAccessible::Name), QStringLiteral("Line 1: 2"));
        settle();
        const QStringList before = childNames(results);

        m_page->editor()->verticalScrollBar()->setValue(100);
        const int top = m_page->editor()->firstVisibleBlock().blockNumber();
        QVERIFY(top > 50);
        const QString topName = QStringLiteral("Line %1: %2").arg(top + 1).arg(2 * (top + 1));
        LineColumn *column = m_page->resultsColumn();
        // Every row now in view is new, and every row seen before is gone.
        QTRY_COMPARE(rowEvents(QAccessible::ObjectCreated, column).size(), qsizetype(column->visibleRows().size()));
        QCOMPARE(rowEvents(QAccessible::ObjectCreated, column).first(), topName);
        QCOMPARE(rowEvents(QAccessible::ObjectDestroyed, column), before);
        QCOMPARE(results->child(0)->text(QAccessible::Name), topName);
        QCOMPARE(results->childCount(), int(column->visibleRows().size()));
    }

    void everyButtonHasAName()
    {
        QList<QAbstractButton *> buttons = m_page->findChildren<QAbstractButton *>();
        tallyleaf::HelpDialog help(m_page.get());
        buttons += help.findChildren<QAbstractButton *>();
        QVERIFY(buttons.size() > 50);
        // The side menu drops its labels when narrow; names must not go too.
        m_page->resize(300, 820);
        m_page->toggleSidebar();
        for (QAbstractButton *button : buttons) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
            QVERIFY(iface);
            QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(button->objectName() + u' ' + button->metaObject()->className()));
        }
    }

    void symbolKeysHaveSpokenNames_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstPageLabel");
        QTest::newRow("backspace") << 0 << 3 << "Backspace" << QStringLiteral("\u232B");
        QTest::newRow("left") << 1 << 4 << "Left" << QStringLiteral("\u2190");
        QTest::newRow("right") << 2 << 4 << "Right" << QStringLiteral("\u2192");
        QTest::newRow("new line") << 3 << 4 << "New line" << QStringLiteral("\u23CE");
    }
    void symbolKeysHaveSpokenNames()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, name);
        QFETCH(QString, firstPageLabel);
        tallyleaf::CalcKeypad *keypad = m_page->keypad();
        const QList<tallyleaf::KeyButton *> keys = keypad->findChildren<tallyleaf::KeyButton *>();
        int found = 0;
        for (tallyleaf::KeyButton *key : keys) {
            if (key->label() != firstPageLabel)
                continue;
            ++found;
            QCOMPARE(QAccessible::queryAccessibleInterface(key)->text(QAccessible::Name), name);
        }
        // The key is on both pages.
        QCOMPARE(found, 2);
        QCOMPARE(keypad->key(0, row, column)->label(), firstPageLabel);
        // A plain key is read by its label.
        QCOMPARE(QAccessible::queryAccessibleInterface(keypad->key(0, 1, 0))->text(QAccessible::Name),
                 QStringLiteral("7"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
