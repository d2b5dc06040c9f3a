#include "note_editor.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

#include "fonts.h"
#include "theme.h"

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

QString scrollBarStyle(bool scrollable)
{
    const QString style = QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: %2; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
    return scrollable ? style.arg(QStringLiteral("#CBD5E1"), QStringLiteral("#94A3B8"))
                      : style.arg(QStringLiteral("transparent"), QStringLiteral("transparent"));
}

} // namespace

NoteEditor::NoteEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("noteEditor"));
    QFont f = fonts::font(EditorFontPixels);
    f.setLetterSpacing(QFont::AbsoluteSpacing, EditorLetterSpacing);
    setFont(f);
    document()->setDefaultFont(f);
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(4, 16, 8, 16);
    setTabChangesFocus(false);
    setPlaceholderText(QString());
    QPalette p = palette();
    p.setColor(QPalette::Base, theme::card);
    p.setColor(QPalette::Text, theme::nearBlack);
    setPalette(p);
    setCursorWidth(2);
    // A slim scroll bar that stays out of the way of the text. It is always
    // there, so the text keeps its width when the note grows past one screen:
    // each change of width lays out every line of the note again, which takes
    // long in a long note. While there is nothing to scroll, its handle is not
    // drawn.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar *bar = verticalScrollBar();
    bar->setStyleSheet(scrollBarStyle(false));
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int min, int max) {
        const bool scrollable = max > min;
        if (scrollable != m_scrollable) {
            m_scrollable = scrollable;
            bar->setStyleSheet(scrollBarStyle(scrollable));
        }
    });
}

void NoteEditor::setTypingAllowed(bool allowed)
{
    m_typingAllowed = allowed;
    setReadOnly(!allowed);
    // A read-only editor normally hides its caret; keyboard selection keeps
    // it visible and lets arrow keys move it.
    if (!allowed)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
    QPlainTextEdit::keyPressEvent(event);
}

void NoteEditor::mousePressEvent(QMouseEvent *event)
{
    emit tapped();
    QPlainTextEdit::mousePressEvent(event);
}

} // namespace tallyleaf
