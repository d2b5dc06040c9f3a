// SPDX-License-Identifier: GPL-3.0-or-later
// The window's starting size and place on screens of every common size, at
// the desktop's scale of the run (ctest runs it at 1 and at 2), and every key,
// the page dots and every row of the menu reachable whole in the window.

#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>

#include "app/app_shell.h"
#include "app/side_menu.h"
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

// A desktop's frame, in physical pixels: a caption bar above and thin borders.
const QMargins TitledFrame(4, 30, 4, 4);
// The least height of a key or a menu row that still takes a click.
constexpr int ClickableHeight = 24;

// The desktop's scale in this run.
qreal scale()
{
    return qApp->devicePixelRatio();
}

// Physical pixels as the program sees them: the area that lies whole inside
// `physical`, and a frame at least as wide as `physical`'s.
QRect toLogical(const QRect &physical)
{
    const qreal s = scale();
    const QPoint topLeft(int(std::ceil(physical.left() / s)), int(std::ceil(physical.top() / s)));
    const QPoint end(int(std::floor((physical.right() + 1) / s)), int(std::floor((physical.bottom() + 1) / s)));
    return {topLeft, end - QPoint(1, 1)};
}
QMargins toLogical(const QMargins &physical)
{
    const auto up = [](int length) { return int(std::ceil(length / scale())); };
    return {up(physical.left()), up(physical.top()), up(physical.right()), up(physical.bottom())};
}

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

// True when `widget` lies whole inside `window`.
bool inside(const QWidget &window, const QWidget &widget)
{
    return window.rect().contains(QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()));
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

// The page's least height with every key at its full height.
int heightForFullKeys(const TallyleafPage &page)
{
    const CalcKeypad &pad = *page.keypad();
    return page.minimumSizeHint().height() + pad.sizeHint().height() - pad.minimumSizeHint().height();
}

// Every key, the page dots and, with the menu open, every row of the menu lie
// whole in the shown `page`, each at least a click target high; the keys at
// their full height wherever the window is tall enough for it.
void checkEverythingReachable(TallyleafPage &page)
{
    const CalcKeypad &pad = *page.keypad();
    const bool fullKeys = page.height() >= heightForFullKeys(page);
    if (fullKeys)
        QCOMPARE(pad.height(), pad.sizeHint().height());
    for (KeyButton *key : allKeys(pad)) {
        QVERIFY2(reachable(page, *key), qPrintable(key->label()));
        QVERIFY(key->height() >= ClickableHeight);
        QCOMPARE(key->height(), fullKeys ? KeyButton::Height : key->height());
    }
    QVERIFY(inside(page, *pad.indicator()));
    QVERIFY(page.editor()->viewport()->height() >= page.editor()->fontMetrics().lineSpacing());

    page.toggleSidebar();
    QTRY_COMPARE(page.sideMenu()->x(), 0);
    for (const SideMenu::Action action : {SideMenu::Action::New, SideMenu::Action::Open, SideMenu::Action::Save,
                                          SideMenu::Action::SaveAs, SideMenu::Action::Help, SideMenu::Action::Quit}) {
        const QPushButton &row = *page.sideMenu()->row(action);
        QVERIFY2(inside(page, row), qPrintable(row.accessibleName()));
        QVERIFY(row.height() >= ClickableHeight);
    }
    page.closeSidebar();
}

} // namespace

class WindowFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyAppTheme(*qApp);
        // The run at a scale asks for it through the toolkit's variable.
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(scale(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }

    // Screens in physical pixels: the available area less the desktop's
    // panels. Some are too small at a scale of 2 for the window's least size.
    void geometryFitsTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("physical");
        QTest::addColumn<QMargins>("physicalFrame");
        QTest::addColumn<bool>("fitsAtScale2");
        QTest::newRow("1366x768, panel at the top") << QRect(0, 27, 1366, 741) << TitledFrame << true;
        QTest::newRow("1366x768, no frame") << QRect(0, 0, 1366, 768) << QMargins() << true;
        QTest::newRow("1280x720, panel at the bottom") << QRect(0, 0, 1280, 672) << TitledFrame << false;
        QTest::newRow("1280x720, no frame") << QRect(0, 0, 1280, 720) << QMargins() << true;
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << TitledFrame << false;
        QTest::newRow("800x600, panel at the left") << QRect(64, 0, 736, 600) << TitledFrame << false;
        QTest::newRow("second screen to the right") << QRect(1920, 0, 1280, 1024) << TitledFrame << true;
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << TitledFrame << true;
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << TitledFrame << true;
        QTest::newRow("large screen") << QRect(0, 0, 2560, 1440) << TitledFrame << true;
    }
    void geometryFitsTheAvailableArea()
    {
        QFETCH(QRect, physical);
        QFETCH(QMargins, physicalFrame);
        QFETCH(bool, fitsAtScale2);
        const QRect available = toLogical(physical);
        const QMargins frame = toLogical(physicalFrame);
        TallyleafPage page;
        const QSize minimum = page.minimumSizeHint();
        const QRect inside = initialGeometry(available, frame, theme::WindowSize, minimum);
        const QRect outside = inside.marginsAdded(frame);
        const QSize room = available.marginsRemoved(frame).size();
        const bool fits = minimum.width() <= room.width() && minimum.height() <= room.height();
        if (scale() < 2 || fitsAtScale2)
            QVERIFY2(fits, qPrintable(QStringLiteral("least size %1x%2 in %3x%4")
                                          .arg(minimum.width())
                                          .arg(minimum.height())
                                          .arg(room.width())
                                          .arg(room.height())));

        // Never larger than asked, never smaller than the minimum.
        QVERIFY(inside.width() <= qMax(theme::WindowSize.width(), minimum.width()));
        QVERIFY(inside.height() <= qMax(theme::WindowSize.height(), minimum.height()));
        QVERIFY(inside.width() >= minimum.width());
        QVERIFY(inside.height() >= minimum.height());
        if (fits) {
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
            QCOMPARE(inside.height(), qMin(theme::WindowSize.height(), room.height()));
            QCOMPARE(inside.width(), qMin(theme::WindowSize.width(), room.width()));
        } else {
            // Too small a screen: the caption and the menu button stay on it.
            if (minimum.height() > room.height())
                QCOMPARE(outside.top(), available.top());
            if (minimum.width() > room.width())
                QCOMPARE(outside.left(), available.left());
        }

        // At that size every key of both pages, the dots and the menu's rows
        // lie whole inside the window: the note card gives up height first,
        // and the keys only on a screen too short for their full height.
        page.setGeometry(inside);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.size(), inside.size());
        checkEverythingReachable(page);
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

    // The smallest window the layout allows still shows every key, the dots
    // and the menu's rows whole, and a row of the note. It fits a 1366x768
    // screen at scale 2 with a panel and a framed window: every key stays
    // reachable there.
    void minimumSizeKeepsEveryKeyReachable()
    {
        TallyleafPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resize(page.minimumSizeHint());
        QTRY_COMPARE(page.size(), page.minimumSizeHint());
        QCOMPARE(page.minimumSize(), page.minimumSizeHint());
        const QSize room = QRect(0, 14, 683, 370).marginsRemoved(QMargins(2, 15, 2, 2)).size();
        QVERIFY(page.minimumSizeHint().width() <= room.width());
        QVERIFY(page.minimumSizeHint().height() <= room.height());
        checkEverythingReachable(page);
        // The keys gave up height for it; a screen a little taller gives it
        // back before the note gets any.
        QVERIFY(page.keypad()->height() < page.keypad()->sizeHint().height());
        const int noteHeight = page.editor()->height();
        page.resize(page.width(), heightForFullKeys(page));
        QTRY_COMPARE(page.keypad()->height(), page.keypad()->sizeHint().height());
        QCOMPARE(page.editor()->height(), noteHeight);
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
