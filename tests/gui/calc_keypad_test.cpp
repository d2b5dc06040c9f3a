// The calculator keypad as a user meets it: the keys of both pages, what a
// click sends, paging by drag, wheel, trackpad and touch, the page indicator,
// resizing, focus, and the fitting of labels into narrow keys.

#include "keypad/calc_keypad.h"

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

namespace {

constexpr int Side = 10;     // panel padding left and right
constexpr int Top = 8;       // panel padding above the pages
constexpr int KeyInset = 4;  // space around every key
constexpr int RowPitch = 58; // one row: the key and the space above and below it

const QColor accent = QColor::fromRgba(0xFF2A5CAA);
const QColor paleBlue = QColor::fromRgba(0xFFE7EDF8);
const QColor darkBlue = QColor::fromRgba(0xFF1E3A6D);
const QColor nearBlack = QColor::fromRgba(0xFF0F172A);
const QColor dotGrey = QColor::fromRgba(0xFFCBD5E1);

const QString Backspace(QChar(0x232B));
const QString Left(QChar(0x2190));
const QString Right(QChar(0x2192));
const QString Return(QChar(0x23CE));
const QString Up(QChar(0x2191));

enum class Role { Primary, Secondary, Plain };

// Every key of both pages, row by row from the top, with the role its colours
// tell: P primary, S secondary, N plain.
struct KeyRow {
    int page;
    int row;
    QStringList labels;
    const char *roles;
};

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

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The widget that holds both pages side by side.
QWidget *pagedArea(const CalcKeypad &pad)
{
    return pad.key(0, 0, 0)->parentWidget()->parentWidget();
}

// True once page `page` fills the paged area exactly.
bool settledOn(const CalcKeypad &pad, int page)
{
    return pad.key(page, 0, 0)->mapTo(&pad, QPoint(0, 0)).x() == Side + KeyInset;
}

void sendWheel(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint pixels = {}, ulong time = 0)
{
    const QPointF pos = QRectF(target->rect()).center();
    QWheelEvent event(pos, target->mapToGlobal(pos), pixels, angle, Qt::NoButton, modifiers, phase, false);
    event.setTimestamp(time);
    // Delivered as from the window system, so that a key passes it on to its
    // parents (sendEvent would make it a synthetic event, which stays put).
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

} // namespace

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
    void dragTurnsPage_data();
    void dragTurnsPage();
    void wheelTurnsPage_data();
    void wheelTurnsPage();
    void trackpadTurnsPage_data();
    void trackpadTurnsPage();
    void touchSwipeTurnsPage();
    void indicatorFollowsPage();
    void pageSurvivesResize_data();
    void pageSurvivesResize();
    void keypadTakesNoFocus();
    void labelFitsKey_data();
    void labelFitsKey();

private:
    void showPage(int page);
    void resizeWindow(int width, int height = 326);

    // The keypad sits in a window of its own, as below the note card.
    std::unique_ptr<QWidget> m_window;
    CalcKeypad *m_pad = nullptr;
};

void CalcKeypadTest::init()
{
    m_window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(m_window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    m_pad = new CalcKeypad(m_window.get());
    column->addWidget(m_pad, 0, Qt::AlignBottom);
    m_window->resize(420, 326);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void CalcKeypadTest::cleanup()
{
    m_window.reset();
    m_pad = nullptr;
}

void CalcKeypadTest::resizeWindow(int width, int height)
{
    m_window->resize(width, height);
    QCOMPARE(m_pad->width(), width);
}

// Turns to `page` with the horizontal wheel and waits until it is in place.
void CalcKeypadTest::showPage(int page)
{
    if (m_pad->page() != page)
        sendWheel(m_pad->key(0, 2, 2), QPoint(page > m_pad->page() ? -120 : 120, 0));
    QTRY_COMPARE(m_pad->page(), page);
    QTRY_VERIFY(settledOn(*m_pad, page));
}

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
    QCOMPARE(key->isPrimary(), expected == Role::Primary);
    QCOMPARE(key->isSecondary(), expected == Role::Secondary);
    QVERIFY(key->isEnabled());
    QCOMPARE(key->height(), 50);

    // The key is drawn in its role's colours: the background beside the
    // label, and the label itself somewhere in the middle of the key.
    const QImage image = key->grab().toImage();
    QCOMPARE(image.pixelColor(4, image.height() / 2), expectedBackground(expected));
    QCOMPARE(image.pixelColor(image.width() / 2, 2), expectedBackground(expected));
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
    const QColor idle = key->grab().toImage().pixelColor(probe);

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
    resizeWindow(width, 700);
    QCOMPARE(m_pad->height(), 326);

    for (int row = 0; row < 5; ++row) {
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
            previousRight = box.left() + box.width();
            narrowest = std::min(narrowest, box.width());
            widest = std::max(widest, box.width());
        }
        QCOMPARE(previousRight, width - Side - KeyInset);
        QVERIFY2(widest - narrowest <= 1, "keys of a row differ in width");
    }

    // The dots: centred, 4 below the 294 of the pages, 12 above the bottom.
    const QRect dots(m_pad->indicator()->mapTo(m_pad, QPoint(0, 0)), m_pad->indicator()->size());
    QCOMPARE(dots.top(), Top + 294 + 4);
    QCOMPARE(dots.height(), 8);
    QCOMPARE(326 - (dots.top() + dots.height()), 12);
    QVERIFY(std::abs((dots.left() + dots.width() / 2.0) - width / 2.0) <= 0.5);

    // The panel's own background shows in the padding.
    const QImage image = m_pad->grab().toImage();
    QCOMPARE(image.pixelColor(Side / 2, 100), QColor::fromRgba(0xFFF2F4F8));
    QCOMPARE(image.pixelColor(width / 2, 326 - 4), QColor::fromRgba(0xFFF2F4F8));
}

void CalcKeypadTest::dragTurnsPage_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<bool>("onKey");
    QTest::addColumn<qreal>("distance"); // in widths of the pages; negative is to the left
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("endPage");
    QTest::addColumn<int>("presses");

    QTest::newRow("jitter is still a click") << 0 << true << -0.01 << 20 << 0 << 1;
    QTest::newRow("slow drag past half to the left") << 0 << true << -0.6 << 200 << 1 << 0;
    QTest::newRow("slow short drag snaps back") << 0 << true << -0.3 << 200 << 0 << 0;
    QTest::newRow("quick short flick goes on") << 0 << true << -0.3 << 5 << 1 << 0;
    QTest::newRow("drag right on the first page") << 0 << true << 0.6 << 200 << 0 << 0;
    QTest::newRow("drag between keys") << 0 << false << -0.6 << 200 << 1 << 0;
    QTest::newRow("slow drag back from the second page") << 1 << true << 0.6 << 200 << 0 << 0;
    QTest::newRow("quick flick back from the second page") << 1 << true << 0.3 << 5 << 0 << 0;
    QTest::newRow("drag left on the second page") << 1 << true << -0.6 << 200 << 1 << 0;
}

void CalcKeypadTest::dragTurnsPage()
{
    QFETCH(int, startPage);
    QFETCH(bool, onKey);
    QFETCH(qreal, distance);
    QFETCH(int, stepMs);
    QFETCH(int, endPage);
    QFETCH(int, presses);

    showPage(startPage);
    QSignalSpy sent(m_pad, &CalcKeypad::keyPressed);
    QSignalSpy paged(m_pad, &CalcKeypad::pageChanged);

    // Press on the middle key, or in the gap left of it, and drag sideways.
    KeyButton *key = m_pad->key(startPage, 2, 2);
    QWidget *target = onKey ? static_cast<QWidget *>(key) : key->parentWidget();
    const QPoint start = onKey ? key->rect().center() : key->geometry().topLeft() + QPoint(-KeyInset, 20);
    const int dx = qRound(distance * pagedArea(*m_pad)->width());
    // The pointer moves over the screen while the widget under it moves with
    // the pages, so every position is taken from a fixed point on the screen.
    const QPoint origin = target->mapToGlobal(start);
    const auto at = [&](int offset) { return target->mapFromGlobal(origin + QPoint(offset, 0)); };
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(target, at(dx * i / steps), stepMs);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at(dx), stepMs);

    QTRY_VERIFY(settledOn(*m_pad, endPage));
    QCOMPARE(m_pad->page(), endPage);
    QCOMPARE(sent.count(), presses);
    QVERIFY(!key->isDown());
    if (endPage == startPage) {
        QVERIFY(paged.isEmpty());
    } else {
        QCOMPARE(paged.count(), 1);
        QCOMPARE(paged.at(0).at(0).toInt(), endPage);
    }

    // The keys work as before after a drag.
    sent.clear();
    QTest::mouseClick(m_pad->key(endPage, 4, 4), Qt::LeftButton);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("="));
}

void CalcKeypadTest::wheelTurnsPage_data()
{
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("endPage");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("one notch to the right") << QPoint(-120, 0) << none << 1 << 1;
    QTest::newRow("one notch to the left stays") << QPoint(120, 0) << none << 1 << 0;
    QTest::newRow("many notches stop at the last page") << QPoint(-120, 0) << none << 5 << 1;
    QTest::newRow("fine steps add up to a notch") << QPoint(-30, 0) << none << 4 << 1;
    QTest::newRow("fine steps short of a notch") << QPoint(-30, 0) << none << 3 << 0;
    QTest::newRow("Shift with the vertical wheel") << QPoint(0, -120) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                                   << 1 << 1;
    QTest::newRow("vertical wheel alone") << QPoint(0, -120) << none << 3 << 0;
}

void CalcKeypadTest::wheelTurnsPage()
{
    QFETCH(QPoint, angle);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, events);
    QFETCH(int, endPage);

    QSignalSpy paged(m_pad, &CalcKeypad::pageChanged);
    QSignalSpy sent(m_pad, &CalcKeypad::keyPressed);
    for (int i = 0; i < events; ++i)
        sendWheel(m_pad->key(0, 1, 1), angle, modifiers);
    QTRY_VERIFY(settledOn(*m_pad, endPage));
    QCOMPARE(m_pad->page(), endPage);
    QCOMPARE(paged.count(), endPage == 0 ? 0 : 1);
    QVERIFY(sent.isEmpty());

    // The opposite direction turns back.
    if (endPage == 1) {
        for (int i = 0; i < events; ++i)
            sendWheel(m_pad->key(1, 1, 1), -angle, modifiers);
        QTRY_VERIFY(settledOn(*m_pad, 0));
        QCOMPARE(paged.count(), 2);
        QCOMPARE(paged.at(1).at(0).toInt(), 0);
    }
}

void CalcKeypadTest::trackpadTurnsPage_data()
{
    QTest::addColumn<qreal>("distance"); // in widths of the pages
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("endPage");

    QTest::newRow("slow swipe past half") << -0.6 << 200 << 1;
    QTest::newRow("slow short swipe snaps back") << -0.3 << 200 << 0;
    QTest::newRow("quick short swipe goes on") << -0.3 << 8 << 1;
    QTest::newRow("swipe the wrong way") << 0.6 << 8 << 0;
}

void CalcKeypadTest::trackpadTurnsPage()
{
    QFETCH(qreal, distance);
    QFETCH(int, stepMs);
    QFETCH(int, endPage);

    QSignalSpy paged(m_pad, &CalcKeypad::pageChanged);
    QWidget *target = m_pad->key(0, 2, 2);
    const int dx = qRound(distance * pagedArea(*m_pad)->width());
    ulong time = 1000;
    sendWheel(target, {}, Qt::NoModifier, Qt::ScrollBegin, {}, time);
    constexpr int steps = 5;
    for (int i = 0; i < steps; ++i) {
        time += stepMs;
        const QPoint pixels(dx / steps, 0);
        sendWheel(target, pixels * 2, Qt::NoModifier, Qt::ScrollUpdate, pixels, time);
    }
    time += stepMs;
    sendWheel(target, {}, Qt::NoModifier, Qt::ScrollEnd, {}, time);

    QTRY_VERIFY(settledOn(*m_pad, endPage));
    QCOMPARE(m_pad->page(), endPage);
    QCOMPARE(paged.count(), endPage == 0 ? 0 : 1);
}

void CalcKeypadTest::touchSwipeTurnsPage()
{
    QPointingDevice *screen = QTest::createTouchDevice();
    QSignalSpy sent(m_pad, &CalcKeypad::keyPressed);
    QSignalSpy paged(m_pad, &CalcKeypad::pageChanged);

    // A finger laid on "5" and moved most of a page to the left.
    const KeyButton *five = m_pad->key(0, 2, 1);
    const QPoint start = five->mapTo(m_pad, five->rect().center());
    const int dx = -qRound(0.7 * pagedArea(*m_pad)->width());
    QTest::touchEvent(m_pad, screen).press(0, start);
    for (int i = 1; i <= 6; ++i)
        QTest::touchEvent(m_pad, screen).move(0, start + QPoint(dx * i / 6, 0));
    QTest::touchEvent(m_pad, screen).release(0, start + QPoint(dx, 0));

    QTRY_VERIFY(settledOn(*m_pad, 1));
    QCOMPARE(paged.count(), 1);
    QVERIFY(sent.isEmpty());

    // A tap still presses the key below the finger.
    const QPoint tap = m_pad->key(1, 4, 2)->mapTo(m_pad, m_pad->key(1, 4, 2)->rect().center());
    QTest::touchEvent(m_pad, screen).press(0, tap);
    QTest::touchEvent(m_pad, screen).release(0, tap);
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("1"));
}

void CalcKeypadTest::indicatorFollowsPage()
{
    PageIndicator *dots = m_pad->indicator();
    const auto checkMarked = [&](int marked) {
        const int other = 1 - marked;
        QTRY_COMPARE(dots->dotRect(marked).width(), 18.0);
        QCOMPARE(dots->dotRect(other).width(), 8.0);
        QCOMPARE(dots->dotRect(marked).height(), 8.0);
        QCOMPARE(dots->dotRect(other).height(), 8.0);
        QCOMPARE(dots->dotColor(marked), accent);
        QCOMPARE(dots->dotColor(other), dotGrey);
        // 4 on either side of each dot.
        QCOMPARE(dots->dotRect(1).left() - dots->dotRect(0).right(), 8.0);
        QCOMPARE(dots->dotRect(0).left(), 4.0);

        // And so they are drawn, with the pages' dot in the middle of the panel.
        const QImage image = m_pad->grab().toImage();
        const QPoint origin = dots->mapTo(m_pad, QPoint(0, 0));
        for (int i = 0; i < 2; ++i) {
            const QPoint centre = origin + dots->dotRect(i).center().toPoint();
            QCOMPARE(image.pixelColor(centre), i == marked ? accent : dotGrey);
        }
    };

    checkMarked(0);
    QVERIFY(dots->testAttribute(Qt::WA_TransparentForMouseEvents));
    showPage(1);
    checkMarked(1);
    showPage(0);
    checkMarked(0);
}

void CalcKeypadTest::pageSurvivesResize_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrower") << 300;
    QTest::newRow("odd width") << 517;
    QTest::newRow("wider") << 1280;
}

void CalcKeypadTest::pageSurvivesResize()
{
    QFETCH(int, width);
    showPage(1);
    QSignalSpy paged(m_pad, &CalcKeypad::pageChanged);

    resizeWindow(width);
    QCOMPARE(m_pad->page(), 1);
    QVERIFY(settledOn(*m_pad, 1));
    const KeyButton *last = m_pad->key(1, 0, 4);
    QCOMPARE(last->mapTo(m_pad, QPoint(0, 0)).x() + last->width(), width - Side - KeyInset);
    // The first page is wholly out of view.
    const KeyButton *firstPageKey = m_pad->key(0, 0, 4);
    QVERIFY(firstPageKey->mapTo(m_pad, QPoint(0, 0)).x() + firstPageKey->width() <= Side);

    // Back again, still on the second page.
    resizeWindow(420);
    QVERIFY(settledOn(*m_pad, 1));
    QCOMPARE(m_pad->indicator()->dotRect(1).width(), 18.0);
    QVERIFY(paged.isEmpty());
}

void CalcKeypadTest::keypadTakesNoFocus()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto *editor = new QLineEdit(&window);
    auto *pad = new CalcKeypad(&window);
    column->addWidget(editor);
    column->addWidget(pad);
    window.resize(420, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editor);

    QCOMPARE(pad->focusPolicy(), Qt::NoFocus);
    const QList<QWidget *> parts = pad->findChildren<QWidget *>();
    QVERIFY(parts.size() > 50);
    for (const QWidget *part : parts)
        QVERIFY2(part->focusPolicy() == Qt::NoFocus, qPrintable(part->metaObject()->className()));

    QSignalSpy sent(pad, &CalcKeypad::keyPressed);
    QTest::mouseClick(pad->key(0, 1, 0), Qt::LeftButton);
    QTest::mouseClick(pad->key(0, 4, 4), Qt::LeftButton);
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
                const KeyButton *key = m_pad->key(page, row, column);
                const QString where = QStringLiteral("%1 at width %2").arg(key->label()).arg(width);
                // Never larger than 20, and no smaller than the key needs.
                QVERIFY2(key->labelPixelSize() <= 20.0, qPrintable(where));
                QCOMPARE(key->font().pixelSize(), 20);
                QCOMPARE(key->font().weight(), QFont::Medium);
                const qreal drawnWidth = QFontMetricsF(key->font()).horizontalAdvance(key->label())
                                         * key->labelPixelSize() / 20.0;
                QVERIFY2(drawnWidth <= key->width(), qPrintable(where));
                if (key->labelPixelSize() < 20.0)
                    QVERIFY2(drawnWidth > key->width() * 0.5, qPrintable(where));
            }
        }
    }
}

QTEST_MAIN(CalcKeypadTest)
#include "calc_keypad_test.moc"
