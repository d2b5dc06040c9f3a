// SPDX-License-Identifier: GPL-3.0-or-later
// The note page as a user meets it: the title, the results beside each line,
// rows level with their lines, and one evaluation per change.

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "app/note_card.h"
#include "app/tallyleaf_page.h"
#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "style/theme.h"

using tallyleaf::TallyleafPage;

// Drives a shown note page through its public calls and through key and help events, then compares
// what the page reports with expected values. Each test that needs a page builds its own with
// makePage, so no note carries over. Results are polled with QTRY macros, because an edit only
// queues the evaluation and the event loop runs it. The row checks map the editor, gutter and
// results column into one coordinate system before comparing heights. The last test uses no page:
// it paints a lone NoteCard into images and compares pixels.
class TallyleafPageTest : public QObject {
    Q_OBJECT

private:
    static std::unique_ptr<TallyleafPage> makePage() { return tallyleaf::testing::showPage({480, 820}); }

    // The top of the first visual row of `block`, in the card's coordinates,
    // as the editor itself lays it out.
    static int editorLineTop(TallyleafPage &page, const QTextBlock &block)
    {
        // A cursor made from a block stands at the block's start, so a wrapped line is measured at
        // its first visual row.
        QTextCursor c(block);
        const QRect caret = page.editor()->cursorRect(c);
        return page.editor()->viewport()->mapTo(page.editor()->parentWidget(), caret.topLeft()).y();
    }

    // Checks that every gutter number and result in view stands level with
    // its own line; returns how many lines it checked.
    static int checkRowsLevel(TallyleafPage &page)
    {
        int checked = 0;
        tallyleaf::NoteEditor *editor = page.editor();
        const int viewportTop = editor->viewport()->mapTo(editor->parentWidget(), QPoint(0, 0)).y();
        const int viewportBottom = viewportTop + editor->viewport()->height();
        for (QTextBlock b = editor->firstVisibleBlock(); b.isValid(); b = b.next()) {
            const int lineTop = editorLineTop(page, b);
            // Blocks come in document order, so once one starts below the viewport the later ones
            // do too.
            if (lineTop > viewportBottom)
                break;
            const QRect gutterRow = page.gutter()->rowRect(b.blockNumber());
            const QRect resultRow = page.resultsColumn()->rowRect(b.blockNumber());
            // A line without a rectangle in either column is passed over and not counted, which is
            // why callers demand a minimum count.
            if (gutterRow.isNull() || resultRow.isNull())
                continue;
            const int gutterTop = page.gutter()->mapTo(editor->parentWidget(), gutterRow.topLeft()).y();
            const int resultTop = page.resultsColumn()->mapTo(editor->parentWidget(), resultRow.topLeft()).y();
            // One pixel of rounding is allowed: tops of 100 and 101 agree, 100 and 102 do not.
            if (qAbs(gutterTop - lineTop) > 1 || qAbs(resultTop - lineTop) > 1) {
                qWarning("line %d: editor %d gutter %d result %d", b.blockNumber() + 1, lineTop, gutterTop,
                         resultTop);
                // A row out of place gives -1, which fails the callers' "more than 5" check just
                // as too few rows would.
                return -1;
            }
            ++checked;
        }
        return checked;
    }

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    // The last separator of either kind decides: C:/Users\ann/x\rent.md gives rent.md, and a path
    // that ends in a separator gives an empty name.
    void fileNameFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes") << "/home/ann/notes/budget.txt" << "budget.txt";
        QTest::newRow("backslashes") << "C:\\Users\\ann\\budget.note" << "budget.note";
        QTest::newRow("mixed, backslash last") << "C:/Users\\ann/x\\rent.md" << "rent.md";
        QTest::newRow("mixed, slash last") << "C:\\Users/ann\\x/rent.md" << "rent.md";
        QTest::newRow("no separator") << "plain.txt" << "plain.txt";
        QTest::newRow("ends in a separator") << "/home/ann/" << "";
    }
    void fileNameFromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(TallyleafPage::fileNameFromPath(path), name);
    }

    void startsAsAnEmptyUntitledNote()
    {
        auto page = makePage();
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Tallyleaf"));
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Tallyleaf"));
        // An empty note still has one line, so both lists hold one empty string and are not empty
        // themselves.
        QCOMPARE(page->lines(), QStringList {QString()});
        QCOMPARE(page->results(), QStringList {QString()});
        // One gutter row for the one empty line, and none beyond it.
        QVERIFY(!page->gutter()->rowRect(0).isNull());
        QVERIFY(page->gutter()->rowRect(1).isNull());
        QVERIFY(!page->editMode());
        QVERIFY(!page->sidebarOpen());
    }

    void resultsOfAMultiLineNote()
    {
        auto page = makePage();
        QVERIFY(page);
        page->setTextAndCursor(QStringLiteral("price = 120\ntax = price * 20%\n// comment\nNote: buy milk\n"
                                              "total: price + tax\n3 apples"),
                               0);
        // 120 * 20% is 24 and 120 + 24 is 144, the label before the colon taking no part. "Note:
        // buy milk" is an Error, whereas the comment and "3 apples" stay blank.
        QTRY_COMPARE(page->results(),
                     (QStringList {"120", "24", "", "Error", "144", ""}));
        tallyleaf::ResultsColumn *column = page->resultsColumn();
        QCOMPARE(column->colorFor(3), tallyleaf::theme::errorText);
        QCOMPARE(column->colorFor(0), tallyleaf::theme::resultText);
        QCOMPARE(column->shownText(4), QStringLiteral("144"));
        // A trailing line feed gives an empty last line with its own row.
        page->setTextAndCursor(QStringLiteral("2+3\n"), 4);
        QTRY_COMPARE(page->results(), (QStringList {"5", ""}));
        QCOMPARE(page->lines(), (QStringList {"2+3", ""}));
    }

    void aCutResultShowsWholeInATooltip()
    {
        auto page = makePage();
        QVERIFY(page);
        // 2^200 has 61 digits, too many for the column, while 1/8 fits.
        page->setTextAndCursor(QStringLiteral("2^200\n1/8"), 0);
        QTRY_COMPARE(page->results().size(), 2);
        tallyleaf::ResultsColumn *column = page->resultsColumn();
        const QString full = page->results().at(0);
        QCOMPARE(full, QStringLiteral("1606938044258990275541962092341162602522202993782792835301376"));
        // U+2026 is the ellipsis: the column shortens only what it shows, and results() keeps the
        // full digits.
        QVERIFY(column->shownText(0).endsWith(QChar(0x2026)));
        QCOMPARE(column->shownText(1), QStringLiteral("0.125"));

        const QRect row = column->rowRect(0);
        // The help event goes straight to the column, so the test does not depend on hovering or
        // its delay.
        QHelpEvent help(QEvent::ToolTip, row.center(), column->mapToGlobal(row.center()));
        QApplication::sendEvent(column, &help);
        QTRY_COMPARE(QToolTip::text(), full);
        // A result that fits shows no tooltip.
        const QRect second = column->rowRect(1);
        QHelpEvent none(QEvent::ToolTip, second.center(), column->mapToGlobal(second.center()));
        QApplication::sendEvent(column, &none);
        // Qt may take a tooltip down with a delay, so its absence is polled for too.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void removingAnAssignmentTurnsLaterLinesToError()
    {
        auto page = makePage();
        QVERIFY(page);
        page->setTextAndCursor(QStringLiteral("rate = 0.2\n100 * rate\n(rate)"), 0);
        QTRY_COMPARE(page->results(), (QStringList {"0.2", "20", "0.2"}));
        // Delete the first line as a user would: select it and cut it away.
        QTextCursor c(page->editor()->document());
        // Moving down with the anchor kept selects up to the start of the second line, so the line
        // feed is removed as well and two lines remain.
        c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        page->editor()->setTextCursor(c);
        page->backspace();
        // Neither line was edited, yet both lose the value of rate, so a change has to reach the
        // results of lines below it.
        QTRY_COMPARE(page->results(), (QStringList {"Error", "Error"}));
    }

    void typingShowsTheValueAtOnce()
    {
        auto page = makePage();
        QVERIFY(page);
        // The page starts with edit mode off, so it is switched on before keys go to the editor.
        page->toggleEditMode();
        QTest::keyClicks(page->editor(), QStringLiteral("12*3"));
        QTRY_COMPARE(page->results(), QStringList {QStringLiteral("36")});
        // "12*3+" lacks its right operand, so the earlier 36 must give way to Error and not
        // linger.
        QTest::keyClicks(page->editor(), QStringLiteral("+"));
        QTRY_COMPARE(page->results(), QStringList {QStringLiteral("Error")});
    }

    void manyChangesInOneTurnEvaluateOnce()
    {
        auto page = makePage();
        QVERIFY(page);
        // Lets work queued while the page was shown run first, so that it is not counted as part
        // of the change below.
        QTest::qWait(0);
        const int before = page->evaluationCount();
        page->insert(QStringLiteral("1"));
        page->insert(QStringLiteral("+"));
        page->insert(QStringLiteral("2"));
        // The event loop has not turned since the inserts, so nothing is evaluated yet; the single
        // evaluation that follows sees "1+2" and gives 3.
        QCOMPARE(page->evaluationCount(), before);
        QTRY_COMPARE(page->evaluationCount(), before + 1);
        QCOMPARE(page->results(), QStringList {QStringLiteral("3")});
        // Gives a surplus evaluation time to show up, which the first match on before + 1 would
        // miss.
        QTest::qWait(20);
        QCOMPARE(page->evaluationCount(), before + 1);
    }

    void carriageReturnsStayInTheNote()
    {
        auto page = makePage();
        QVERIFY(page);
        // Only the three line feeds split this note, hence four blocks. Qt's toPlainText turns the
        // no-break space into a plain space and U+2028 into a line feed, so a text() resting on it
        // alone would not give the note back.
        const QString note = QStringLiteral("2+3\r\nx = 4\r\n\u00A02+2\r\n2\u2028+2");
        page->setTextAndCursor(note, note.size());
        QCOMPARE(page->text(), note);
        QCOMPARE(page->editor()->document()->blockCount(), 4);
        QTRY_COMPARE(page->results(), (QStringList {"5", "4", "4", "Error"}));
        QCOMPARE(page->editor()->textCursor().position(), note.size());
    }

    void rowsStayLevelWithTheirLines()
    {
        auto page = makePage();
        QVERIFY(page);
        QStringList lines;
        for (int i = 1; i <= 150; ++i) {
            if (i == 40)
                lines << QStringLiteral("a long line that wraps: 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13");
            else
                lines << QStringLiteral("%1 * 2").arg(i);
        }
        page->setTextAndCursor(lines.join(u'\n'), 0);
        QTRY_VERIFY(page->results().size() == 150);
        // The results are there at once; let the editor show its scroll bar
        // and lay the note out at the narrower width before rows are checked.
        QTest::qWait(0);
        // Bring the long line into view: the editor lays lines out lazily.
        QTextCursor atLongLine(page->editor()->document()->findBlockByNumber(39));
        page->editor()->setTextCursor(atLongLine);
        page->editor()->centerCursor();
        QCoreApplication::processEvents();
        // Guards the premise: without a wrapped line all rows would be equally high, and numbering
        // rows by a fixed height would pass as well.
        QVERIFY(page->editor()->document()->findBlockByNumber(39).layout()->lineCount() > 1);
        QVERIFY(checkRowsLevel(*page) > 5);
        QScrollBar *bar = page->editor()->verticalScrollBar();
        // With a maximum of 120 the stops are 0, 30, 47, 60 and 120; both ends are included, and
        // the odd 7 keeps one stop off the even fractions.
        for (int value : {0, bar->maximum() / 4, bar->maximum() / 3 + 7, bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            QVERIFY2(checkRowsLevel(*page) > 5, qPrintable(QStringLiteral("scroll %1").arg(value)));
        }
        // The last line's number is in view at the bottom of the note.
        QVERIFY(!page->gutter()->rowRect(149).isNull());
    }

    void theCardRepaintsExactlyWhatIsDirty_data()
    {
        QTest::addColumn<QRegion>("dirty");
        const QRegion row(QRect(40, 60, 300, 20));
        QTest::newRow("one rectangle") << row;
        // Changed results and the edited line make regions of several
        // rectangles; the corners and the margin hold the shadow.
        QTest::newRow("rows and a corner") << (row + QRect(360, 100, 28, 90) + QRect(0, 0, 30, 30));
        // On the 400 by 300 card the strip at 380,150 ends exactly in the bottom right corner, and
        // one rectangle is a single pixel.
        QTest::newRow("scattered, in the shadow") << (QRegion(QRect(5, 280, 60, 20)) + QRect(380, 150, 20, 150) +
                                                      QRect(100, 200, 1, 1) + QRect(200, 5, 50, 10));
    }

    // Paints the card once whole and once through the dirty region, over the same fill. Inside the
    // region each pixel must equal the whole picture; outside it the fill must survive.
    void theCardRepaintsExactlyWhatIsDirty()
    {
        QFETCH(QRegion, dirty);
        tallyleaf::NoteCard card;
        card.resize(400, 300);
        const QColor untouched(255, 0, 255);
        QImage whole(card.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(untouched);
        // An empty region means the whole widget, and empty flags leave out the window background
        // and the children that render would draw by default.
        card.render(&whole, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage part(card.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(untouched);
        // What is rendered starts at the offset given, so the region stays in place.
        card.render(&part, dirty.boundingRect().topLeft(), dirty, QWidget::RenderFlags());
        int painted = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb expected = dirty.contains(QPoint(x, y)) ? whole.pixel(x, y) : untouched.rgba();
                QVERIFY2(part.pixel(x, y) == expected,
                         qPrintable(QStringLiteral("pixel %1,%2: %3, expected %4").arg(x).arg(y).arg(part.pixel(x, y), 8, 16).arg(expected, 8, 16)));
                // Counts the pixels inside the region, so that a region lying off the image cannot
                // pass without a painted pixel being compared.
                painted += dirty.contains(QPoint(x, y));
            }
        }
        QVERIFY(painted > 0);
    }
};

// Supplies main with a QApplication. The moc include after it is needed because the Q_OBJECT class
// is defined in a source file.
QTEST_MAIN(TallyleafPageTest)
#include "tallyleaf_page_test.moc"
