// Drives the real window offscreen and prints what a user feels: the time
// from one keystroke in the editor to the results being up to date and
// painted, at several note lengths; the time from start to the first shown
// window; and the peak memory with the note loaded.
//
//   tallyleaf-window-bench [--lines N] [--keystrokes K] [--startup]

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextBlock>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "editor/note_editor.h"
#include "sample_note.h"
#include "style/theme.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

double millisSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long peakMemoryKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One key press and release in the editor, as the keyboard sends them, then
// the event loop until the note was evaluated and the window painted.
double keystroke(tallyleaf::TallyleafPage &page, Qt::Key key, const QString &text)
{
    const int before = page.evaluationCount();
    const Clock::time_point t0 = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(page.editor(), &press);
    QApplication::sendEvent(page.editor(), &release);
    while (page.evaluationCount() == before)
        QCoreApplication::processEvents();
    // The frame: whatever the change asked to repaint.
    QCoreApplication::processEvents();
    return millisSince(t0);
}

// One press of a keypad key, the same way: the command, then the event loop
// until the note was evaluated and the window painted.
double keypadPress(tallyleaf::TallyleafPage &page, const QString &label)
{
    const int before = page.evaluationCount();
    const Clock::time_point t0 = Clock::now();
    page.onKeyPress(label);
    while (page.evaluationCount() == before)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return millisSince(t0);
}

struct Stats {
    double median;
    double p95;
    double max;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.95), v.back()};
}

int runKeystrokes(int lines, int keystrokes)
{
    tallyleaf::TallyleafPage page;
    page.resize(tallyleaf::theme::WindowSize);
    page.show();
    QCoreApplication::processEvents();
    page.toggleEditMode();

    const std::u16string note = tallyleaf::bench::makeNote(size_t(lines));
    const QString text = QString::fromStdU16String(note);
    QElapsedTimer load;
    load.start();
    // The cursor goes to the end of a line in the middle of the note.
    page.setTextAndCursor(text, 0);
    const QTextBlock middle = page.editor()->document()->findBlockByNumber(lines / 2);
    QTextCursor cursor(middle);
    cursor.movePosition(QTextCursor::EndOfBlock);
    page.editor()->setTextCursor(cursor);
    page.evaluateNow();
    page.repaint();
    const double loadMs = double(load.nsecsElapsed()) / 1e6;

    std::vector<double> typing;
    std::vector<double> keypad;
    std::vector<double> evaluation;
    for (int i = 0; i < keystrokes; ++i) {
        typing.push_back(keystroke(page, Qt::Key_7, QStringLiteral("7")));
        typing.push_back(keystroke(page, Qt::Key_Backspace, QString()));
        keypad.push_back(keypadPress(page, QStringLiteral("7")));
        keypad.push_back(keypadPress(page, QStringLiteral("\u232B")));
        QElapsedTimer eval;
        eval.start();
        page.evaluateNow();
        evaluation.push_back(double(eval.nsecsElapsed()) / 1e6);
    }
    const Stats s = stats(typing);
    const Stats k = stats(keypad);
    const Stats e = stats(evaluation);
    std::printf("lines %7d  keystroke-to-results median %7.2f ms  p95 %7.2f ms  max %7.2f ms  "
                "keypad press median %7.2f ms  p95 %7.2f ms  "
                "(evaluation alone median %6.2f ms)  load %8.1f ms  peak memory %6.1f MiB\n",
                lines, s.median, s.p95, s.max, k.median, k.p95, e.median, loadMs,
                double(peakMemoryKiB()) / 1024.0);
    return 0;
}

int runStartup()
{
    tallyleaf::TallyleafPage page;
    page.setWindowTitle(page.title());
    page.resize(tallyleaf::theme::WindowSize);
    page.show();
    page.repaint();
    QCoreApplication::processEvents();
    std::printf("start-up to first shown window %.1f ms  peak memory %.1f MiB\n", millisSince(processStart),
                double(peakMemoryKiB()) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    int lines = 0;
    int keystrokes = 30;
    bool startup = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--lines") && i + 1 < argc)
            lines = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keystrokes") && i + 1 < argc)
            keystrokes = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--startup"))
            startup = true;
        else {
            std::fprintf(stderr, "usage: %s [--lines N] [--keystrokes K] [--startup]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tallyleaf::applyAppTheme(app);
    if (startup)
        return runStartup();
    if (lines > 0)
        return runKeystrokes(lines, keystrokes);
    for (int n : {1'000, 10'000, 100'000})
        runKeystrokes(n, keystrokes);
    return 0;
}
