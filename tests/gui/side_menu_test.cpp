// SPDX-License-Identifier: GPL-3.0-or-later
// The side menu's panel, the dimming layer under it and the help dialog, each
// on its own, driven with the mouse.

#include "app/app_shell.h"
#include "app/help_dialog.h"
#include "app/menu_drawer.h"
#include "app/side_menu.h"
#include "keypad/key_button.h"
#include "style/icons.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QtEndian>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <vector>

using namespace tallyleaf;

// Lets the enum travel in a QVariant, as test columns and the arguments recorded by QSignalSpy do.
// It must stand outside every namespace, with the full name.
Q_DECLARE_METATYPE(tallyleaf::SideMenu::Action)

namespace {

/// The pointer gestures tried on the dim layer.
enum class Gesture { Click, DoubleClick, PressOnly, ReleaseOnly, RightClick, SmallMove, Wheel };

/// The ways a user closes the help dialog.
enum class HelpClose { CloseButton, ClickOutside, Escape };

using Action = SideMenu::Action;

// The order counts: rowsInOrderAcrossThePanel walks this list from top to bottom. The labels are
// those of the full form; a compact row has an icon and no text.
const QList<std::pair<Action, QString>> expectedRows{
    {Action::New, QStringLiteral("New")},         {Action::Open, QStringLiteral("Open")},
    {Action::Save, QStringLiteral("Save")},       {Action::SaveAs, QStringLiteral("Save as")},
    {Action::Help, QStringLiteral("Help")},       {Action::Quit, QStringLiteral("Quit")},
};

/// A panel laid out as the page places it for an available width.
std::unique_ptr<SideMenu> menuFor(int availableWidth, int height = 640)
{
    auto menu = std::make_unique<SideMenu>();
    // Form and width both come from the space available to the page, not from the panel's own
    // width: 800 gives a full panel 260 wide, 400 a compact one 220 wide. The panel has no parent,
    // so the caller owns it.
    menu->setCompact(SideMenu::isCompactFor(availableWidth));
    menu->resize(SideMenu::widthFor(availableWidth), height);
    menu->show();
    return menu;
}

/// A parent that records the mouse events that reach it.
class EventRecorder : public QWidget {
public:
    int mouseEvents = 0;

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            ++mouseEvents;
            break;
        default:
            break;
        }
        // The event is counted and then handled as usual. QWidget ignores mouse events by default
        // and Qt offers an ignored one to the parent, so the body also counts what a child lets
        // through.
        return QWidget::event(event);
    }
};

/// True when an icon, drawn at 96 pixels, reads as an outline: its ink
/// covers less than half of the box around it (a line drawing), or the ink
/// encloses empty space over a third of that box (a shape with a hollow
/// inside). A filled shape covers most of its box and encloses only its small
/// cut-outs.
QString outlineReading(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(96, 96)).toImage().convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Only the opacity counts, so the colour an icon is drawn in does not matter. Antialiased
    // edges count as ink from about half opacity on.
    const auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) >= 128; };
    QRect box;
    int ink = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inked(x, y)) {
                ++ink;
                // The union with the still empty box gives the pixel itself, so the first inked
                // pixel starts the box and the later ones widen it.
                box |= QRect(x, y, 1, 1);
            }
    // Leaves before the divisions below, whose divisor is the area of this box. The text matches
    // neither "outline" nor "filled", so an icon with nothing drawn fails either check.
    if (box.isEmpty())
        return QStringLiteral("no ink");
    // Empty pixels reached from the image's border are outside; the others
    // are enclosed by ink.
    std::vector<char> outside(std::size_t(w * h), 0);
    std::vector<QPoint> stack;
    // The fill starts from the whole border and not from one corner, because ink that touches the
    // edge may cut the outside into several parts. Corners go in twice, which the `seen` mark
    // makes harmless.
    for (int x = 0; x < w; ++x)
        stack.insert(stack.end(), {QPoint(x, 0), QPoint(x, h - 1)});
    for (int y = 0; y < h; ++y)
        stack.insert(stack.end(), {QPoint(0, y), QPoint(w - 1, y)});
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // Neighbours are pushed without a look at the limits, so this test must come before the
        // index into `outside` is worked out.
        if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
            continue;
        char &seen = outside[std::size_t(p.y() * w + p.x())];
        // Ink stops the fill, and the mark keeps a pixel from being spread from twice, which is
        // why the loop ends.
        if (seen || inked(p.x(), p.y()))
            continue;
        seen = 1;
        // Four neighbours and no diagonal ones, so the fill cannot slip between two inked pixels
        // that touch only at their corners.
        stack.insert(stack.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    const double area = double(box.width()) * box.height();
    // A pixel is ink, outside or enclosed, so the enclosed ones are what is left: of 9216 pixels
    // with 2000 inked and 5000 outside, 2216 are enclosed.
    const double enclosed = w * h - ink - std::count(outside.begin(), outside.end(), char(1));
    const double cover = ink / area;
    // A full disk covers about 0.79 of its box and encloses nothing, so it is filled. A square
    // frame of 80 with sides 15 thick has 3900 of 6400 pixels inked, 0.61, but encloses 2500,
    // 0.39, so it is an outline all the same.
    const bool outline = cover < 0.5 || enclosed / area > 1.0 / 3;
    // Callers test how this text begins, so the verdict must stay first; the numbers are there for
    // the failure message.
    return QStringLiteral("%1 (ink %2, enclosed %3)")
        .arg(outline ? QStringLiteral("outline") : QStringLiteral("filled"))
        .arg(cover, 0, 'f', 2)
        .arg(enclosed / area, 0, 'f', 2);
}

} // namespace

// These stand after the unnamed namespace because the macro needs the enums declared and must
// itself be at global scope.
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(HelpClose)

class SideMenuTest : public QObject {
    Q_OBJECT

private slots:
    // The menu as the program shows it: in the program's theme and fonts,
    // not the platform's default font, whose widths differ from one system
    // to another.
    void initTestCase() { applyAppTheme(*qApp); }

    void formFollowsAvailableWidth_data();
    void formFollowsAvailableWidth();
    void rowsInOrderAcrossThePanel_data();
    void rowsInOrderAcrossThePanel();
    void footerNamesTheFile_data();
    void footerNamesTheFile();
    void footerFollowsTheWidth();
    void clickingARowEmitsItsAction_data();
    void clickingARowEmitsItsAction();

    void dimLayerSwallowsPointerEvents_data();
    void dimLayerSwallowsPointerEvents();

    void rowIconsAreOutlined_data();
    void rowIconsAreOutlined();
    void helpDialogContent();
    void helpDialogCloses_data();
    void helpDialogCloses();

    void mediumWeightDrawsTheMediumFace_data();
    void mediumWeightDrawsTheMediumFace();
};

void SideMenuTest::formFollowsAvailableWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("heading");

    QTest::newRow("320") << 320 << true << 220 << "TL";
    // 559 and 560 lie on the two sides of the switch: 559 is the last compact width, 560 the first
    // full one.
    QTest::newRow("559") << 559 << true << 220 << "TL";
    QTest::newRow("560") << 560 << false << 260 << "Tallyleaf";
    QTest::newRow("1400") << 1400 << false << 260 << "Tallyleaf";
}

void SideMenuTest::formFollowsAvailableWidth()
{
    QFETCH(int, available);
    QFETCH(bool, compact);
    QFETCH(int, width);
    QFETCH(QString, heading);

    QCOMPARE(SideMenu::isCompactFor(available), compact);
    QCOMPARE(SideMenu::widthFor(available), width);

    auto menu = menuFor(available);
    // The static functions were checked on their own above; from here on the panel itself must
    // agree with them.
    QCOMPARE(menu->isCompact(), compact);
    QCOMPARE(menu->headingText(), heading);
    // isVisible is true only when the parents are shown too, so this relies on menuFor having
    // shown the panel.
    QCOMPARE(menu->footerLabel()->isVisible(), !compact);
    for (const auto &[action, label] : expectedRows) {
        QCOMPARE(menu->row(action)->text(), compact ? QString() : label);
        QVERIFY(!menu->row(action)->icon().isNull());
    }

    // Switching form back and forth ends where it started.
    menu->setCompact(!compact);
    // The compact form empties the labels, so coming back to the full form has to restore them.
    menu->setCompact(compact);
    QCOMPARE(menu->headingText(), heading);
    QCOMPARE(menu->row(Action::SaveAs)->text(), compact ? QString() : QStringLiteral("Save as"));
}

void SideMenuTest::rowsInOrderAcrossThePanel_data()
{
    QTest::addColumn<int>("available");
    QTest::newRow("compact") << 400;
    QTest::newRow("full") << 800;
}

void SideMenuTest::rowsInOrderAcrossThePanel()
{
    QFETCH(int, available);
    auto menu = menuFor(available);
    // The layout has placed the rows by the time the window is exposed; before that their geometry
    // means nothing.
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));

    // Starts above the panel, so a first row whose top is 0 passes too.
    int previousBottom = -1;
    for (const auto &[action, label] : expectedRows) {
        const QPushButton *row = menu->row(action);
        QVERIFY2(row->isVisible(), qPrintable(label));
        // A row that took the focus on a click would take the keyboard from the widget that had
        // it.
        QCOMPARE(row->focusPolicy(), Qt::NoFocus);
        // QRect's bottom is top + height - 1, so rows that touch pass, while rows that share even
        // one line of pixels fail.
        QVERIFY2(row->geometry().top() > previousBottom, qPrintable(label));
        // Nearly the panel's whole width, the same for every row.
        QVERIFY(row->width() >= menu->width() - 40);
        QCOMPARE(row->width(), menu->row(Action::New)->width());
        previousBottom = row->geometry().bottom();
    }
    // The footer, when shown, sits at the bottom, below the last row.
    if (!menu->isCompact())
        QVERIFY(menu->footerLabel()->geometry().top() > menu->height() / 2);
}

void SideMenuTest::footerNamesTheFile_data()
{
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");

    // An absent name is not the same as a file: the footer then reads "Unsaved note".
    QTest::newRow("no file") << std::optional<QString>() << 1 << false;
    QTest::newRow("short name") << std::optional<QString>(QStringLiteral("budget.txt")) << 1 << false;
    QTest::newRow("two lines of words")
        << std::optional<QString>(QStringLiteral("monthly household budget for the summer.txt")) << 2 << false;
    // With no space to break at, the name has to be split inside the word, and what the second
    // line cannot hold is cut.
    QTest::newRow("long name without spaces")
        << std::optional<QString>(QString(120, QLatin1Char('w')) + QStringLiteral(".note")) << 2 << true;
    QTest::newRow("long name with spaces")
        << std::optional<QString>(QStringLiteral("a very long file name ").repeated(8) + QStringLiteral(".md")) << 2
        << true;
}

void SideMenuTest::footerNamesTheFile()
{
    QFETCH(std::optional<QString>, name);
    QFETCH(int, lines);
    QFETCH(bool, cut);

    auto menu = menuFor(800);
    menu->setFileName(name);
    const QString full = name.value_or(QStringLiteral("Unsaved note"));
    // The whole name stays available here even when the lines on the label are cut short.
    QCOMPARE(menu->footerText(), full);

    const QStringList shown = menu->footerLines();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(menu->footerLabel()->text(), shown.join(QLatin1Char('\n')));
    // Measured in the label's own font and against the room inside its margins, so the check holds
    // whatever the theme sets.
    const QFontMetrics metrics(menu->footerLabel()->font());
    const int room = menu->footerLabel()->contentsRect().width();
    for (const QString &line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line));
    // Compared with `cut` in both directions: a cut name must end in an ellipsis, and a name that
    // fits must not.
    QVERIFY2(shown.last().endsWith(QChar(0x2026)) == cut,
             qPrintable(shown.join(QStringLiteral(" | ")) + QStringLiteral(" in %1 px").arg(room)));
    // A line break takes the place of a space, so spaces are left out on both sides: "monthly
    // household ..." over two lines must still have all its other characters, in order. In a cut
    // name the last line ends in the ellipsis, so the first line alone is compared with the start
    // of the name.
    if (!cut)
        QCOMPARE(QString(shown.join(QString())).remove(QLatin1Char(' ')), QString(full).remove(QLatin1Char(' ')));
    else
        QVERIFY(full.startsWith(shown.first()));
}

void SideMenuTest::footerFollowsTheWidth()
{
    // A name that fits the full panel on one line but not a narrower one.
    const QString name = QStringLiteral("quarterly-numbers.txt");
    auto menu = menuFor(800);
    menu->setFileName(name);
    QCOMPARE(menu->footerLines(), QStringList{name});

    // Resized directly, without setCompact, so the panel keeps its full form and its footer while
    // the room shrinks. The lines must be worked out anew on a resize, not only when the name is
    // set.
    menu->resize(90, menu->height());
    QVERIFY(menu->footerLines().size() == 2);
    // The width that menuFor gave for 800, so the name must be back on its single line.
    menu->resize(260, menu->height());
    QCOMPARE(menu->footerLines(), QStringList{name});
}

void SideMenuTest::clickingARowEmitsItsAction_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<Action>("action");
    // One width on each side of the limit at 560: six actions in two forms make twelve rows, and
    // the form in the tag keeps their names apart.
    for (int available : {400, 800}) {
        for (const auto &[action, label] : expectedRows) {
            const QString tag = label + (available < 560 ? QStringLiteral(" compact") : QStringLiteral(" full"));
            QTest::newRow(qPrintable(tag)) << available << action;
        }
    }
}

void SideMenuTest::clickingARowEmitsItsAction()
{
    QFETCH(int, available);
    QFETCH(Action, action);

    auto menu = menuFor(available);
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    QSignalSpy spy(menu.get(), &SideMenu::actionTriggered);
    QPushButton *row = menu->row(action);
    // Through the window, so the click lands on whatever lies at that spot.
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, row->mapTo(menu.get(), row->rect().center()));
    // Exactly one signal: a row that reported both the press and the release would give two.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Action>(), action);
}

void SideMenuTest::dimLayerSwallowsPointerEvents_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("clicks");

    QTest::newRow("click") << Gesture::Click << 1;
    // A double click holds two presses and two releases, yet must be reported as one click, so
    // that what hangs on the signal is not done twice.
    QTest::newRow("double click") << Gesture::DoubleClick << 1;
    QTest::newRow("press only") << Gesture::PressOnly << 0;
    // A release whose press was not on the layer is no click, and yet it must not fall through to
    // the key below.
    QTest::newRow("release only") << Gesture::ReleaseOnly << 0;
    QTest::newRow("right click") << Gesture::RightClick << 0;
    QTest::newRow("press, small move, release") << Gesture::SmallMove << 1;
    QTest::newRow("wheel") << Gesture::Wheel << 0;
}

void SideMenuTest::dimLayerSwallowsPointerEvents()
{
    QFETCH(Gesture, gesture);
    QFETCH(int, clicks);

    // The body, with a stand-in for the keypad under the layer.
    EventRecorder body;
    body.resize(400, 300);
    auto *key = new EventRecorder;
    key->setParent(&body);
    key->setGeometry(100, 100, 80, 60);
    // Made after the key, so it lies above it among the body's children, and it covers the whole
    // body. The body owns both and deletes them.
    auto *dim = new DimLayer(&body);
    dim->setGeometry(body.rect());
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    QSignalSpy dimClicks(dim, &DimLayer::clicked);

    // Gestures go to the window, where Qt picks the widget under the point. Sent to the layer
    // itself, they would not show that it covers the key.
    QWindow *window = body.windowHandle();
    const QPoint onKey = key->geometry().center();
    switch (gesture) {
    case Gesture::Click:
        QTest::mouseClick(window, Qt::LeftButton, {}, onKey);
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(window, Qt::LeftButton, {}, onKey);
        break;
    case Gesture::PressOnly:
        QTest::mousePress(window, Qt::LeftButton, {}, onKey);
        break;
    case Gesture::ReleaseOnly:
        QTest::mouseRelease(window, Qt::LeftButton, {}, onKey);
        break;
    case Gesture::RightClick:
        QTest::mouseClick(window, Qt::RightButton, {}, onKey);
        break;
    case Gesture::SmallMove:
        QTest::mousePress(window, Qt::LeftButton, {}, onKey);
        // The pointer moves by (4, 3), five pixels in a straight line, between press and release;
        // a hand that is not quite still must still click.
        QTest::mouseMove(window, onKey + QPoint(4, 3));
        QTest::mouseRelease(window, Qt::LeftButton, {}, onKey + QPoint(4, 3));
        break;
    case Gesture::Wheel: {
        // An angle of 120 is one notch of a common wheel. The event carries the position both in
        // the window and on the screen, as a real one does.
        QWheelEvent wheel(onKey, body.mapToGlobal(onKey), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
        break;
    }
    }

    QCOMPARE(key->mouseEvents, 0);
    // The key is covered, but the body is the layer's parent: an event that the layer ignored
    // would be passed on and counted here.
    QCOMPARE(body.mouseEvents, 0);
    QCOMPARE(dimClicks.size(), clicks);
}

void SideMenuTest::helpDialogContent()
{
    HelpDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Help"));
    QCOMPARE(dialog.headingLabel()->text(), QStringLiteral("Help"));
    const QStringList lines = dialog.bodyLabel()->text().split(QLatin1Char('\n'));
    // The empty entry is the blank line between the shortcuts and the hint about the menu; being
    // compared as a list, a missing or an added line fails as well.
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("Ctrl/Cmd + Enter: Evaluate current line"),
                        QStringLiteral("Esc: Clear current line"),
                        QStringLiteral("Alt + Left/Right: Move cursor by word"),
                        QString(),
                        QStringLiteral("Use the side menu for New/Open/Save operations."),
                    }));
    QCOMPARE(HelpDialog::helpText(), dialog.bodyLabel()->text());

    // Looks through all levels of children, so a second button anywhere in the dialog, such as one
    // added by a standard button box, is found.
    const QList<QAbstractButton *> buttons = dialog.findChildren<QAbstractButton *>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("Close"));
    QCOMPARE(buttons.first(), dialog.closeButton());
}

void SideMenuTest::helpDialogCloses_data()
{
    QTest::addColumn<HelpClose>("how");
    QTest::newRow("Close button") << HelpClose::CloseButton;
    QTest::newRow("click outside") << HelpClose::ClickOutside;
    QTest::newRow("Escape") << HelpClose::Escape;
}

void SideMenuTest::helpDialogCloses()
{
    QFETCH(HelpClose, how);

    QWidget window;
    window.resize(640, 480);
    auto *key = new QPushButton(QStringLiteral("7"), &window);
    // Put in the window's corner, to leave it uncovered by the dialog; the click outside checks
    // this before it relies on it.
    key->setGeometry(0, 0, 120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy keyClicks(key, &QPushButton::clicked);

    // Declared after its parent, so it is destroyed first. In the other order the parent would
    // delete a dialog that lives on the stack.
    HelpDialog dialog(&window);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A click inside the dialog, off its button, keeps it open.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, dialog.bodyLabel()->geometry().center());
    QVERIFY(dialog.isVisible());

    switch (how) {
    case HelpClose::CloseButton:
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        break;
    case HelpClose::ClickOutside:
        // If the dialog covered the key, the click would not be outside, and the row would test
        // something else.
        QVERIFY(!dialog.geometry().contains(key->mapToGlobal(key->rect().center())));
        // Sent to the window below at the centre of the key, which would be clicked if the dialog
        // let the event through.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, key->geometry().center());
        break;
    case HelpClose::Escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    }

    // Waits, as closing may need a turn of the event loop.
    QTRY_VERIFY(!dialog.isVisible());
    // Each way of closing must end the dialog once; a handler that closed it a second time would
    // show here.
    QCOMPARE(finished.size(), 1);
    // The click that closed the dialog went no further.
    QCOMPARE(keyClicks.size(), 0);
}

namespace {

/// What tells two faces apart: the number of glyphs (from the 'maxp'
/// table) and the weight class (from the 'OS/2' table) of `face`.
std::pair<int, int> faceSignature(const QRawFont &face)
{
    const QByteArray maxp = face.fontTable("maxp");
    const QByteArray os2 = face.fontTable("OS/2");
    // Both numbers are two bytes at offset 4, so a table needs at least 6 bytes. A face without
    // one of the tables gives an empty array and ends here, before anything is read past its end.
    if (maxp.size() < 6 || os2.size() < 6)
        return {-1, -1};
    // Font files store their numbers with the high byte first, whatever the machine's own order.
    return {qFromBigEndian<quint16>(maxp.constData() + 4), qFromBigEndian<quint16>(os2.constData() + 4)};
}

/// The signature of the face stored in the program's resource `resource`.
std::pair<int, int> resourceSignature(const char *resource)
{
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    // The size of 20 is needed to make the font but has no effect on its tables.
    return faceSignature(QRawFont(file.readAll(), 20));
}

enum class MediumText { Key, MenuRow, HelpHeading, HelpClose };

} // namespace

Q_DECLARE_METATYPE(MediumText)

void SideMenuTest::mediumWeightDrawsTheMediumFace_data()
{
    QTest::addColumn<MediumText>("where");
    QTest::addColumn<QString>("text");

    QTest::newRow("digit key") << MediumText::Key << "7";
    QTest::newRow("double zero") << MediumText::Key << "00";
    QTest::newRow("percent") << MediumText::Key << "%";
    QTest::newRow("equals") << MediumText::Key << "=";
    QTest::newRow("function key") << MediumText::Key << "sqrt(";
    QTest::newRow("menu row") << MediumText::MenuRow << "Save as";
    QTest::newRow("help heading") << MediumText::HelpHeading << "Help";
    QTest::newRow("help close") << MediumText::HelpClose << "Close";
}

void SideMenuTest::mediumWeightDrawsTheMediumFace()
{
    QFETCH(MediumText, where);
    QFETCH(QString, text);

    QFont font;
    // Holds whichever widget a case makes, so that it outlives the switch.
    std::unique_ptr<QWidget> owner;
    switch (where) {
    case MediumText::Key: {
        auto key = std::make_unique<KeyButton>(text, keys::Role::Plain);
        font = key->font();
        owner = std::move(key);
        break;
    }
    case MediumText::MenuRow: {
        auto menu = menuFor(800);
        // Ties the row's `text` column to the label in the full panel; 800 is used because a
        // compact row would have no text to draw.
        QCOMPARE(menu->row(Action::SaveAs)->text(), text);
        font = menu->row(Action::SaveAs)->font();
        owner = std::move(menu);
        break;
    }
    case MediumText::HelpHeading:
    case MediumText::HelpClose: {
        auto dialog = std::make_unique<HelpDialog>();
        // The two parts have different types, so one is cast to QWidget to give the conditional a
        // common type.
        QWidget *part = where == MediumText::HelpHeading ? static_cast<QWidget *>(dialog->headingLabel())
                                                         : dialog->closeButton();
        font = part->font();
        owner = std::move(dialog);
        break;
    }
    }
    // A font sized in points reports -1 here, so this asks for a size set in pixels.
    QVERIFY(font.pixelSize() > 0);

    // The face the platform hands out for the font is the medium face
    // itself, not the regular one in its place.
    const auto medium = resourceSignature(":/fonts/Roboto-Medium.ttf");
    const auto regular = resourceSignature(":/fonts/DejaVuSans.ttf");
    // An unreadable resource gives -1 and two equal faces would match each other, and in both
    // cases the comparison below could not tell the medium face from the regular one.
    QVERIFY(medium.first > 0 && regular.first > 0 && medium != regular);
    QCOMPARE(medium.second, 500);
    QCOMPARE(faceSignature(QRawFont::fromFont(font)), medium);
    // QFontInfo tells of the font that was matched, where font.weight() would only repeat what was
    // asked for.
    QCOMPARE(QFontInfo(font).weight(), int(QFont::Medium));
}

void SideMenuTest::rowIconsAreOutlined_data()
{
    QTest::addColumn<Action>("action");
    for (const auto &[action, label] : expectedRows)
        QTest::newRow(qPrintable(label)) << action;
}

void SideMenuTest::rowIconsAreOutlined()
{
    QFETCH(Action, action);
    // The reading tells the font's filled page with a plus and filled disk.
    for (const char16_t filled : {char16_t(0xe89c), char16_t(0xe161)}) {
        // These two are controls: if the reading called every shape an outline, the check of the
        // menu's own icons below would prove nothing.
        const QString reading = outlineReading(icons::icon(filled, Qt::black));
        QVERIFY2(reading.startsWith(QStringLiteral("filled")), qPrintable(reading));
    }
    auto menu = menuFor(800);
    const QString reading = outlineReading(menu->row(action)->icon());
    QVERIFY2(reading.startsWith(QStringLiteral("outline")), qPrintable(reading));
}

// Makes a QApplication before the tests run, which the widgets need and which initTestCase reaches
// through qApp.
QTEST_MAIN(SideMenuTest)
#include "side_menu_test.moc"
