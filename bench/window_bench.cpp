// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real window offscreen beside a bare QPlainTextEdit that holds the
// same note, in a window of the same size with the same font, and prints what
// a user feels in each: the time from one keystroke to the results being up
// to date and painted, the longest stall of the event loop while the rest of
// the note is brought up to date, the number of event-loop turns longer than
// a frame (16 ms) in the 2 s after the last key and after the load, the time to load a note, and the peak
// memory. Each program and note length runs in a process of its own, so that
// the peak memory is that configuration's alone.
//
//   tallyleaf-window-bench [--quick] [--lines N] [--keystrokes K]
//   tallyleaf-window-bench --long-line KB [--long-line KB ...] [--keystrokes K]
//   tallyleaf-window-bench --startup
//
// Every run is offscreen unless `-platform NAME` says otherwise (the measuring
// children get it too); under Wine, which passes on no QT_ variable, that is
// the only way to name another platform.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_shell.h"
#include "app/tallyleaf_page.h"
#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "editor/note_results.h"
#include "sample_note.h"
#include "style/theme.h"
#include "window_bench_report.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

double millisSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long peakMemoryKiB()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters {};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return long(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

/// Counts the paint events of a widget and notes when the last one ended, so
/// that a measurement can stop when what changed is on screen, whatever the
/// event loop goes on to do in the same turn.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    int count() const { return m_count; }
    Clock::time_point lastPaintEnd() const { return m_lastPaintEnd; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painting)
            return false;
        // The widget paints here, inside the filter, so that the time after
        // its paint is known; the event is then taken as handled. It goes
        // through the other filters too: a scroll area's viewport paints
        // through its scroll area's filter.
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        m_lastPaintEnd = Clock::now();
        ++m_count;
        return true;
    }

private:
    int m_count = 0;
    bool m_painting = false;
    Clock::time_point m_lastPaintEnd;
};

/// One of the programs under measurement: a window with an editor in it.
class Subject {
public:
    virtual ~Subject() = default;
    virtual QWidget *window() = 0;
    virtual QPlainTextEdit *editor() = 0;
    /// Replaces the whole text, the way opening a file does.
    virtual void load(const QString &text) = 0;
    /// Counts the evaluations after changes; stays 0 where nothing evaluates.
    virtual int evaluationCount() const { return 0; }
    virtual bool evaluates() const { return false; }
    virtual bool resultsComplete() const { return true; }
    /// Lines evaluated in the background so far, the time that took, and the
    /// evaluation's own time over the sampled lines; nothing where nothing
    /// evaluates.
    virtual tallyleaf::NoteResults::SliceCost sliceCost() const { return {}; }
    virtual void resetSliceCost() {}
    /// The widget that shows the results, painted after a change; none where
    /// there are no results.
    virtual QWidget *resultsWidget() { return nullptr; }
};

class PageSubject : public Subject {
public:
    PageSubject()
    {
        m_page.resize(tallyleaf::theme::WindowSize);
        m_page.show();
        QCoreApplication::processEvents();
        m_page.toggleEditMode();
    }
    QWidget *window() override { return &m_page; }
    QPlainTextEdit *editor() override { return m_page.editor(); }
    void load(const QString &text) override { m_page.setTextAndCursor(text, 0); }
    int evaluationCount() const override { return m_page.evaluationCount(); }
    bool evaluates() const override { return true; }
    bool resultsComplete() const override { return m_page.resultsComplete(); }
    tallyleaf::NoteResults::SliceCost sliceCost() const override { return m_page.noteResults()->sliceCost(); }
    void resetSliceCost() override { m_page.noteResults()->resetSliceCost(); }
    QWidget *resultsWidget() override { return m_page.resultsColumn(); }

private:
    tallyleaf::TallyleafPage m_page;
};

class BareSubject : public Subject {
public:
    explicit BareSubject(bool wrap)
    {
        // The font of the page's editor, taken from an editor made for that.
        m_editor.setFont(tallyleaf::NoteEditor().font());
        if (!wrap)
            m_editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        m_editor.resize(tallyleaf::theme::WindowSize);
        m_editor.show();
        QCoreApplication::processEvents();
        m_editor.setFocus();
    }
    QWidget *window() override { return &m_editor; }
    QPlainTextEdit *editor() override { return &m_editor; }
    void load(const QString &text) override { m_editor.setPlainText(text); }

private:
    QPlainTextEdit m_editor;
};

/// A wait that gives up after this long, so that a program that never
/// paints again cannot hang the measurement.
constexpr double GiveUpMillis = 60'000;

/// The paints that show a change: the editor's, and the results column's
/// where there is one.
class Paints {
public:
    explicit Paints(Subject &subject)
        : m_editor(subject.editor()->viewport())
    {
        if (QWidget *results = subject.resultsWidget())
            m_results = std::make_unique<PaintCounter>(results);
    }
    struct Mark {
        int editor;
        int results;
    };
    Mark mark() const { return {m_editor.count(), m_results ? m_results->count() : 0}; }
    bool paintedSince(const Mark &m) const
    {
        return m_editor.count() > m.editor && (!m_results || m_results->count() > m.results);
    }
    /// When the later of the two last paints ended.
    Clock::time_point lastPaintEnd() const
    {
        return m_results ? std::max(m_editor.lastPaintEnd(), m_results->lastPaintEnd()) : m_editor.lastPaintEnd();
    }

private:
    PaintCounter m_editor;
    std::unique_ptr<PaintCounter> m_results;
};

/// Runs the event loop until what changed since `before` is painted, and
/// returns the time from `t0` to the end of that paint; work that the event
/// loop does after the paint, in the same turn, is not counted.
double untilPainted(const Paints &paints, const Paints::Mark &before, Clock::time_point t0)
{
    const Clock::time_point start = Clock::now();
    while (!paints.paintedSince(before) && millisSince(start) < GiveUpMillis)
        QCoreApplication::processEvents();
    return std::chrono::duration<double, std::milli>(paints.lastPaintEnd() - t0).count();
}

/// One key press and release in the editor, as the keyboard sends them, then
/// the event loop until the results are up to date and painted. The results
/// column evaluates the rows it paints that are not evaluated yet, so its
/// paint shows up-to-date results.
double keystroke(Subject &subject, const Paints &paints, Qt::Key key, const QString &text)
{
    const Paints::Mark before = paints.mark();
    const Clock::time_point t0 = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(subject.editor(), &press);
    QApplication::sendEvent(subject.editor(), &release);
    return untilPainted(paints, before, t0);
}

/// What the event loop's turns looked like while a program caught up.
///
/// On a machine shared with other work, a turn's wall time also holds the
/// time other processes ran; the processor time the turn took in this thread
/// is what the program itself spent, and is kept beside it.
struct Turns {
    /// The longest turn.
    double longest = 0;
    /// The turns that took longer than a frame at 60 Hz: each drops one.
    int slow = 0;
    /// The same two in processor time of this thread.
    double longestCpu = 0;
    int slowCpu = 0;

    void add(const Turns &other)
    {
        longest = std::max(longest, other.longest);
        longestCpu = std::max(longestCpu, other.longestCpu);
    }
};

double threadCpuMillis()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// A turn longer than this misses a frame at 60 Hz.
constexpr double FrameMillis = 16.0;

/// How long after the last key or the load the turns are watched: any work
/// the program starts after a change should have ended by then.
constexpr double WatchMillis = 2'000;

/// Runs the event loop, timing each turn, until no work is left in the
/// background and, when `until` is given, until that moment has passed.
Turns watchTurns(Subject &subject, std::optional<Clock::time_point> until = std::nullopt)
{
    Turns turns;
    for (;;) {
        const bool complete = subject.resultsComplete();
        if (complete && (!until || Clock::now() >= *until))
            break;
        const Clock::time_point t0 = Clock::now();
        const double cpu0 = threadCpuMillis();
        QCoreApplication::processEvents();
        const double took = millisSince(t0);
        const double tookCpu = threadCpuMillis() - cpu0;
        turns.longest = std::max(turns.longest, took);
        turns.longestCpu = std::max(turns.longestCpu, tookCpu);
        if (took > FrameMillis)
            ++turns.slow;
        if (tookCpu > FrameMillis)
            ++turns.slowCpu;
        // An idle loop need not spin: timers still fire within a millisecond.
        if (complete && took < 0.1)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return turns;
}

/// Runs the event loop until no work is left in the background, timing each
/// turn; returns the longest.
double longestStall(Subject &subject)
{
    return watchTurns(subject).longest;
}

void printTurns(const std::string &prefix, const Turns &turns)
{
    std::printf("figure %s.stall %.4f\nfigure %s.stallCpu %.4f\n", prefix.c_str(), turns.longest, prefix.c_str(),
                turns.longestCpu);
    std::printf("figure %s.slowTurns %d\nfigure %s.slowTurnsCpu %d\n", prefix.c_str(), turns.slow, prefix.c_str(),
                turns.slowCpu);
}

void printFigure(const std::string &name, double value)
{
    std::printf("figure %s %.4f\n", name.c_str(), value);
}

/// The longest background slice since the count began, the longest stretch
/// between two looks at the clock in any of them, and the average stretch:
/// a long slice with one long stretch in it was held up once.
void printSlices(const std::string &prefix, const tallyleaf::NoteResults::SliceCost &cost)
{
    if (cost.lines == 0)
        return;
    printFigure(prefix + ".longestSlice", double(cost.longestSliceNanos) / 1e6);
    printFigure(prefix + ".longestStretch", double(cost.longestStretchNanos) / 1e6);
    printFigure(prefix + ".averageStretch",
                double(cost.nanos) / double(cost.lines) * tallyleaf::NoteResults::LinesPerClockCheck / 1e6);
}

/// Loads `text`, prints the time until it is shown with its results, the
/// longest stall after it and the turns over a frame in the 2 s after it, and returns the paint watchers.
std::unique_ptr<Paints> loadAndReport(Subject &subject, const QString &text)
{
    auto paints = std::make_unique<Paints>(subject);
    const Paints::Mark before = paints->mark();
    const Clock::time_point t0 = Clock::now();
    subject.load(text);
    printFigure("load", untilPainted(*paints, before, t0));
    subject.resetSliceCost();
    printTurns("load", watchTurns(subject, Clock::now() + std::chrono::milliseconds(int(WatchMillis))));
    // What a line costs in the slices that evaluate the note after the load:
    // all told, reading it from the document included, and the engine's
    // evaluation alone.
    const tallyleaf::NoteResults::SliceCost cost = subject.sliceCost();
    if (cost.lines > 0) {
        printFigure("load.sliceNsPerLine", double(cost.nanos) / double(cost.lines));
        if (cost.sampledLines > 0)
            printFigure("load.engineNsPerLine", double(cost.sampledEvaluationNanos) / double(cost.sampledLines));
    }
    printSlices("load", cost);
    return paints;
}

/// Where a series of keystrokes goes, and which part of the note is in view.
struct EditPosition {
    const char *name;
    int block;
    enum class View { Cursor, Top, End } view;
};

qreal widthOf(const QFontMetricsF &metrics, const QTextBlock &block)
{
    return metrics.horizontalAdvance(block.text());
}

/// Puts the cursor at the end of the position's line, shows the part of the
/// note the position asks for, and lets the program settle.
void moveTo(Subject &subject, const Paints &paints, const EditPosition &position)
{
    QPlainTextEdit *editor = subject.editor();
    QTextCursor cursor(editor->document()->findBlockByNumber(position.block));
    cursor.movePosition(QTextCursor::EndOfBlock);
    const Paints::Mark before = paints.mark();
    editor->setTextCursor(cursor);
    QScrollBar *bar = editor->verticalScrollBar();
    if (position.view == EditPosition::View::Top)
        bar->setValue(bar->minimum());
    else if (position.view == EditPosition::View::End)
        bar->setValue(bar->maximum());
    subject.window()->update();
    untilPainted(paints, before, Clock::now());
    longestStall(subject);
}

/// Types "7" then Backspace at the position, `pairs` times, and prints the
/// median and 95th percentile of all keystrokes, the longest stall after any
/// of them, and the event-loop turns over a frame in the 2 s after the last.
void measurePosition(Subject &subject, const Paints &paints, const EditPosition &position, int pairs)
{
    moveTo(subject, paints, position);
    subject.resetSliceCost();
    std::vector<double> times;
    Turns stall;
    const QAbstractTextDocumentLayout *layout = subject.editor()->document()->documentLayout();
    for (int i = 0; i < pairs; ++i) {
        times.push_back(keystroke(subject, paints, Qt::Key_7, QStringLiteral("7")));
        // The editor's record of its widest line, with the "7" typed: when it
        // is the edited line's own width, Backspace makes the editor measure
        // every line again.
        if (i == 0)
            printFigure(std::string(position.name) + ".layoutWidest", layout->documentSize().width());
        stall.add(watchTurns(subject));
        const Clock::time_point lastKey = Clock::now();
        times.push_back(keystroke(subject, paints, Qt::Key_Backspace, QString()));
        if (i + 1 < pairs) {
            stall.add(watchTurns(subject));
            continue;
        }
        // The slow turns are counted after the last key only.
        const Turns afterLast = watchTurns(subject, lastKey + std::chrono::milliseconds(int(WatchMillis)));
        stall.add(afterLast);
        stall.slow = afterLast.slow;
        stall.slowCpu = afterLast.slowCpu;
    }
    const tallyleaf::bench::Percentiles p = tallyleaf::bench::percentiles(times);
    const std::string prefix = position.name;
    printFigure(prefix + ".median", p.median);
    printFigure(prefix + ".p95", p.p95);
    printTurns(prefix, stall);
    printSlices(prefix, subject.sliceCost());
}

std::unique_ptr<Subject> makeSubject(const std::string &program)
{
    if (program == "tallyleaf")
        return std::make_unique<PageSubject>();
    return std::make_unique<BareSubject>(program != "bare-nowrap");
}

/// The measurements of one program on the sample note of `lines` lines, or
/// on the note in which every line assigns a name of its own.
int runNoteChild(const std::string &program, int lines, int pairs, bool names)
{
    const std::unique_ptr<Subject> subject = makeSubject(program);
    const QString text = QString::fromStdU16String(names ? tallyleaf::bench::makeNamesNote(size_t(lines))
                                                         : tallyleaf::bench::makeNote(size_t(lines)));
    const std::unique_ptr<Paints> paints = loadAndReport(*subject, text);

    // The edited lines must not be the note's widest: when the widest line
    // gets narrower the editor measures every line of the note again, a
    // cost that only the position named "widest" is meant to show.
    const QTextDocument *document = subject->editor()->document();
    const QFontMetricsF metrics(subject->editor()->font());
    int widestBlock = 0;
    qreal widest = -1;
    for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next()) {
        const qreal w = widthOf(metrics, b);
        if (w > widest) {
            widest = w;
            widestBlock = b.blockNumber();
        }
    }
    // The widest line nearest below the middle, to be edited while in view.
    int widestNearMiddle = widestBlock;
    for (QTextBlock b = document->findBlockByNumber(lines / 2); b.isValid(); b = b.next()) {
        if (widthOf(metrics, b) == widest) {
            widestNearMiddle = b.blockNumber();
            break;
        }
    }
    const EditPosition positions[] = {
        {"middle", lines / 2, EditPosition::View::Cursor},
        {"top", 0, EditPosition::View::Top},
        {"end", lines - 1, EditPosition::View::End},
        {"widest", widestNearMiddle, EditPosition::View::Cursor},
    };
    const qreal seven = metrics.horizontalAdvance(QStringLiteral("7"));
    for (const EditPosition &position : positions) {
        const qreal w = widthOf(metrics, document->findBlockByNumber(position.block)) + seven;
        printFigure(std::string(position.name) + ".width", w);
    }
    printFigure("widest.note", widest);
    for (const EditPosition &position : positions)
        measurePosition(*subject, *paints, position, pairs);
    printFigure("memory", double(peakMemoryKiB()) / 1024.0);
    return 0;
}

/// The measurements of one program on a note of one line of `kilobytes`
/// KiB: "1+1+1…", which offers no place to break the line but anywhere.
int runLongLineChild(const std::string &program, int kilobytes, int pairs)
{
    const std::unique_ptr<Subject> subject = makeSubject(program);
    QString text;
    const qsizetype length = qsizetype(kilobytes) * 1024;
    text.reserve(length);
    while (text.size() + 2 <= length)
        text += QStringLiteral("1+");
    text += u'1';
    const std::unique_ptr<Paints> paints = loadAndReport(*subject, text);
    measurePosition(*subject, *paints, {"line", 0, EditPosition::View::End}, pairs);
    printFigure("memory", double(peakMemoryKiB()) / 1024.0);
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

/// Runs this program again as a child that measures one configuration, and
/// reads back the figures it prints.
tallyleaf::bench::Figures runChild(const QStringList &arguments, int timeoutSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    tallyleaf::bench::Figures figures;
    if (!child.waitForFinished(timeoutSeconds * 1000)) {
        child.kill();
        child.waitForFinished();
        figures["timed-out"] = timeoutSeconds;
        return figures;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "figure")
            figures[words[1].toStdString()] = words[2].toDouble();
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        figures["failed"] = 1;
    return figures;
}

struct Options {
    std::vector<int> lengths {1'000, 100'000, 1'000'000};
    std::vector<int> longLines;
    int pairs = 20;
    bool pairsGiven = false;
    bool startup = false;
    bool names = false;
    int timeoutSeconds = 900;
    std::string child;
    /// Qt's platform, given to each measuring child; empty for offscreen.
    QString platform;
    int childLines = 0;
    int childKilobytes = 0;
};

void usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s [--quick] [--lines N] [--names] [--keystrokes K] [--long-line KB]... [--timeout S] [--startup]\n"
                 "          [-platform NAME]\n"
                 "  --lines N       one note length instead of 1,000, 100,000 and 1,000,000 lines\n"
                 "  --quick         1,000 and 100,000 lines only\n"
                 "  --names         a note in which every line assigns a name of its own\n"
                 "  --keystrokes K  pairs of \"7\" and Backspace per edit position (20; 3 for long lines)\n"
                 "  --long-line KB  load and keystrokes on a note of one line of KB KiB\n"
                 "  --timeout S     give up on one program and length after S seconds (900)\n"
                 "  --startup       time from start to the first shown window\n"
                 "  -platform NAME  Qt's platform for the windows (offscreen)\n",
                 program);
}

bool parse(int argc, char *argv[], Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const auto is = [&](const char *name) { return !std::strcmp(argv[i], name); };
        const bool hasValue = i + 1 < argc;
        if (is("--lines") && hasValue)
            options.lengths = {std::max(1, std::atoi(argv[++i]))};
        else if (is("--quick"))
            options.lengths = {1'000, 100'000};
        else if (is("--keystrokes") && hasValue) {
            options.pairs = std::max(1, std::atoi(argv[++i]));
            options.pairsGiven = true;
        } else if (is("--long-line") && hasValue)
            options.longLines.push_back(std::max(1, std::atoi(argv[++i])));
        else if (is("--timeout") && hasValue)
            options.timeoutSeconds = std::max(1, std::atoi(argv[++i]));
        else if (is("--startup"))
            options.startup = true;
        else if (is("--names"))
            options.names = true;
        else if (is("-platform") && hasValue)
            options.platform = QString::fromLocal8Bit(argv[++i]);
        else if (is("--child") && hasValue)
            options.child = argv[++i];
        else if (is("--child-lines") && hasValue)
            options.childLines = std::atoi(argv[++i]);
        else if (is("--child-kilobytes") && hasValue)
            options.childKilobytes = std::atoi(argv[++i]);
        else
            return false;
    }
    return true;
}

int runParent(const Options &options)
{
    using tallyleaf::bench::Figures;
    QStringList pairs {QStringLiteral("--keystrokes"), QString::number(options.pairs)};
    if (!options.platform.isEmpty())
        pairs << QStringLiteral("-platform") << options.platform;
    if (options.names)
        pairs << QStringLiteral("--names");
    if (!options.longLines.empty()) {
        QStringList longPairs {QStringLiteral("--keystrokes"), QString::number(options.pairsGiven ? options.pairs : 3)};
        if (!options.platform.isEmpty())
            longPairs << QStringLiteral("-platform") << options.platform;
        std::vector<tallyleaf::bench::LongLineRow> rows;
        for (int kilobytes : options.longLines) {
            tallyleaf::bench::LongLineRow row {kilobytes, {}, {}, {}};
            for (auto [program, figures] : {std::pair {"tallyleaf", &row.page}, std::pair {"bare", &row.bare},
                                            std::pair {"bare-nowrap", &row.bareNoWrap}}) {
                std::fprintf(stderr, "measuring %s, one line of %d KiB\n", program, kilobytes);
                *figures = runChild(QStringList {QStringLiteral("--child"), QString::fromLatin1(program),
                                                 QStringLiteral("--child-kilobytes"), QString::number(kilobytes)}
                                        + longPairs,
                                    options.timeoutSeconds);
            }
            rows.push_back(row);
        }
        std::fputs(tallyleaf::bench::longLineTable(rows).c_str(), stdout);
        return 0;
    }
    std::vector<tallyleaf::bench::NoteRow> rows;
    for (int lines : options.lengths) {
        tallyleaf::bench::NoteRow row {lines, {}, {}};
        for (auto [program, figures] : {std::pair {"tallyleaf", &row.page}, std::pair {"bare", &row.bare}}) {
            std::fprintf(stderr, "measuring %s at %d lines\n", program, lines);
            *figures = runChild(QStringList {QStringLiteral("--child"), QString::fromLatin1(program),
                                             QStringLiteral("--child-lines"), QString::number(lines)}
                                    + pairs,
                                options.timeoutSeconds);
        }
        rows.push_back(row);
    }
    std::printf("Key presses: %d pairs of \"7\" and Backspace at the end of the line, per position.\n\n",
                options.pairs);
    std::fputs(tallyleaf::bench::noteTables(rows).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage(argv[0]);
        return 2;
    }
    if (options.child.empty() && !options.startup) {
        QCoreApplication app(argc, argv);
        return runParent(options);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tallyleaf::applyAppTheme(app);
    if (options.startup)
        return runStartup();
    if (options.childKilobytes > 0)
        return runLongLineChild(options.child, options.childKilobytes, options.pairs);
    return runNoteChild(options.child, std::max(1, options.childLines), options.pairs, options.names);
}
