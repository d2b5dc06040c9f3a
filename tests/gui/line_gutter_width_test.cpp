// SPDX-License-Identifier: GPL-3.0-or-later
// The line-number gutter grows with the note, so the number beside a line of
// a long note shows whole.

#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "app/tallyleaf_page.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace tallyleaf;

namespace {

/// Whether any pixel of column `x` in `rows` of `image` differs from the
/// background at the column's top.
bool inkInColumn(const QImage &image, int x, const QRect &rows)
{
    const QRgb background = image.pixel(x, rows.top());
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        if (image.pixel(x, y) != background)
            return true;
    }
    return false;
}

} // namespace

class LineGutterWidthTest : public QObject {
    Q_OBJECT

private slots:
    void gutterFitsTheLargestNumber_data();
    void gutterFitsTheLargestNumber();
    void editingAnyLineInViewKeepsTheLayoutsWidth_data();
    void editingAnyLineInViewKeepsTheLayoutsWidth();
};

void LineGutterWidthTest::gutterFitsTheLargestNumber_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("wider");
    QTest::newRow("one line") << 1 << false;
    QTest::newRow("999 lines") << 999 << false;
    QTest::newRow("99,999 lines") << 99999 << true;
    QTest::newRow("1,000,000 lines") << 1000000 << true;
}

void LineGutterWidthTest::gutterFitsTheLargestNumber()
{
    QFETCH(int, lines);
    QFETCH(bool, wider);
    TallyleafPage page;
    page.resize(700, 760);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    LineGutter *gutter = page.gutter();
    const QRect resultsBefore = page.resultsColumn()->geometry();
    QCOMPARE(gutter->width(), LineGutter::Width);

    QString note;
    note.reserve(qsizetype(lines) * 2);
    for (int i = 1; i < lines; ++i)
        note += QStringLiteral("1\n");
    note += u'1';
    page.setTextAndCursor(note, note.size());
    QCOMPARE(page.editor()->blockCount(), lines);

    const QString largest = QString::number(lines);
    QTRY_VERIFY(gutter->width() >= QFontMetrics(gutter->font()).horizontalAdvance(largest));
    QCOMPARE(gutter->width() > LineGutter::Width, wider);
    QVERIFY(gutter->width() >= LineGutter::Width);
    // The editor starts where the gutter ends; the results column stays put.
    QTRY_COMPARE(page.editor()->geometry().left(), gutter->geometry().right() + 1);
    QCOMPARE(page.resultsColumn()->geometry(), resultsBefore);

    // The last line is in view (the cursor is on it): its number leaves the
    // gutter's outermost columns blank, so no digit is cut.
    page.evaluateNow();
    QTRY_VERIFY(!gutter->rowRect(lines - 1).isEmpty());
    const QRect row = gutter->rowRect(lines - 1);
    const QImage image = gutter->grab().toImage();
    const QRect rows = row.intersected(image.rect());
    QVERIFY(!rows.isEmpty());
    bool anyInk = false;
    for (int x = 0; x < image.width(); ++x)
        anyInk = anyInk || inkInColumn(image, x, rows);
    QVERIFY(anyInk);
    QVERIFY(!inkInColumn(image, 0, rows));
    QVERIFY(!inkInColumn(image, image.width() - 1, rows));

    // Back to a short note, back to the narrow gutter.
    page.setTextAndCursor(QStringLiteral("1+1"), 0);
    QTRY_COMPARE(gutter->width(), LineGutter::Width);
}

void LineGutterWidthTest::editingAnyLineInViewKeepsTheLayoutsWidth_data()
{
    // The notes opened one after the other, by their number of lines.
    QTest::addColumn<QList<int>>("opened");
    QTest::newRow("empty, then 2,000 lines") << QList<int>{1, 2000};
    QTest::newRow("empty, then 100,000 lines") << QList<int>{1, 100000};
    QTest::newRow("9 lines, then 20,000 lines") << QList<int>{9, 20000};
    QTest::newRow("20,000 lines, then 2,000 lines") << QList<int>{20000, 2000};
    // A note of one line, then one that leaves the gutter as it is: the
    // editor's width does not change in between.
    QTest::newRow("9 lines, 1 line, then 900 lines") << QList<int>{9, 1, 900};
}

void LineGutterWidthTest::editingAnyLineInViewKeepsTheLayoutsWidth()
{
    // The editor wraps its lines, so the width of its layout is the text's
    // width, whatever the lines hold. A layout that kept a record of its
    // widest line would change it here, and to find the next widest line when
    // that one gets narrower it would look through every line of the note.
    QFETCH(QList<int>, opened);
    const int lines = opened.last();
    TallyleafPage page;
    page.resize(700, 760);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const auto noteOf = [](int count) {
        QString note;
        for (int i = 1; i <= count; ++i) {
            // Lines of several widths, the widest ones near the top.
            note += i % 7 == 3 ? QStringLiteral("total = 1234567 * 89 + %1").arg(i) : QString::number(i % 50);
            if (i < count)
                note += u'\n';
        }
        return note;
    };
    for (const int count : opened) {
        page.setTextAndCursor(noteOf(count), 0);
        QTest::qWait(1);
    }
    QTRY_COMPARE(page.gutter()->width(), page.gutter()->widthFor(lines));
    QTRY_VERIFY(page.resultsComplete());
    NoteEditor *editor = page.editor();
    const QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    const qreal width = layout->documentSize().width();

    const std::vector<int> rows = page.gutter()->visibleRows();
    QVERIFY(rows.size() > 10);
    for (const int row : rows) {
        QTextCursor cursor(editor->document()->findBlockByNumber(row));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral("77"));
        QCoreApplication::processEvents();
        QCOMPARE(layout->documentSize().width(), width);
        cursor.deletePreviousChar();
        cursor.deletePreviousChar();
        if (cursor.block().length() > 1)
            cursor.deletePreviousChar();
        QCoreApplication::processEvents();
        QCOMPARE(layout->documentSize().width(), width);
    }
    QCOMPARE(editor->blockCount(), lines);
}

QTEST_MAIN(LineGutterWidthTest)
#include "line_gutter_width_test.moc"
