// SPDX-License-Identifier: GPL-3.0-or-later
// Paging the calculator keypad as a user does: by drag, wheel, trackpad and
// touch; the page indicator that follows; and the page kept across a resize.

#include <QApplication>
#include <QImage>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "keypad/calc_keypad.h"
#include "keypad_fixture.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;

class KeypadPagingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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

private:
    void showPage(int page) { turnTo(*m_pad, page); }
    void resizeWindow(int width, int height = 326) { resizeKeypadWindow(*m_window, *m_pad, width, height); }

    // The keypad sits in a window of its own, as below the note card.
    std::unique_ptr<QWidget> m_window;
    CalcKeypad *m_pad = nullptr;
};

void KeypadPagingTest::init()
{
    m_window = keypadWindow(m_pad);
    QVERIFY(m_window);
}

void KeypadPagingTest::cleanup()
{
    m_window.reset();
    m_pad = nullptr;
}

void KeypadPagingTest::dragTurnsPage_data()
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

void KeypadPagingTest::dragTurnsPage()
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

void KeypadPagingTest::wheelTurnsPage_data()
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
    // A mouse with one wheel turns the pages with it: down for the next.
    QTest::newRow("vertical wheel down") << QPoint(0, -120) << none << 1 << 1;
    QTest::newRow("vertical wheel up stays") << QPoint(0, 120) << none << 3 << 0;
    QTest::newRow("vertical fine steps add up to a notch") << QPoint(0, -40) << none << 3 << 1;
    QTest::newRow("vertical fine steps short of a notch") << QPoint(0, -40) << none << 2 << 0;
}

void KeypadPagingTest::wheelTurnsPage()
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

void KeypadPagingTest::trackpadTurnsPage_data()
{
    QTest::addColumn<qreal>("distance"); // in widths of the pages
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("endPage");

    QTest::newRow("slow swipe past half") << -0.6 << 200 << 1;
    QTest::newRow("slow short swipe snaps back") << -0.3 << 200 << 0;
    QTest::newRow("quick short swipe goes on") << -0.3 << 8 << 1;
    QTest::newRow("swipe the wrong way") << 0.6 << 8 << 0;
}

void KeypadPagingTest::trackpadTurnsPage()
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

void KeypadPagingTest::touchSwipeTurnsPage()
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

void KeypadPagingTest::indicatorFollowsPage()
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

void KeypadPagingTest::pageSurvivesResize_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrower") << 300;
    QTest::newRow("odd width") << 517;
    QTest::newRow("wider") << 1280;
}

void KeypadPagingTest::pageSurvivesResize()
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
    // The dot reaches its marked width at the end of its 180 ms animation,
    // which a slow machine may not have finished since the page turned.
    QTRY_COMPARE(m_pad->indicator()->dotRect(1).width(), 18.0);
    QVERIFY(paged.isEmpty());
}

QTEST_MAIN(KeypadPagingTest)
#include "keypad_paging_test.moc"
