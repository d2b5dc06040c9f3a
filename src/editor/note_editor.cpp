// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/note_editor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include "editor/document_text.h"
#include "editor/long_line_layout.h"
#include "editor/windows_clipboard.h"
#include "style/fonts.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

// Text style of the note: 19 px with 0.2 px letter spacing.
constexpr int EditorFontPixels = 19;
constexpr qreal EditorLetterSpacing = 0.2;

// The modifiers that count for a chord; Num Lock and the keypad flag do not.
Qt::KeyboardModifiers chordModifiers(const QKeyEvent &event)
{
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

NoteEditor::NoteEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("noteEditor"));
    // The note's document, with a layout that wraps very long lines in time
    // proportional to their length. The text is wrapped at the viewport's
    // width, as the editor's own layout does.
    auto *note = new QTextDocument(this);
    note->setDocumentLayout(new LongLineLayout(note, [this] { return qreal(viewport()->width()); }));
    setDocument(note);
    QFont f = fonts::font(EditorFontPixels);
    f.setLetterSpacing(QFont::AbsoluteSpacing, EditorLetterSpacing);
    setFont(f);
    document()->setDefaultFont(f);
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    constexpr QMargins TextMargins(4, 16, 8, 16);
    setViewportMargins(TextMargins);
    // On a short screen the note gives up height to the keypad, down to one
    // row of text.
    setMinimumHeight(fontMetrics().lineSpacing() + TextMargins.top() + TextMargins.bottom());
    setTabChangesFocus(false);
    setPlaceholderText(QString());
    QPalette p = palette();
    p.setColor(QPalette::Base, theme::card);
    p.setColor(QPalette::Text, theme::nearBlack);
    setPalette(p);
    setCursorWidth(2);
    // A moved caret shows at once, as a typing caret does.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_typingAllowed)
            restartCaret();
    });
    // A slim scroll bar that stays out of the way of the text. It is always
    // there, so the text keeps its width when the note grows past one screen:
    // each change of width lays out every line of the note again, which takes
    // long in a long note. While there is nothing to scroll, its handle is not
    // drawn.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar *bar = verticalScrollBar();
    bar->setStyleSheet(theme::sheets::noteScrollBar(false));
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int min, int max) {
        const bool scrollable = max > min;
        if (scrollable != m_scrollable) {
            m_scrollable = scrollable;
            bar->setStyleSheet(theme::sheets::noteScrollBar(scrollable));
        }
    });
}

void NoteEditor::setTypingAllowed(bool allowed)
{
    m_typingAllowed = allowed;
    setReadOnly(!allowed);
    // The text control would hide a read-only caret, and stop its blinking
    // whenever its flags change while it has focus. Without keyboard
    // selection it draws no caret at all while read-only, and the editor
    // draws and blinks its own; the arrow keys get keyboard selection for the
    // moment of their key press.
    if (!allowed)
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    restartCaret();
}

void NoteEditor::restartCaret()
{
    m_caretTimer.stop();
    m_caretOn = !m_typingAllowed && hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (m_caretOn && flash >= 2)
        m_caretTimer.start(flash / 2, this);
    viewport()->update();
}

void NoteEditor::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (m_typingAllowed || !m_caretOn || !isEnabled())
        return;
    QPainter painter(viewport());
    painter.fillRect(cursorRect(), palette().color(QPalette::Text));
}

void NoteEditor::resizeEvent(QResizeEvent *event)
{
    // A caret in view stays in view when the editor gets shorter, as when
    // the desktop frames the window that a note was opened into: the text
    // keeps its place at the top, so the bottom lines would go out of view.
    // The viewport has its new size already, and the text its old layout.
    const int shrunk = event->oldSize().height() - event->size().height();
    const QRect caret = cursorRect();
    const bool caretWasInView =
        event->oldSize().isValid() && caret.top() >= 0 && caret.bottom() < viewport()->height() + shrunk;
    QPlainTextEdit::resizeEvent(event);
    if (caretWasInView && !viewport()->rect().contains(cursorRect()))
        ensureCursorVisible();
}

void NoteEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_caretTimer.timerId()) {
        QPlainTextEdit::timerEvent(event);
        return;
    }
    m_caretOn = !m_caretOn;
    viewport()->update(cursorRect());
}

void NoteEditor::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    restartCaret();
}

void NoteEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    restartCaret();
}

std::optional<NoteEditor::Chord> NoteEditor::chordFor(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = chordModifiers(event);
    switch (event.key()) {
    case Qt::Key_Return:
        // Only the main Enter key: the numeric keypad's Enter is Key_Enter.
        if (mods == Qt::ControlModifier || mods == Qt::MetaModifier)
            return Chord::Evaluate;
        break;
    case Qt::Key_Escape:
        if (mods == Qt::NoModifier)
            return Chord::Clear;
        break;
    case Qt::Key_Left:
        if (mods == Qt::AltModifier)
            return Chord::WordLeft;
        break;
    case Qt::Key_Right:
        if (mods == Qt::AltModifier)
            return Chord::WordRight;
        break;
    case Qt::Key_C:
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
            return Chord::CopyResult;
        break;
    default:
        break;
    }
    return std::nullopt;
}

bool NoteEditor::event(QEvent *event)
{
    // Claim the chords before any application shortcut can take them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (chordFor(*key) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && !m_typingAllowed) {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        const bool handled = QPlainTextEdit::event(event);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        return handled;
    }
    return QPlainTextEdit::event(event);
}

void NoteEditor::keyPressEvent(QKeyEvent *event)
{
    if (const auto chord = chordFor(*event)) {
        event->accept();
        emit chordPressed(*chord);
        return;
    }
    // The keypad's commands are undoable in both modes, so undo must be too.
    if (event->matches(QKeySequence::Undo)) {
        event->accept();
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        event->accept();
        redo();
        return;
    }
    const bool enterKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enterKey) {
        // Every Enter that is not a chord starts a new note line; the plain
        // editor would insert a soft line break for Shift+Enter.
        event->accept();
        if (m_typingAllowed)
            insertPlainText(QStringLiteral("\n"));
        return;
    }
    // Typed text goes in through the same stand-ins as every other insertion:
    // a typed character that the document uses as a stand-in gets one itself.
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        const std::optional<QString> held = documenttext::toDocument(*document(), typed);
        if (!held) {
            event->ignore();
            return;
        }
        if (*held != typed) {
            QKeyEvent mapped(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                             event->nativeVirtualKey(), event->nativeModifiers(), *held, event->isAutoRepeat(),
                             quint16(event->count()), event->device());
            QPlainTextEdit::keyPressEvent(&mapped);
            event->setAccepted(mapped.isAccepted());
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NoteEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const std::optional<QString> held = documenttext::toDocument(*document(), commit);
    QInputMethodEvent mapped(event->preeditString(), event->attributes());
    mapped.setCommitString(held.value_or(QString()), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
}

QMimeData *NoteEditor::createMimeDataFromSelection() const
{
    // The selection's raw text keeps no-break spaces and line separators;
    // its block breaks are paragraph separators, which become line feeds.
    auto *data = new QMimeData;
    const QString selected = documenttext::noteText(documenttext::standIns(*document()), textCursor().selectedText());
#ifdef Q_OS_WIN
    windowsclipboard::fill(*data, selected);
#else
    data->setText(selected);
#endif
    return data;
}

QString NoteEditor::lineBreak() const
{
    // The note's first line break decides: the first block ends with a CR
    // (held as a stand-in) when the note's lines end with CR LF.
    const QTextBlock first = document()->firstBlock();
    if (!first.next().isValid())
        return QStringLiteral("\n");
    const QString firstLine = documenttext::noteText(documenttext::standIns(*document()), first.text());
    return firstLine.endsWith(u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

bool NoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() || source->hasHtml();
}

void NoteEditor::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    // Plain text as it is, carriage returns and all; rich text as its plain
    // text.
#ifdef Q_OS_WIN
    // Line breaks from another program become the note's own.
    const QString text = source->hasText() || source->hasFormat(QString::fromLatin1(windowsclipboard::NoteFormat))
                             ? windowsclipboard::pasted(*source, lineBreak())
                             : QTextDocumentFragment::fromHtml(source->html()).toPlainText();
#else
    const QString text =
        source->hasText() ? source->text() : QTextDocumentFragment::fromHtml(source->html()).toPlainText();
#endif
    if (text.isEmpty())
        return;
    const std::optional<QString> held = documenttext::toDocument(*document(), text);
    if (!held)
        return;
    // One paste, one step of undo, even right after another one.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(*held);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void NoteEditor::mousePressEvent(QMouseEvent *event)
{
    emit tapped();
    QPlainTextEdit::mousePressEvent(event);
}

} // namespace tallyleaf
