// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBasicTimer>
#include <QPlainTextEdit>

namespace tallyleaf {

/// The note editor: a plain text editor in the note's text style that
/// recognises the program's key chords and, while edit mode is off, refuses
/// typing but keeps its caret and lets the pointer place it and select.
/// Whatever leaves it (copy, cut, drag) carries the note's own characters, and
/// whatever comes in (typing, input methods, paste, drop) goes into the note
/// exactly as it is, carriage returns included. On Windows the clipboard's
/// line breaks follow that platform's rule (see windows_clipboard.h).
class NoteEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    /// What a key chord asks for.
    enum class Chord { Evaluate, Clear, WordLeft, WordRight, CopyResult };

    explicit NoteEditor(QWidget *parent = nullptr);

    /// Editable (true) or read-only with a visible caret (false).
    void setTypingAllowed(bool allowed);
    bool typingAllowed() const { return m_typingAllowed; }

    /// The chord that a key event stands for, if any: the key and exactly
    /// the modifiers of its row (Num Lock and the keypad flag aside).
    static std::optional<Chord> chordFor(const QKeyEvent &event);

    /// The note's line break: CR LF when its first line ends with CR LF, LF
    /// otherwise (and for a note of one line).
    QString lineBreak() const;

    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;

signals:
    void chordPressed(tallyleaf::NoteEditor::Chord chord);
    /// The first press of a click series inside the text.
    void tapped();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    /// Shows the read-only caret at once and starts its blinking again.
    void restartCaret();

    bool m_typingAllowed = true;
    /// While typing is refused the editor draws its caret itself: the text
    /// control hides and stops blinking its own caret as soon as it is no
    /// longer editable.
    QBasicTimer m_caretTimer;
    bool m_caretOn = false;
    /// Whether the note is longer than the view, so the scroll bar shows its handle.
    bool m_scrollable = false;
};

} // namespace tallyleaf
