// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextBlock>

#include <functional>
#include <string>
#include <string_view>

#include "editor/document_text.h"
#include "engine/calc_engine.h"

class QTextDocument;
class QTimer;

namespace tallyleaf {

/// The note's text of one document block: the block's characters with the
/// stand-ins mapped back to what they stand for.
QString noteLineText(const QTextBlock &block);
/// The same, with the document's stand-ins looked up beforehand.
QString noteLineText(const documenttext::StandIns &standIns, const QTextBlock &block);

/// The results of the note held by a QTextDocument, kept up to date across
/// edits without reading the whole note.
///
/// The outcomes of the lines evaluated so far live in a NoteEvaluator, which
/// can go back to any line. Each change of the document makes it forget the
/// lines from the first changed one on. Once per event-loop turn after a
/// change, the lines through the last one in view are evaluated at once (a
/// pass); the rest of the note follows in short slices while the program is
/// idle. Whoever asks for a line's result gets it evaluated on the spot if
/// it was not yet, so every reader sees what an evaluation of the whole note
/// would show.
class NoteResults : public QObject {
    Q_OBJECT
public:
    /// Longest run of one background slice, in milliseconds.
    static constexpr int SliceMillis = 2;

    NoteResults(QTextDocument *document, QObject *parent = nullptr);

    /// Tells how to find the number of the last block in view; a pass
    /// evaluates through it. Without one, a pass evaluates line 1 only.
    void setLastVisibleLine(std::function<int()> lastVisibleLine);

    /// The outcome of block `line`, evaluating the lines up to it first.
    LineOutcome outcome(int line);
    /// The display text of block `line`: "", "Error" or a number.
    QString text(int line);
    /// Every line's display text, after evaluating the whole note.
    QStringList texts();

    /// Evaluates the lines up to block `line` that are not yet evaluated.
    void evaluateThrough(int line);
    /// Evaluates the whole note now.
    void complete();

    /// Runs the pending pass now, if a change left one.
    void evaluateNow();
    /// True when every line is evaluated: no work is left for idle time.
    bool resultsComplete() const;
    /// How many passes have run: one per event-loop turn with changes.
    int evaluationCount() const { return m_evaluationCount; }

    /// How many lines a slice evaluates between two looks at the clock: a few
    /// tens of microseconds of work, so a slice overruns its time by little.
    static constexpr int LinesPerClockCheck = 64;

    /// What the background slices have cost so far: the lines they evaluated
    /// and the time they took, reading the lines included; and, for one line
    /// in SampleEvery, the time of the evaluation alone. Also the longest
    /// slice, and the longest time between two looks at the clock in any
    /// slice: a slice that runs long because of one stretch of
    /// LinesPerClockCheck lines was held up once, not slowed down throughout.
    struct SliceCost {
        qint64 lines = 0;
        qint64 nanos = 0;
        qint64 sampledLines = 0;
        qint64 sampledEvaluationNanos = 0;
        qint64 longestSliceNanos = 0;
        qint64 longestStretchNanos = 0;
    };
    static constexpr int SampleEvery = 16;
    SliceCost sliceCost() const { return m_sliceCost; }
    /// Starts the count of sliceCost() again.
    void resetSliceCost() { m_sliceCost = {}; }

signals:
    /// Emitted after each pass, when the lines in view are up to date.
    void evaluated();

protected:
    bool event(QEvent *event) override;

private:
    void documentChanged(int position);
    void runSlice();
    /// Evaluates lines from the first unevaluated one while `more` says so.
    template <typename More>
    void evaluateWhile(More more);
    /// The note's text of the next line to evaluate, read from the block
    /// after the last one read; false when there is none.
    bool readNextLine(std::size_t line, QString &text);

    QTextDocument *m_document;
    NoteEvaluator m_evaluator;
    std::function<int()> m_lastVisibleLine;
    QTimer *m_passTimer;
    QTimer *m_sliceTimer;
    int m_evaluationCount = 0;
    SliceCost m_sliceCost;
    bool m_inSlice = false;
    bool m_startPosted = false;

    // The block of the next line to evaluate, `m_readLine`, so that each line
    // costs no lookup of its block by number. Any change of the document
    // throws it away.
    QTextBlock m_readBlock;
    std::size_t m_readLine = 0;
    bool m_readValid = false;
};

} // namespace tallyleaf
