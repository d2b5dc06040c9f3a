// SPDX-License-Identifier: GPL-3.0-or-later
// The side menu on the real page: the menu button, the drawer's dim layer
// and form, and what each row does to the menu when its action ends.

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>

#include "app/help_dialog.h"
#include "app/menu_drawer.h"
#include "app/side_menu.h"
#include "app/tallyleaf_page.h"
#include "gui_fixture.h"
#include "keypad/calc_keypad.h"
#include "style/icons.h"
#include "style/theme.h"

using namespace tallyleaf;
using namespace tallyleaf::testing;
using Action = SideMenu::Action;

namespace {

/// What the test does while a menu row's action runs.
enum class Script {
    // Used with New, which shows no dialog to answer.
    Nothing,
    // The file dialog ends without a choice, queued as std::nullopt.
    CancelDialog,
    // The dialog chooses a file that exists but can't be decoded as UTF-8.
    OpenInvalidBytes,
    // The dialog chooses a path, then the storage reports an error when writing to it.
    FailWrite,
    SaveFile,
    CloseHelpByButton,
    // Clicks the page at a point the help dialog doesn't cover.
    CloseHelpOutside,
};

/// The alpha mask of an icon, so that a glyph can be told apart whatever its
/// colour.
QImage iconMask(const QIcon &icon)
{
    // The fixed size and the ratio of 1.0 give images of equal size on any screen, so two masks
    // can be compared with ==. Converting to Alpha8 drops the colour and keeps the shape.
    return icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_Alpha8);
}

/// Runs `action` on the help dialog once it is on screen.
void whenHelpShows(std::function<void(HelpDialog *)> action)
{
    // The timer re-arms itself every 10 ms, without a limit, until a visible HelpDialog is the
    // active popup. It is set before the click that opens help, because that click doesn't return
    // until the dialog has closed. Whatever the action captures by reference must live until then.
    QTimer::singleShot(10, [action = std::move(action)] {
        // qobject_cast gives null both for no popup and for a popup of another class, so either
        // case leads to another try.
        if (auto *dialog = qobject_cast<HelpDialog *>(QApplication::activePopupWidget());
            dialog && dialog->isVisible())
            action(dialog);
        else
            whenHelpShows(action);
    });
}

/// The child process of quitEndsTheProcessAtOnce: a page with unsaved text
/// whose menu's Quit row is clicked. Reaching the end is a failure.
int runQuitChild()
{
    // Each way of going wrong has its own exit code, which the parent sees in place of 0: 3 for a
    // window that never showed, 4 for a menu that didn't open, 5 for a Quit that returned.
    TallyleafPage page;
    page.resize(800, 700);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return 3;
    page.setTextAndCursor(QStringLiteral("never saved = 42"), 5);
    QTest::mouseClick(page.menuButton(), Qt::LeftButton);
    if (!page.sidebarOpen())
        return 4;
    // Tells the parent that the click was reached. Flushing matters because stdout is buffered
    // when it goes to a pipe, and a process that ends at once may never write the buffer out.
    std::fputs("clicking Quit\n", stdout);
    std::fflush(stdout);
    QPushButton *quit = page.sideMenu()->row(Action::Quit);
    QTest::mouseClick(quit, Qt::LeftButton);
    // Reached only if the click on Quit came back.
    return 5;
}

// Only the presence of the variable counts; main() doesn't look at its value.
constexpr char quitChildVariable[] = "TALLYLEAF_TEST_QUIT_CHILD";

} // namespace

// Lets Script values be stored in the test table by addColumn and read back by QFETCH.
Q_DECLARE_METATYPE(Script)

class MenuDrawerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuClosesAfterItsActionCompletes_data();
    void menuClosesAfterItsActionCompletes();
    void dimLayerSwallowsAClickOnTheKeypad();
    void menuButtonFollowsTheMenu();
    void menuFormFollowsTheBodyWidth_data();
    void menuFormFollowsTheBodyWidth();
    void closedMenuLeavesTheLeftEdgeClear_data();
    void closedMenuLeavesTheLeftEdgeClear();
    void quitEndsTheProcessAtOnce();

private:
    // Kept out of the private slots, since Qt Test would run it as a test of its own there.
    void openMenu();

    // Holds the page, the scripted storage, the temporary folder and the dialog watchdog. It is
    // started and finished around each data row, so queued answers don't reach the next row.
    ScriptedPage m_fixture;
};

void MenuDrawerTest::init()
{
    // At this width the menu takes its wide form; tests of the compact form resize the page
    // themselves.
    m_fixture.start({900, 760});
}

void MenuDrawerTest::cleanup()
{
    m_fixture.finish();
}

// The open state changes with the click, but the panel arrives at x = 0 only when its slide ends.
// A failed check returns from this helper alone, not from the test that called it.
void MenuDrawerTest::openMenu()
{
    QTest::mouseClick(m_fixture.page->menuButton(), Qt::LeftButton);
    QVERIFY(m_fixture.page->sidebarOpen());
    // Wait for the slide to end, so clicks land on the rows.
    QTRY_COMPARE(m_fixture.page->sideMenu()->x(), 0);
}

// The rule in the table: an action that succeeds or is cancelled closes the menu, and one that
// fails leaves it open. The two failing rows are therefore the ones with closes set to false.
void MenuDrawerTest::menuClosesAfterItsActionCompletes_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("closes");

    QTest::newRow("New") << Action::New << Script::Nothing << true;
    QTest::newRow("Open, cancelled") << Action::Open << Script::CancelDialog << true;
    QTest::newRow("Open, invalid bytes") << Action::Open << Script::OpenInvalidBytes << false;
    QTest::newRow("Save, no file, cancelled") << Action::Save << Script::CancelDialog << true;
    QTest::newRow("Save, write fails") << Action::Save << Script::FailWrite << false;
    QTest::newRow("Save as, saved") << Action::SaveAs << Script::SaveFile << true;
    QTest::newRow("Help, closed by its button") << Action::Help << Script::CloseHelpByButton << true;
    QTest::newRow("Help, closed by a click outside") << Action::Help << Script::CloseHelpOutside << true;
}

// The dialog answers and the help callback are set up first, because the click on the row runs the
// action to its end before it returns.
void MenuDrawerTest::menuClosesAfterItsActionCompletes()
{
    QFETCH(Action, action);
    QFETCH(Script, script);
    QFETCH(bool, closes);

    // Known text for the checks at the end: New must clear it and Help must leave it alone.
    m_fixture.page->setTextAndCursor(QStringLiteral("5 * 5"), 5);
    const QString path = m_fixture.dir->filePath(QStringLiteral("menu.txt"));
    if (script == Script::CancelDialog) {
        (action == Action::Open ? m_fixture.storage->openAnswers : m_fixture.storage->saveAnswers).push_back(std::nullopt);
    } else if (script == Script::OpenInvalidBytes) {
        // The bytes FF and FE occur nowhere in valid UTF-8, so decoding fails at the first byte.
        QVERIFY(putFile(path, "\xFF\xFE"));
        m_fixture.storage->openAnswers.push_back(path);
        // The test also fails if this warning never comes. The path is escaped because dots and
        // backslashes have a meaning in a regular expression.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(path))));
    } else if (script == Script::FailWrite) {
        m_fixture.storage->saveAnswers.push_back(path);
        // The dialog is answered normally, so the failure comes from the write itself and not from
        // a cancelled choice.
        m_fixture.storage->failWritesWith = QStringLiteral("Permission denied");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(path))));
    } else if (script == Script::SaveFile) {
        m_fixture.storage->saveAnswers.push_back(path);
    }

    // Starts as false so that the check below also fails if the callback never ran.
    bool openWhileHelpShown = false;
    if (action == Action::Help) {
        // Help is expected here; without this the watchdog would count it as an unexpected dialog.
        m_fixture.watchdog.allow<HelpDialog>();
        whenHelpShows([&, this](HelpDialog *dialog) {
            openWhileHelpShown = m_fixture.page->sidebarOpen();
            if (script == Script::CloseHelpByButton) {
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            } else {
                QWidget *key = m_fixture.page->keypad();
                // A point 8 pixels in from the keypad's bottom right corner, in the page's
                // coordinates. The next check compares in global coordinates, since the dialog is
                // a window of its own.
                const QPoint outside = key->mapTo(m_fixture.page.get(), key->rect().bottomRight() - QPoint(8, 8));
                QVERIFY(!dialog->frameGeometry().contains(m_fixture.page->mapToGlobal(outside)));
                // Sent to the window rather than to the keypad, so that Qt itself decides who
                // receives the click while a popup is open.
                QTest::mouseClick(m_fixture.page->windowHandle(), Qt::LeftButton, {}, outside);
            }
        });
    }

    openMenu();
    QTest::mouseClick(m_fixture.page->sideMenu()->row(action), Qt::LeftButton);

    QCOMPARE(m_fixture.page->sidebarOpen(), !closes);
    // The dim layer must go away together with the panel; if it stayed it would go on taking
    // clicks meant for the page.
    QCOMPARE(m_fixture.page->dimLayer()->isVisible(), !closes);
    if (action == Action::Help) {
        QVERIFY(openWhileHelpShown);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // The click that closed the dialog went no further.
        QCOMPARE(m_fixture.page->text(), QStringLiteral("5 * 5"));
    }
    if (action == Action::New)
        QCOMPARE(m_fixture.page->text(), QString());
    if (script == Script::SaveFile)
        QCOMPARE(m_fixture.page->sideMenu()->footerText(), QStringLiteral("menu.txt"));
}

// Clicks one point twice, first with the menu open and then with it closed. The second click
// proves that the point really lies on a working key, without which the first check would show
// nothing.
void MenuDrawerTest::dimLayerSwallowsAClickOnTheKeypad()
{
    m_fixture.page->setTextAndCursor(QStringLiteral("12"), 2);
    openMenu();
    QVERIFY(m_fixture.page->dimLayer()->isVisible());

    // A key far right of the panel, in the dimmed part of the body.
    QWidget *key = m_fixture.page->keypad()->key(0, 4, 3);
    const QPoint onKey = key->mapTo(m_fixture.page.get(), key->rect().center());
    // Makes sure the click lands on the dim layer and not on the panel: with a panel 260 wide, x
    // has to be over 280.
    QVERIFY(onKey.x() > m_fixture.page->sideMenu()->width() + 20);
    QTest::mouseClick(m_fixture.page->windowHandle(), Qt::LeftButton, {}, onKey);

    QCOMPARE(m_fixture.page->text(), QStringLiteral("12"));
    QVERIFY(!m_fixture.page->sidebarOpen());
    QVERIFY(!m_fixture.page->dimLayer()->isVisible());

    // With the menu closed the same click reaches the key.
    QTest::mouseClick(m_fixture.page->windowHandle(), Qt::LeftButton, {}, onKey);
    QVERIFY(m_fixture.page->text() != QStringLiteral("12"));
}

// Compares glyph shapes rather than icons, because the button may draw its glyph in a colour other
// than the black used here.
void MenuDrawerTest::menuButtonFollowsTheMenu()
{
    QToolButton *button = m_fixture.page->menuButton();
    const QImage menuGlyph = iconMask(icons::icon(icons::Menu, Qt::black));
    const QImage closeGlyph = iconMask(icons::icon(icons::Close, Qt::black));
    // If the two glyphs were alike, the icon checks below would pass whatever the button showed.
    QVERIFY(menuGlyph != closeGlyph);

    // The second round starts from a menu that has been opened and closed, so it checks that the
    // button went back to its first state.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(button->toolTip(), QStringLiteral("Open menu"));
        QCOMPARE(iconMask(button->icon()), menuGlyph);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(m_fixture.page->sidebarOpen());
        QCOMPARE(button->toolTip(), QStringLiteral("Close menu"));
        QCOMPARE(iconMask(button->icon()), closeGlyph);
        // There is no wait for the slide: the button has to work while the panel is still moving.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!m_fixture.page->sidebarOpen());
    }
}

void MenuDrawerTest::menuFormFollowsTheBodyWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("width");

    // The two rows sit on either side of the limit: a body of 559 gets the compact panel, 220
    // wide, and one of 560 the full panel, 260 wide.
    QTest::newRow("559") << 559 << true << 220;
    QTest::newRow("560") << 560 << false << 260;
}

void MenuDrawerTest::menuFormFollowsTheBodyWidth()
{
    QFETCH(int, available);
    QFETCH(bool, compact);
    QFETCH(int, width);

    QWidget *body = m_fixture.page->sideMenu()->parentWidget();
    // The limit applies to the body, not the page, so the difference between the two is added. If
    // the page were 900 and the body 880, a body of 559 would need a page of 579.
    m_fixture.page->resize(available + m_fixture.page->width() - body->width(), m_fixture.page->height());
    QCOMPARE(body->width(), available);
    openMenu();

    SideMenu *menu = m_fixture.page->sideMenu();
    QCOMPARE(menu->isCompact(), compact);
    QCOMPARE(menu->width(), width);
    QCOMPARE(menu->headingText(), compact ? QStringLiteral("TL") : QStringLiteral("Tallyleaf"));
    QCOMPARE(menu->footerLabel()->isVisible(), !compact);
    QCOMPARE(menu->height(), body->height());
}

// How the window came to its width, with the menu closed in the end.
enum class Narrowed { AtStart, ByResize, AfterMenu };

void MenuDrawerTest::closedMenuLeavesTheLeftEdgeClear_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("how");
    // Four widths by three ways make twelve rows. They include both sides of the form limit, and
    // the enum travels as an int.
    for (const int width : {420, 559, 560, 900}) {
        const QByteArray name = QByteArray::number(width);
        QTest::newRow(name + " at start") << width << int(Narrowed::AtStart);
        QTest::newRow(name + " by a resize") << width << int(Narrowed::ByResize);
        QTest::newRow(name + " after the menu") << width << int(Narrowed::AfterMenu);
    }
}

void MenuDrawerTest::closedMenuLeavesTheLeftEdgeClear()
{
    QFETCH(int, width);
    QFETCH(int, how);
    // Owns the second page for the AtStart rows and stays empty otherwise. The plain pointer page
    // refers to this one or to the fixture's.
    std::unique_ptr<TallyleafPage> own;
    TallyleafPage *page = m_fixture.page.get();
    if (Narrowed(how) == Narrowed::AtStart) {
        own = showPage(QSize(width, 700));
        QVERIFY(own);
        page = own.get();
    } else {
        // From the other form of the menu, so that the panel changes width.
        page->resize(width < 560 ? 900 : 420, 700);
        // Waits until the starting form is in place. For a width of 420 the page is 900 first, so
        // isCompact() must be false, which equals 420 >= 560.
        QTRY_VERIFY(page->sideMenu()->isCompact() == (width >= 560));
        page->resize(width, 700);
        if (Narrowed(how) == Narrowed::AfterMenu) {
            // openMenu() works on the fixture's page, which is the same as page in this branch.
            openMenu();
            QTest::mouseClick(page->menuButton(), Qt::LeftButton);
            QVERIFY(!page->sidebarOpen());
        }
    }
    // A closed panel rests exactly its own width to the left, at -220 or -260. Had it kept the
    // position of the other form, a strip would show or the offset would be wrong. The check is
    // retried because the slide takes time.
    QTRY_COMPARE(page->sideMenu()->x(), -page->sideMenu()->width());

    // The closed panel casts nothing onto the body: its left edge shows
    // the window's background from the top bar down to the bottom.
    const QImage shot = page->grab().toImage();
    // The loops count in logical pixels while the image is in device pixels. At a ratio of 2, x =
    // 3 reads column 6.
    const qreal ratio = shot.devicePixelRatio();
    for (int y = 0; y < int(shot.height() / ratio); ++y) {
        for (int x = 0; x < 4; ++x) {
            const QColor pixel = shot.pixelColor(int(x * ratio), int(y * ratio));
            QVERIFY2(pixel.rgb() == theme::screenBackground.rgb(),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
    }
}

// Quit ends its process, which would take the test run with it, so the test starts its own
// executable again as a child. It then judges the child by its output and exit code.
void MenuDrawerTest::quitEndsTheProcessAtOnce()
{
    QProcess child;
    // Starts from the parent's environment so that the child keeps settings it may need, such as
    // library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(quitChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // Text mode: the child's line ends read as LF on every platform (Windows
    // writes CR LF to a console or pipe). The platform is also passed as an
    // argument, which reaches the child where the variable may not.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-platform"), QStringLiteral("offscreen")},
                QIODevice::ReadOnly | QIODevice::Text);
    QVERIFY(child.waitForFinished(60000));

    // The exact text shows that the child got as far as the click and printed nothing else to
    // stdout.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("clicking Quit\n"));
    // Checked before the code, because an exit code means something only when the process didn't
    // crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// Written out in place of QTEST_MAIN so that the same executable can act as the child. The
// application object comes first in both cases: widgets need it, and it takes the -platform
// argument out of the list.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(quitChildVariable))
        return runQuitChild();
    MenuDrawerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "menu_drawer_test.moc"
