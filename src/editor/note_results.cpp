// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/note_results.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include "editor/document_text.h"

namespace tallyleaf {

namespace {

// Posted after a pass at low priority, behind the request to repaint the
// window that the change queued: the slices start once the change is shown.
const QEvent::Type StartSlicesEvent = QEvent::Type(QEvent::registerEventType());

std::u16string_view view(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

} // namespace

QString noteLineText(const QTextBlock &block)
{
    return noteLineText(documenttext::standIns(*block.document()), block);
}

QString noteLineText(const documenttext::StandIns &standIns, const QTextBlock &block)
{
    QString text = block.text();
    standIns.toNote(text);
    return text;
}

NoteResults::NoteResults(QTextDocument *document, QObject *parent)
    : QObject(parent), m_document(document), m_passTimer(new QTimer(this)), m_sliceTimer(new QTimer(this))
{
    // Several changes in one event-loop turn lead to one pass.
    m_passTimer->setSingleShot(true);
    m_passTimer->setInterval(0);
    connect(m_passTimer, &QTimer::timeout, this, &NoteResults::evaluateNow);
    // The slices run whenever the event loop has nothing else to do.
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &NoteResults::runSlice);
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int, int) { documentChanged(position); });
}

void NoteResults::setLastVisibleLine(std::function<int()> lastVisibleLine)
{
    m_lastVisibleLine = std::move(lastVisibleLine);
}

void NoteResults::documentChanged(int position)
{
    // The change starts in the block that holds `position`. At the very start
    // of a block the line feed before it may have come or gone with the
    // change, so the block before counts as changed too.
    const QTextBlock block = m_document->findBlock(std::max(0, position - 1));
    m_evaluator.rewind(block.isValid() ? size_t(block.blockNumber()) : 0);
    m_readValid = false;
    m_sliceTimer->stop();
    if (!m_passTimer->isActive())
        m_passTimer->start();
}

template <typename More>
void NoteResults::evaluateWhile(More more)
{
    std::size_t next = m_evaluator.lineCount();
    const std::size_t lines = size_t(m_document->blockCount());
    if (next >= lines)
        return;
    const documenttext::StandIns &standIns = documenttext::standIns(*m_document);
    QString text;
    for (; next < lines && more(next) && readNextLine(next, text); ++next) {
        standIns.toNote(text);
        if (m_inSlice && next % SampleEvery == 0) {
            QElapsedTimer clock;
            clock.start();
            m_evaluator.evaluateNext(view(text));
            m_sliceCost.sampledEvaluationNanos += clock.nsecsElapsed();
            ++m_sliceCost.sampledLines;
            continue;
        }
        m_evaluator.evaluateNext(view(text));
    }
}

bool NoteResults::readNextLine(std::size_t line, QString &text)
{
    if (!m_readValid || m_readLine != line) {
        // One lookup of the block, then the lines follow one another.
        m_readBlock = m_document->findBlockByNumber(int(line));
        m_readLine = line;
        m_readValid = true;
    }
    if (!m_readBlock.isValid())
        return false;
    text = m_readBlock.text();
    m_readBlock = m_readBlock.next();
    ++m_readLine;
    return true;
}

void NoteResults::evaluateThrough(int line)
{
    // Painting asks for each row in view; most are evaluated already.
    if (line < 0 || size_t(line) < m_evaluator.lineCount())
        return;
    evaluateWhile([line](std::size_t next) { return next <= size_t(line); });
}

void NoteResults::complete()
{
    evaluateWhile([](std::size_t) { return true; });
    m_sliceTimer->stop();
}

LineOutcome NoteResults::outcome(int line)
{
    if (line < 0 || line >= m_document->blockCount())
        return LineOutcome {};
    evaluateThrough(line);
    return m_evaluator.outcome(size_t(line));
}

QString NoteResults::text(int line)
{
    const LineOutcome lineOutcome = outcome(line);
    if (lineOutcome.kind == LineOutcome::Kind::None)
        return QString();
    const LineResult result = lineOutcome.result();
    const std::u16string_view shown = result.text();
    return QString(reinterpret_cast<const QChar *>(shown.data()), qsizetype(shown.size()));
}

QStringList NoteResults::texts()
{
    complete();
    QStringList out;
    out.reserve(qsizetype(m_evaluator.lineCount()));
    for (std::size_t i = 0; i < m_evaluator.lineCount(); ++i) {
        const LineResult result = m_evaluator.outcome(i).result();
        const std::u16string_view shown = result.text();
        out.append(QString(reinterpret_cast<const QChar *>(shown.data()), qsizetype(shown.size())));
    }
    return out;
}

void NoteResults::evaluateNow()
{
    m_passTimer->stop();
    evaluateThrough(m_lastVisibleLine ? m_lastVisibleLine() : 0);
    ++m_evaluationCount;
    // The frame that shows the change comes first: the slices begin after
    // it, and then follow one another whenever the event loop is free. No
    // timer waits for that: Windows makes every timer of a few milliseconds a
    // system timer of its own, a cost on each key.
    if (!resultsComplete() && !m_startPosted) {
        m_startPosted = true;
        QCoreApplication::postEvent(this, new QEvent(StartSlicesEvent), Qt::LowEventPriority);
    }
    emit evaluated();
}

bool NoteResults::event(QEvent *event)
{
    if (event->type() != StartSlicesEvent)
        return QObject::event(event);
    m_startPosted = false;
    // A change since the pass leaves a pass to come, which posts again.
    if (!m_passTimer->isActive() && !resultsComplete())
        m_sliceTimer->start();
    return true;
}

void NoteResults::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    constexpr qint64 SliceNanos = qint64(SliceMillis) * 1'000'000;
    int sinceCheck = 0;
    qint64 lastCheck = 0;
    const std::size_t linesBefore = m_evaluator.lineCount();
    m_inSlice = true;
    evaluateWhile([&](std::size_t) {
        if (++sinceCheck < LinesPerClockCheck)
            return true;
        sinceCheck = 0;
        const qint64 now = clock.nsecsElapsed();
        m_sliceCost.longestStretchNanos = std::max(m_sliceCost.longestStretchNanos, now - lastCheck);
        lastCheck = now;
        return now < SliceNanos;
    });
    m_inSlice = false;
    const qint64 took = clock.nsecsElapsed();
    m_sliceCost.longestStretchNanos = std::max(m_sliceCost.longestStretchNanos, took - lastCheck);
    m_sliceCost.longestSliceNanos = std::max(m_sliceCost.longestSliceNanos, took);
    m_sliceCost.lines += qint64(m_evaluator.lineCount() - std::min(linesBefore, m_evaluator.lineCount()));
    m_sliceCost.nanos += took;
    if (m_evaluator.lineCount() >= size_t(m_document->blockCount()))
        m_sliceTimer->stop();
}

bool NoteResults::resultsComplete() const
{
    return m_evaluator.lineCount() >= size_t(m_document->blockCount());
}

} // namespace tallyleaf
