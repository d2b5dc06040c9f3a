// SPDX-License-Identifier: GPL-3.0-or-later
// The README's picture of the window, docs/screenshot.png: the example note
// open, its results and the keypad. The test renders the window again and
// fails when it no longer matches the picture, so the picture cannot go
// stale; `bash scripts/screenshot.sh` runs this program with --write to make
// the picture anew.
//
// The rendering is the same on every run: the offscreen platform at one
// device pixel per pixel, the fonts the program carries inside it, a fixed
// window size, and a caret that does not blink.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStyleHints>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "style/theme.h"

using namespace tallyleaf;

namespace {

const QString CommittedPicture = QStringLiteral(TALLYLEAF_SOURCE_DIR "/docs/screenshot.png");
const QString ExampleNote = QStringLiteral(TALLYLEAF_SOURCE_DIR "/examples/budget.note");

/// A window a little larger than the one the program opens, so that the
/// example note shows whole, each line on one row.
constexpr QSize PictureSize(680, 1040);

/// Two renderings agree when no colour channel of any pixel differs by more
/// than this: room for rounding in the antialiasing, none for a changed look.
constexpr int ChannelTolerance = 2;

/// The program's theme, and a caret that stays on.
void prepareApplication()
{
    applyAppTheme(*qApp);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

/// The window as the picture shows it, at one device pixel per pixel; a null
/// image when the window did not come up or the note did not open.
QImage renderWindow()
{
    TallyleafPage page;
    page.resize(PictureSize);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page) || !page.openFile(ExampleNote))
        return {};
    page.activateWindow();
    // The results of the whole note, then every pending paint and timer.
    page.results();
    QTest::qWait(100);
    QImage image(page.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(theme::screenBackground);
    page.render(&image);
    return image;
}

/// How many pixels of `a` and `b` differ by more than the tolerance; -1 when
/// their sizes differ.
qsizetype differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const bool near = std::abs(qRed(l[x]) - qRed(r[x])) <= ChannelTolerance
                && std::abs(qGreen(l[x]) - qGreen(r[x])) <= ChannelTolerance
                && std::abs(qBlue(l[x]) - qBlue(r[x])) <= ChannelTolerance;
            count += !near;
        }
    }
    return count;
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // Two renderings in a row are the same picture, or the comparison below
    // could not tell a changed window from chance.
    void renderingIsRepeatable()
    {
        const QImage first = renderWindow();
        const QImage second = renderWindow();
        QVERIFY(!first.isNull());
        QCOMPARE(first.size(), PictureSize);
        QCOMPARE(differingPixels(first, second), qsizetype(0));
    }

    void matchesTheCommittedPicture()
    {
        const QImage committed(CommittedPicture);
        QVERIFY2(!committed.isNull(), qPrintable(CommittedPicture + QStringLiteral(" cannot be read")));
        const QImage now = renderWindow();
        QVERIFY(!now.isNull());
        const qsizetype differing = differingPixels(now, committed);
        if (differing != 0) {
            const QString rendered = QDir::temp().filePath(QStringLiteral("tallyleaf-screenshot.png"));
            now.save(rendered);
            const QString sizes = QStringLiteral("%1x%2 against %3x%4")
                                      .arg(now.width())
                                      .arg(now.height())
                                      .arg(committed.width())
                                      .arg(committed.height());
            QFAIL(qPrintable(QStringLiteral("The window no longer looks as docs/screenshot.png shows it (%1; the "
                                            "window as it is now: %2). Make the picture anew with: bash "
                                            "scripts/screenshot.sh")
                                 .arg(differing < 0 ? sizes : QStringLiteral("%1 pixels differ").arg(differing),
                                      rendered)));
        }
    }
};

int main(int argc, char *argv[])
{
    // One device pixel per pixel, whatever the environment asks for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_FONT_DPI");
    qunsetenv("QT_STYLE_OVERRIDE");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    // --write FILE renders the picture into FILE instead of testing.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--write")) {
        prepareApplication();
        const QImage image = renderWindow();
        if (image.isNull() || !image.save(arguments[2], "PNG")) {
            std::fprintf(stderr, "screenshot_test: cannot write %s\n", qPrintable(arguments[2]));
            return 1;
        }
        return 0;
    }
    ScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screenshot_test.moc"
