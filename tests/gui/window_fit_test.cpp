// SPDX-License-Identifier: GPL-3.0-or-later
// The window's starting size and place on screens of every common size, and
// the keypad reachable whole in the smallest window.

#include <QScreen>
#include <QTest>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "app/window_fit.h"
#include "editor/note_editor.h"
#include "gui_fixture.h"
#include "keypad/calc_keypad.h"
#include "keypad/key_button.h"
#include "style/theme.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;

namespace {

// A desktop's frame: a caption bar above and thin borders.
const QMargins TitledFrame(4, 30, 4, 4);

// Every key of both pages, with where it lies on the page.
std::vector<KeyButton *> allKeys(const CalcKeypad &pad)
{
    std::vector<KeyButton *> keys;
    for (int page = 0; page < 2; ++page)
        for (int row = 0;; ++row) {
            if (!pad.key(page, row, 0))
                break;
            for (int column = 0; KeyButton *key = pad.key(page, row, column); ++column)
                keys.push_back(key);
        }
    return keys;
}

// True when `key` shows whole in `window` once its keypad page is turned in:
// its row lies inside the window's height and the key inside its page.
bool reachable(const QWidget &window, const KeyButton &key)
{
    const QRect rect(key.mapTo(&window, QPoint(0, 0)), key.size());
    const QWidget &page = *key.parentWidget();
    return rect.top() >= 0 && rect.bottom() < window.height() && key.x() >= 0
        && key.geometry().right() < page.width() && page.width() <= window.width();
}

} // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyAppTheme(*qApp); }

    // Screens in device-independent pixels: a screen of W x H at scale s has
    // an available area of W/s x H/s, less the desktop's panels.
    void geometryFitsTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("1366x768, panel at the top") << QRect(0, 27, 1366, 741) << TitledFrame;
        QTest::newRow("1366x768, no frame") << QRect(0, 0, 1366, 768) << QMargins();
        QTest::newRow("1280x720, panel at the bottom") << QRect(0, 0, 1280, 672) << TitledFrame;
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << TitledFrame;
        QTest::newRow("800x600, panel at the left") << QRect(64, 0, 736, 600) << TitledFrame;
        QTest::newRow("second screen to the right") << QRect(1920, 0, 1280, 1024) << TitledFrame;
        QTest::newRow("1920x1080 at scale 2") << QRect(0, 0, 960, 540) << TitledFrame;
        QTest::newRow("1280x1024 at scale 2") << QRect(0, 0, 640, 512) << TitledFrame;
        QTest::newRow("large screen") << QRect(0, 0, 2560, 1440) << TitledFrame;
    }
    void geometryFitsTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        TallyleafPage page;
        const QSize minimum = page.minimumSizeHint();
        const QRect inside = initialGeometry(available, frame, theme::WindowSize, minimum);
        const QRect outside = inside.marginsAdded(frame);

        // Never larger than asked, never smaller than the minimum.
        QVERIFY(inside.width() <= theme::WindowSize.width());
        QVERIFY(inside.height() <= theme::WindowSize.height());
        QVERIFY(inside.width() >= minimum.width());
        QVERIFY(inside.height() >= minimum.height());
        // Framed, it lies on the available area, centred.
        QVERIFY2(available.contains(outside), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(outside.x())
                                                             .arg(outside.y())
                                                             .arg(outside.width())
                                                             .arg(outside.height())));
        QVERIFY(qAbs(outside.center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(outside.center().y() - available.center().y()) <= 1);
        // As large as the program's size allows: only a short or narrow
        // screen takes anything away.
        QCOMPARE(inside.height(),
                 qMin(theme::WindowSize.height(), available.height() - frame.top() - frame.bottom()));
        QCOMPARE(inside.width(),
                 qMin(theme::WindowSize.width(), available.width() - frame.left() - frame.right()));

        // At that size every key of both pages lies whole inside the window,
        // at the keypad's full height: the note card gave up the height.
        page.setGeometry(inside);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.keypad()->height(), page.keypad()->sizeHint().height());
        for (KeyButton *key : allKeys(*page.keypad())) {
            QVERIFY2(reachable(page, *key), qPrintable(key->label()));
            QCOMPARE(key->height(), KeyButton::Height);
        }
    }

    // A screen smaller than the window's minimum: the window keeps its
    // minimum and its top left corner on the screen.
    void tooSmallScreenKeepsTheCaptionOnScreen()
    {
        TallyleafPage page;
        const QSize minimum = page.minimumSizeHint();
        const QRect available(100, 50, minimum.width() / 2, minimum.height() / 2);
        const QRect inside = initialGeometry(available, TitledFrame, theme::WindowSize, minimum);
        QCOMPARE(inside.size(), minimum);
        QCOMPARE(inside.marginsAdded(TitledFrame).topLeft(), available.topLeft());
    }

    // The smallest window the layout allows still shows every key whole and
    // a row of the note, and fits a 1280x1024 screen at scale 2.
    void minimumSizeKeepsEveryKeyReachable()
    {
        TallyleafPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resize(page.minimumSizeHint());
        QTRY_COMPARE(page.size(), page.minimumSizeHint());
        QCOMPARE(page.minimumSize(), page.minimumSizeHint());
        const QSize room = QRect(0, 0, 640, 512).marginsRemoved(TitledFrame).size();
        QVERIFY(page.minimumSizeHint().width() <= room.width());
        QVERIFY(page.minimumSizeHint().height() <= room.height());
        QCOMPARE(page.keypad()->height(), page.keypad()->sizeHint().height());
        for (KeyButton *key : allKeys(*page.keypad()))
            QVERIFY2(reachable(page, *key), qPrintable(key->label()));
        QVERIFY(page.editor()->viewport()->height() >= page.editor()->fontMetrics().lineSpacing());
    }

    // The real window: placed on its screen, it fits the available area.
    void placedWindowFitsItsScreen()
    {
        TallyleafPage page;
        placeOnScreen(page, theme::WindowSize);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QRect available = page.screen()->availableGeometry();
        QVERIFY(available.contains(page.frameGeometry()));
        const QSize frame = page.frameGeometry().size() - page.size();
        QCOMPARE(page.size(),
                 theme::WindowSize.boundedTo(available.size() - frame).expandedTo(page.minimumSizeHint()));
        QVERIFY(qAbs(page.frameGeometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(page.frameGeometry().center().y() - available.center().y()) <= 1);
    }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
