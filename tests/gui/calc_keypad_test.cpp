// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator keypad's keys as a user meets them: the keys of both pages
// and their colours, what a click sends, the panel's geometry, focus, and the
// fitting of labels into narrow keys. Paging has a file of its own.

#include "keypad/calc_keypad.h"
#include "keypad_fixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace tallyleaf;
using namespace tallyleaf::testing;

namespace {

// Written as code points, so comparing these labels does not depend on how the compiler reads the
// source file's encoding.
const QString Backspace(QChar(0x232B));
const QString Left(QChar(0x2190));
const QString Right(QChar(0x2192));
const QString Return(QChar(0x23CE));
// On neither page of ExpectedKeys: it stands for an arrow that must not count as secondary.
const QString Up(QChar(0x2191));

// CalcKeypad's keys report their role through two flags, isPrimary() and isSecondary(); Plain is
// the case where both are false.
enum class Role { Primary, Secondary, Plain };

// Every key of both pages, row by row from the top, with the role its colours
// tell: P primary, S secondary, N plain.
struct KeyRow {
    int page;
    int row;
    QStringList labels;
    // One code per label at the same index. It needs five characters, as keysOfBothPages_data()
    // reads columns 0 to 4 from both.
    const char *roles;
};

// Labels recur: "7" is at row 1 of page 0 and at row 3 of page 1. The tests therefore address a
// key by page, row and column, not by its label.
const KeyRow ExpectedKeys[] = {
    {0, 0, {"C", "(", ")", Backspace, "/"}, "SSSSS"},
    {0, 1, {"7", "8", "9", "*", Left}, "NNNSS"},
    {0, 2, {"4", "5", "6", "-", Right}, "NNNSS"},
    {0, 3, {"1", "2", "3", "+", Return}, "NNNSS"},
    {0, 4, {"0", "00", ".", "%", "="}, "NNNSP"},
    {1, 0, {"sin(", "cos(", "tan(", "sqrt(", Backspace}, "SSSSS"},
    {1, 1, {"log(", "ln(", "^", "mod", Left}, "SSSSS"},
    {1, 2, {"pi", "e", "abs(", "(", Right}, "SSSSS"},
    {1, 3, {"7", "8", "9", ")", Return}, "NNNSS"},
    {1, 4, {"0", ".", "1", "2", "="}, "NNNNP"},
};

// Any code other than P or S comes out as Plain, so a mistyped letter in the table is not reported
// as such.
Role roleFromCode(char code)
{
    return code == 'P' ? Role::Primary : code == 'S' ? Role::Secondary : Role::Plain;
}

QColor expectedBackground(Role role)
{
    return role == Role::Primary ? accent : role == Role::Secondary ? paleBlue : QColor(Qt::white);
}

QColor expectedLabelColour(Role role)
{
    return role == Role::Primary ? QColor(Qt::white) : role == Role::Secondary ? darkBlue : nearBlack;
}

} // namespace

// QtTest calls the slot named like a test plus "_data" first, then runs the test once for each row
// it added. The names and the column types given to QFETCH must match, or the run aborts.
class CalcKeypadTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysOfBothPages_data();
    void keysOfBothPages();
    void onlyTheListedLabelsAreSecondary_data();
    void onlyTheListedLabelsAreSecondary();
    void pressedKeyIsShaded_data();
    void pressedKeyIsShaded();
    void clickSendsText_data();
    void clickSendsText();
    void panelGeometry_data();
    void panelGeometry();
    void keypadTakesNoFocus();
    void labelFitsKey_data();
    void labelFitsKey();

private:
    void showPage(int page);
    void resizeWindow(int width, int height = 326);

    // The keypad sits in a window of its own, as below the note card.
    std::unique_ptr<QWidget> m_window;
    // Set by keypadWindow() through its argument. It is a plain pointer, valid only while m_window
    // lives, and cleanup() clears the two together.
    CalcKeypad *m_pad = nullptr;
};

// QtTest runs this before every data row, so a page turned or a window resized in one row does not
// carry over to the next.
void CalcKeypadTest::init()
{
    m_window = keypadWindow(m_pad);
    // When this fails, QtTest skips the test function, so the tests can use the window without
    // checking it again.
    QVERIFY(m_window);
}

void CalcKeypadTest::cleanup()
{
    m_window.reset();
    m_pad = nullptr;
}

void CalcKeypadTest::resizeWindow(int width, int height)
{
    resizeKeypadWindow(*m_window, *m_pad, width, height);
}

void CalcKeypadTest::showPage(int page)
{
    turnTo(*m_pad, page);
}

// Ten table lines of five keys give 50 rows. The position is part of the row's name because the
// label alone would not be unique: "=" ends row 4 on both pages.
void CalcKeypadTest::keysOfBothPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("label");
    QTest::addColumn<char>("role");
    for (const KeyRow &keys : ExpectedKeys) {
        for (int column = 0; column < 5; ++column) {
            QTest::addRow("page %d row %d key %d %s", keys.page, keys.row, column,
                          qPrintable(keys.labels[column]))
                << keys.page << keys.row << column << keys.labels[column] << keys.roles[column];
        }
    }
}

void CalcKeypadTest::keysOfBothPages()
{
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, label);
    QFETCH(char, role);

    showPage(page);
    KeyButton *key = m_pad->key(page, row, column);
    QVERIFY(key);
    QCOMPARE(key->label(), label);
    const Role expected = roleFromCode(role);
    // Both flags are compared for every key, so a plain key claiming either role fails, and so
    // does a key claiming both.
    QCOMPARE(key->isPrimary(), expected == Role::Primary);
    QCOMPARE(key->isSecondary(), expected == Role::Secondary);
    QVERIFY(key->isEnabled());
    QCOMPARE(key->height(), 50);

    // The key is drawn in its role's colours: the background beside the
    // label, and the label itself somewhere in the middle of the key.
    const QImage image = key->grab().toImage();
    // The two probes, 4 pixels in from the left and 2 down from the top, lie outside the area
    // searched for the label below, so the glyphs should not disturb them.
    QCOMPARE(image.pixelColor(4, image.height() / 2), expectedBackground(expected));
    QCOMPARE(image.pixelColor(image.width() / 2, 2), expectedBackground(expected));
    // The scan stays 8 pixels from the sides and 10 from top and bottom; for a key 50 high that is
    // y from 10 to 39. The colour goes through near() with 24 instead of an exact match, since
    // antialiasing blends thin strokes with the background. Both loops stop at the first hit.
    bool labelDrawn = false;
    for (int y = 10; y < image.height() - 10 && !labelDrawn; ++y)
        for (int x = 8; x < image.width() - 8 && !labelDrawn; ++x)
            labelDrawn = near(image.pixelColor(x, y), expectedLabelColour(expected), 24);
    QVERIFY2(labelDrawn, "no pixel of the label's colour");
    // Corners are rounded: the very corner shows the panel, not the key.
    QVERIFY(image.pixelColor(0, 0) != expectedBackground(expected));
}

void CalcKeypadTest::onlyTheListedLabelsAreSecondary_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("lower-case c") << "c";
    QTest::newRow("upper-case MOD") << "MOD";
    QTest::newRow("Pi") << "Pi";
    QTest::newRow("E") << "E";
    QTest::newRow("function without parenthesis") << "sqrt";
    QTest::newRow("upper-case function") << "SIN(";
    QTest::newRow("padded e") << " e";
    QTest::newRow("two operators") << "++";
    QTest::newRow("empty") << "";
    QTest::newRow("equals") << "=";
    QTest::newRow("double zero") << "00";
    QTest::newRow("decimal point") << ".";
    QTest::newRow("other function") << "cot(";
    QTest::newRow("other arrow") << Up;
}

// The match covers the whole label and its case: "C" is secondary in ExpectedKeys, "c" must not
// be. The function is static, so no key needs to carry these labels.
void CalcKeypadTest::onlyTheListedLabelsAreSecondary()
{
    QFETCH(QString, label);
    QVERIFY(!CalcKeypad::isSecondary(label));
}

void CalcKeypadTest::pressedKeyIsShaded_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("primary =") << 4 << 4;
    QTest::newRow("secondary C") << 0 << 0;
    QTest::newRow("plain 7") << 1 << 0;
}

void CalcKeypadTest::pressedKeyIsShaded()
{
    QFETCH(int, row);
    QFETCH(int, column);
    KeyButton *key = m_pad->key(0, row, column);
    const QPoint probe(4, key->height() / 2);
    // The idle colour is measured, not taken from expectedBackground(), so this test asks only
    // that pressing changes it and releasing brings it back.
    const QColor idle = key->grab().toImage().pixelColor(probe);

    // Press and release are sent apart because the key has to be grabbed while it is down; a
    // mouseClick() would have released it already.
    QTest::mousePress(key, Qt::LeftButton);
    QVERIFY(key->isDown());
    const QColor pressed = key->grab().toImage().pixelColor(probe);
    QTest::mouseRelease(key, Qt::LeftButton);
    QVERIFY(!key->isDown());

    QVERIFY2(pressed != idle, "a pressed key looks like an idle one");
    QCOMPARE(key->grab().toImage().pixelColor(probe), idle);
}

void CalcKeypadTest::clickSendsText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("7") << 0 << 1 << 0 << "7";
    QTest::newRow("00") << 0 << 4 << 1 << "00";
    QTest::newRow("C") << 0 << 0 << 0 << "C";
    QTest::newRow("backspace") << 0 << 0 << 3 << Backspace;
    QTest::newRow("newline") << 0 << 3 << 4 << Return;
    QTest::newRow("= on first page") << 0 << 4 << 4 << "=";
    // Here the text sent differs from the label. Both numerals are cut after ten decimals, not
    // rounded: pi goes on 3.14159265358..., which would round to 3.1415926536.
    QTest::newRow("pi sends its numeral") << 1 << 2 << 0 << "3.1415926535";
    QTest::newRow("e sends its numeral") << 1 << 2 << 1 << "2.7182818284";
    QTest::newRow("mod") << 1 << 1 << 3 << "mod";
    QTest::newRow("sqrt( without closing parenthesis") << 1 << 0 << 3 << "sqrt(";
    QTest::newRow("ln(") << 1 << 1 << 1 << "ln(";
    QTest::newRow("second page bottom row third key") << 1 << 4 << 2 << "1";
    QTest::newRow("left arrow on second page") << 1 << 1 << 4 << Left;
    QTest::newRow("= on second page") << 1 << 4 << 4 << "=";
}

void CalcKeypadTest::clickSendsText()
{
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);

    showPage(page);
    // The spies are created after the page turn, so a pageChanged from the turn itself is not
    // recorded and cannot upset the isEmpty() check.
    QSignalSpy sent(m_pad, &CalcKeypad::keyPressed);
    QSignalSpy paged(m_pad, &CalcKeypad::pageChanged);
    QTest::mouseClick(m_pad->key(page, row, column), Qt::LeftButton);

    // Sent within the click, once, and the page stays.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), text);
    QCOMPARE(m_pad->page(), page);
    QVERIFY(paged.isEmpty());
}

void CalcKeypadTest::panelGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 263;
    QTest::newRow("phone-like") << 420;
    QTest::newRow("wide") << 1187;
}

void CalcKeypadTest::panelGeometry()
{
    QFETCH(int, width);
    // The window is made much taller than the keypad, which must keep its 326 instead of
    // stretching.
    resizeWindow(width, 700);
    QCOMPARE(m_pad->height(), 326);

    for (int row = 0; row < 5; ++row) {
        // Starting at the side padding makes the first gap come out as KeyInset alone; from then
        // on it is the right edge of the key before.
        int previousRight = Side;
        int narrowest = width;
        int widest = 0;
        for (int column = 0; column < 5; ++column) {
            const KeyButton *key = m_pad->key(0, row, column);
            const QRect box(key->mapTo(m_pad, QPoint(0, 0)), key->size());
            QCOMPARE(box.top(), Top + KeyInset + row * RowPitch);
            QCOMPARE(box.height(), 50);
            // 4 on either side of every key: 4 at the panel's edge, 8 between.
            QCOMPARE(box.left() - previousRight, column == 0 ? KeyInset : 2 * KeyInset);
            // Left plus width is the first pixel after the key. QRect::right() is one less and
            // would turn a gap of 8 into 9.
            previousRight = box.left() + box.width();
            narrowest = std::min(narrowest, box.width());
            widest = std::max(widest, box.width());
        }
        // After the loop this is the fifth key's edge, so the right margin must mirror the left
        // one. The one pixel of slack below is for widths that do not divide evenly by five.
        QCOMPARE(previousRight, width - Side - KeyInset);
        QVERIFY2(widest - narrowest <= 1, "keys of a row differ in width");
    }

    // The dots: centred, 4 below the 294 of the pages, 12 above the bottom.
    const QRect dots(m_pad->indicator()->mapTo(m_pad, QPoint(0, 0)), m_pad->indicator()->size());
    // Together these checks fix Top at 8: 8 + 294 + 4 + 8 is 314, which leaves 12 of the 326.
    QCOMPARE(dots.top(), Top + 294 + 4);
    QCOMPARE(dots.height(), 8);
    QCOMPARE(326 - (dots.top() + dots.height()), 12);
    // Half a pixel is allowed because the centre may fall between pixels: at width 263 it is
    // 131.5, which dots of an even width cannot meet exactly.
    QVERIFY(std::abs((dots.left() + dots.width() / 2.0) - width / 2.0) <= 0.5);

    // The panel's own background shows in the padding.
    const QImage image = m_pad->grab().toImage();
    QCOMPARE(image.pixelColor(Side / 2, 100), QColor::fromRgba(0xFFF2F4F8));
    // Row 322 lies in the free strip below the dots, which end at 314.
    QCOMPARE(image.pixelColor(width / 2, 326 - 4), QColor::fromRgba(0xFFF2F4F8));
}

void CalcKeypadTest::keypadTakesNoFocus()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Without this the layout would impose its own minimum size on the window, and the size asked
    // for below might not be taken.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto *editor = new QLineEdit(&window);
    auto *pad = new CalcKeypad(&window);
    column->addWidget(editor);
    column->addWidget(pad);
    window.resize(420, 400);
    window.show();
    // A widget gets the application's focus only in the active window, so setFocus() has to wait
    // for this; the change itself is then polled for.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editor);

    QCOMPARE(pad->focusPolicy(), Qt::NoFocus);
    const QList<QWidget *> parts = pad->findChildren<QWidget *>();
    // Two pages of 25 keys make 50, and the indicator adds to that. The bound keeps the loop from
    // passing on a list that lacks the keys.
    QVERIFY(parts.size() > 50);
    for (const QWidget *part : parts)
        QVERIFY2(part->focusPolicy() == Qt::NoFocus, qPrintable(part->metaObject()->className()));

    QSignalSpy sent(pad, &CalcKeypad::keyPressed);
    QTest::mouseClick(pad->key(0, 1, 0), Qt::LeftButton);
    QTest::mouseClick(pad->key(0, 4, 4), Qt::LeftButton);
    // Shows that both clicks reached their keys; otherwise the unchanged focus would prove
    // nothing.
    QCOMPARE(sent.count(), 2);
    QCOMPARE(QApplication::focusWidget(), editor);

    // Tab from the editor never lands on a key.
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(!qobject_cast<KeyButton *>(QApplication::focusWidget()));
}

void CalcKeypadTest::labelFitsKey_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("longLabelShrinks");
    QTest::newRow("very narrow") << 200 << true;
    QTest::newRow("narrow") << 260 << true;
    QTest::newRow("usual") << 420 << false;
    QTest::newRow("wide") << 1600 << false;
}

void CalcKeypadTest::labelFitsKey()
{
    QFETCH(int, width);
    QFETCH(bool, longLabelShrinks);
    // Only the width matters here, so the height stays at the default 326, the keypad's own.
    resizeWindow(width);

    const KeyButton *sqrtKey = m_pad->key(1, 0, 3);
    QCOMPARE(sqrtKey->label(), QStringLiteral("sqrt("));
    if (longLabelShrinks)
        QVERIFY2(sqrtKey->labelPixelSize() < 20, qPrintable(QString::number(sqrtKey->labelPixelSize())));
    else
        QCOMPARE(sqrtKey->labelPixelSize(), 20.0);

    for (int page = 0; page < 2; ++page) {
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 5; ++column) {
                // No page is turned to in this test, so labels must be fitted on a page that is
                // not showing as well.
                const KeyButton *key = m_pad->key(page, row, column);
                const QString where = QStringLiteral("%1 at width %2").arg(key->label()).arg(width);
                // Never larger than 20, and no smaller than the key needs.
                QVERIFY2(key->labelPixelSize() <= 20.0, qPrintable(where));
                // The font stays at 20 whatever the key's width; the fitted size is reported
                // separately by labelPixelSize().
                QCOMPARE(key->font().pixelSize(), 20);
                QCOMPARE(key->font().weight(), QFont::Medium);
                // Measured at the font's 20 and scaled to the fitted size: a label 60 wide at 20
                // takes 45 at 15.
                const qreal drawnWidth = QFontMetricsF(key->font()).horizontalAdvance(key->label())
                                         * key->labelPixelSize() / 20.0;
                QVERIFY2(drawnWidth <= key->width(), qPrintable(where));
                // A lower bound for shrunk labels only, so that shrinking too far fails too: on a
                // key 40 wide, 45 is too wide and 18 too small.
                if (key->labelPixelSize() < 20.0)
                    QVERIFY2(drawnWidth > key->width() * 0.5, qPrintable(where));
            }
        }
    }
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// class's meta-object code, as a Q_OBJECT class defined in a source file requires.
QTEST_MAIN(CalcKeypadTest)
#include "calc_keypad_test.moc"
