/*
 * Builds the program's main page and joins its parts: a top bar, a card with line gutter, editor
 * and results column, a keypad, and a side menu that slides over the body. Editing commands from
 * keypad and key chords read the selection, let a function in `commands` work out a NoteEdit, and
 * pass it to applyEdit(), which changes the document and places the cursor. Each document change
 * makes NoteResults forget the outcomes from that point on and queue a new pass, so no command
 * updates results itself. The page also keeps the edit mode, the current path and the menu's open
 * state, and sets the widgets that show them from those members.
 */
#include "tallyleaf_page.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "calc_keypad.h"
#include "document_text.h"
#include "notes/help_dialog.h"
#include "icons.h"
#include "line_columns.h"
#include "note_commands.h"
#include "note_editor.h"
#include "note_results.h"
#include "notes/note_storage.h"
#include "notes/side_menu.h"
#include "theme.h"

namespace tallyleaf {

namespace {

constexpr int TopBarHeight = 56;
constexpr int NoticeMillis = 4000;
constexpr int SlideMillis = 220;

// The white card that holds the gutter, the editor and the results column,
// with its soft shadow painted in the margin around it.
class NoteCard : public QWidget {
public:
    // Used twice: cardRect() paints the card inside these margins, and buildBody() gives them to
    // the layout, so the columns lie exactly on the painted card. The shadow has to fit in them
    // too.
    static constexpr QMargins Margin {12, 12, 12, 8};
    static constexpr int Radius = 14;

    explicit NoteCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("noteCard"));
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    QRect cardRect() const { return rect().marginsRemoved(Margin); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The card and its shadow change only with the size; every repaint
        // after a keystroke copies the dirty part of a cached picture.
        const qreal ratio = devicePixelRatioF();
        // The cached size is in device pixels, hence the multiplication. A new pixel ratio, as
        // when the window moves to a screen with another scale, also needs a new picture, or the
        // old one would be drawn scaled.
        if (m_cache.size() != size() * ratio || m_cache.devicePixelRatio() != ratio)
            m_cache = renderCard(ratio);
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawPixmap(0, 0, m_cache);
    }

private:
    QPixmap renderCard(qreal ratio) const
    {
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = cardRect();
        // A shadow 3 down with a blur of 10: layers that fade outwards.
        constexpr int Blur = 10;
        const QRectF shadow = card.translated(0, 3);
        painter.setPen(Qt::NoPen);
        // The largest layer is drawn first and the smaller ones add up on top, so the shadow is
        // darkest near the card. Layer 10 has t = 1 and is fully transparent; layer 5 has t = 0.5
        // and 0.25 * 0.35 = 0.0875 of the theme's alpha; layer 1 has about 0.28. The outermost
        // layer that shows is 9, which grows by 4.5; with the shift of 3 it ends 7.5 below the
        // card, within the bottom margin of 8.
        for (int i = Blur; i >= 1; --i) {
            const qreal t = qreal(i) / Blur;
            QColor c = theme::cardShadow;
            c.setAlphaF(theme::cardShadow.alphaF() * (1.0 - t) * (1.0 - t) * 0.35);
            painter.setBrush(c);
            const qreal grow = i * 0.5;
            painter.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), Radius + grow, Radius + grow);
        }
        painter.setBrush(theme::card);
        painter.drawRoundedRect(card, Radius, Radius);
        return pixmap;
    }

    QPixmap m_cache;
};

// The title in the top bar: one line, cut with an ellipsis when the window
// is too narrow for the file's name.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The full text is kept apart from the shown one, because each resize cuts it afresh; cutting
    // the label's own text again would never bring back letters when the window widens.
    void setFullText(const QString &text)
    {
        m_fullText = text;
        setToolTip(QString());
        updateShownText();
    }
    QString fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateShownText();
    }

private:
    void updateShownText()
    {
        const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width()));
        setText(shown);
        // The tooltip gives the whole title only while part of it is cut off.
        setToolTip(shown == m_fullText ? QString() : m_fullText);
    }

    QString m_fullText;
};

// The buttons take no focus, so a click on one leaves the caret and the keyboard input in the
// editor. The corner radius in the style is half the fixed size of 40, which makes the hover
// background a circle.
QToolButton *makeBarButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 20px; background: transparent; }"
        "QToolButton:hover { background: rgba(42, 92, 170, 20); }"
        "QToolButton:pressed { background: rgba(42, 92, 170, 41); }"));
    return button;
}

} // namespace

// A null storage is replaced by a QtNoteStorage, so m_storage always holds an object after
// construction. The order of the body matters: buildBody() creates the editor, results and side
// menu that the connections and button updates below it use, and the first evaluateNow() comes
// last, when the signal is already connected.
TallyleafPage::TallyleafPage(std::unique_ptr<NoteStorage> storage, QWidget *parent)
    : QWidget(parent), m_storage(storage ? std::move(storage) : std::make_unique<QtNoteStorage>())
{
    setObjectName(QStringLiteral("tallyleafPage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, theme::screenBackground);
    setPalette(p);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTopBar();
    buildBody();
    column->addWidget(m_topBar);
    column->addWidget(m_body, 1);

    // The notice belongs to no layout, so that it can float over the page; showNotice() and
    // resizeEvent() place it by hand.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setStyleSheet(QStringLiteral(
        "QLabel { background: #2F3033; color: #F1F0F4; border-radius: 6px; padding: 12px 16px; font-size: 14px; }"));
    m_notice->hide();
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(NoticeMillis);
    connect(m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);

    // The columns need no repaint after an evaluation: they paint from the
    // note as it is, evaluating the rows they show. A change anywhere in the
    // note can change the results in view, also where the editor has nothing
    // to repaint, so the results column repaints with every change, in the
    // same frame as the editor.
    connect(m_noteResults, &NoteResults::evaluated, this, &TallyleafPage::evaluated);
    connect(m_editor->document(), &QTextDocument::contentsChange, m_resultsColumn,
            [this] { m_resultsColumn->update(); });

    // Focus given to the page goes on to the editor, so a host window need not know about the
    // editor.
    setFocusProxy(m_editor);
    m_editor->setTypingAllowed(m_editMode);
    updateEditModeButton();
    updateMenuButton();
    evaluateNow();
}

TallyleafPage::~TallyleafPage() = default;

void TallyleafPage::buildTopBar()
{
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("topBar"));
    m_topBar->setFixedHeight(TopBarHeight);
    auto *row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);

    m_menuButton = makeBarButton(m_topBar, QStringLiteral("menuButton"));
    connect(m_menuButton, &QToolButton::clicked, this, &TallyleafPage::toggleSidebar);

    auto *titleLabel = new TitleLabel(m_topBar);
    m_titleLabel = titleLabel;
    m_titleLabel->setObjectName(QStringLiteral("title"));
    QFont titleFont = font();
    titleFont.setPixelSize(22);
    m_titleLabel->setFont(titleFont);
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, theme::onSurface);
    m_titleLabel->setPalette(tp);
    titleLabel->setFullText(title());
    // With the Ignored policy the layout disregards the width of the title's text. Otherwise a
    // long file name would keep the window from getting narrower, and the label would never be
    // small enough to need its ellipsis.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_editModeButton = makeBarButton(m_topBar, QStringLiteral("editModeButton"));
    connect(m_editModeButton, &QToolButton::clicked, this, &TallyleafPage::toggleEditMode);

    row->addWidget(m_menuButton);
    row->addWidget(m_titleLabel, 1);
    row->addWidget(m_editModeButton);
}

void TallyleafPage::buildBody()
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *card = new NoteCard(m_body);
    m_card = card;
    auto *columns = new QHBoxLayout(card);
    columns->setContentsMargins(NoteCard::Margin);
    columns->setSpacing(0);
    m_editor = new NoteEditor(card);
    m_gutter = new LineGutter(m_editor, card);
    m_resultsColumn = new ResultsColumn(m_editor, card);
    // The lines in view are evaluated at once after a change; the rows of the
    // editor are never shorter than a line of its font, so this many lines
    // fill the viewport.
    m_noteResults = new NoteResults(m_editor->document(), this);
    // With a viewport 400 high, a line spacing of 20 and block 10 at the top, this gives 10 + 20 +
    // 1 = 31; the extra line covers the rounded-down division. A number past the end of the note
    // does no harm, since the evaluation stops at the last block. The qMax() keeps the divisor
    // from being zero.
    m_noteResults->setLastVisibleLine([this] {
        const int rows = m_editor->viewport()->height() / qMax(1, m_editor->fontMetrics().lineSpacing());
        return m_editor->firstVisibleBlock().blockNumber() + rows + 1;
    });
    m_resultsColumn->setResults(m_noteResults);
    columns->addWidget(m_gutter);
    columns->addWidget(m_editor, 1);
    columns->addWidget(m_resultsColumn);

    m_keypad = new CalcKeypad(m_body);
    connect(m_keypad, &CalcKeypad::keyPressed, this, &TallyleafPage::onKeyPress);
    column->addWidget(card, 1);
    column->addWidget(m_keypad);

    connect(m_editor, &NoteEditor::chordPressed, this, [this](NoteEditor::Chord chord) {
        switch (chord) {
        case NoteEditor::Chord::Evaluate: evaluateAndAppend(); break;
        case NoteEditor::Chord::Clear: clearLineOrAll(); break;
        case NoteEditor::Chord::WordLeft: moveCursorWord(-1); break;
        case NoteEditor::Chord::WordRight: moveCursorWord(1); break;
        }
    });
    // With edit mode off the keypad is the means of input, so a tap that places the caret must not
    // leave the on-screen keyboard covering it.
    connect(m_editor, &NoteEditor::tapped, this, [this] {
        if (!m_editMode)
            hideOnScreenKeyboard();
    });

    // The side menu's layers lie over the body, above the card and keypad.
    m_dimLayer = new DimLayer(m_body);
    m_dimLayer->hide();
    connect(m_dimLayer, &DimLayer::clicked, this, &TallyleafPage::closeSidebar);
    m_sideMenu = new SideMenu(m_body);
    m_sideMenu->setFileName(std::nullopt);
    connect(m_sideMenu, &SideMenu::actionTriggered, this, [this](SideMenu::Action action) {
        bool completed = true;
        switch (action) {
        case SideMenu::Action::New: newNote(); break;
        case SideMenu::Action::Open: completed = openNote(); break;
        case SideMenu::Action::Save: completed = saveNote(); break;
        case SideMenu::Action::SaveAs: completed = saveAsNote(); break;
        case SideMenu::Action::Help: showHelp(); break;
        case SideMenu::Action::Quit: quitApp();
        }
        // A failed action leaves the menu open.
        if (completed)
            closeSidebar();
    });
    // The animation drives only the panel's position; layoutBody() sets the start and end values
    // before each run.
    m_sideMenuSlide = new QPropertyAnimation(m_sideMenu, "pos", this);
    m_sideMenuSlide->setDuration(SlideMillis);
    m_sideMenuSlide->setEasingCurve(QEasingCurve::OutCubic);
    // The dim layer and the menu are in no layout, so the page watches the body's events and
    // resizes them itself in eventFilter().
    m_body->installEventFilter(this);
}

// Backslashes count as separators on every platform: both "C:\notes\a.txt" and "/notes/a.txt" give
// "a.txt". A path without a separator comes back whole, and one that ends in a separator gives an
// empty name.
QString TallyleafPage::fileNameFromPath(const QString &path)
{
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    return normalized.section(u'/', -1);
}

QString TallyleafPage::title() const
{
    if (!m_currentPath)
        return QStringLiteral("Tallyleaf");
    return QStringLiteral("Tallyleaf - ") + fileNameFromPath(*m_currentPath);
}

QString TallyleafPage::text() const
{
    return documenttext::noteText(*m_editor->document());
}

// Empty parts are kept, so an empty note has one empty line, just as an empty document has one
// block.
QStringList TallyleafPage::lines() const
{
    return text().split(u'\n');
}

// Finishes the evaluation of the whole note before it returns, which can take a while for a long
// one. To read a single line, lineOutcome() evaluates no further than that line.
QStringList TallyleafPage::results() const
{
    return m_noteResults->texts();
}

// A line number outside the document gives a default LineOutcome.
LineOutcome TallyleafPage::lineOutcome(int line) const
{
    return m_noteResults->outcome(line);
}

// Runs the pass for the lines in view without waiting for the event loop; the rest of the note
// still follows in background slices.
void TallyleafPage::evaluateNow()
{
    m_noteResults->evaluateNow();
}

int TallyleafPage::evaluationCount() const
{
    return m_noteResults->evaluationCount();
}

bool TallyleafPage::resultsComplete() const
{
    return m_noteResults->resultsComplete();
}

// --- editing commands -------------------------------------------------------

std::pair<qsizetype, qsizetype> TallyleafPage::selection() const
{
    // The anchor comes first and the moving end second, so the first value is the larger one when
    // the selection was made backwards. Callers must not take the pair as sorted.
    const QTextCursor c = m_editor->textCursor();
    return {c.anchor(), c.position()};
}

// Every editing command ends here. The range from `from` to `to` is selected and replaced: with 2,
// 4 and "x", the note "12345" becomes "12x5". An edit that changes no text only moves the cursor
// and leaves the undo history alone. The cursor offset counts in the note after the change, so it
// is placed last.
void TallyleafPage::applyEdit(const NoteEdit &edit)
{
    QTextCursor cursor = m_editor->textCursor();
    if (edit.changesText()) {
        // One edit of the document, one step of the editor's undo; the rest of
        // the note, its layout and the scroll position stay as they are.
        cursor.beginEditBlock();
        cursor.setPosition(int(edit.from));
        cursor.setPosition(int(edit.to), QTextCursor::KeepAnchor);
        cursor.insertText(documenttext::toDocument(edit.replacement));
        cursor.endEditBlock();
    }
    placeCursor(edit.cursor);
}

// A new cursor has no selection, so placing it also drops the one the editor had. The clamp keeps
// the position within the document, because QTextCursor refuses one outside it. Taking the focus
// lets typing go on after a command from the keypad.
void TallyleafPage::placeCursor(qsizetype position)
{
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(int(std::clamp<qsizetype>(position, 0, noteLength())));
    m_editor->setTextCursor(cursor);
    m_editor->setFocus(Qt::OtherFocusReason);
}

qsizetype TallyleafPage::noteLength() const
{
    // The document's characters are the note's code units plus one for the
    // end of the last block.
    return m_editor->document()->characterCount() - 1;
}

// A label that matches none of the commands goes into the note as it is, which is how digits and
// operators work. A new command key therefore needs its own branch here, or its label would be
// typed. The labels compared must stay the same as those the keypad sends.
void TallyleafPage::onKeyPress(const QString &label)
{
    if (label == u"C")
        clearLineOrAll();
    else if (label == u"\u232B")
        backspace();
    else if (label == u"\u2190")
        moveCursor(-1);
    else if (label == u"\u2192")
        moveCursor(1);
    else if (label == u"\u23CE")
        newline();
    else if (label == u"=")
        evaluateAndAppend();
    else
        insert(label);
}

void TallyleafPage::insert(const QString &inserted)
{
    const auto [base, extent] = selection();
    applyEdit(commands::insert(noteLength(), {base, extent}, inserted));
}

void TallyleafPage::newline()
{
    insert(QStringLiteral("\n"));
}

// When the command returns no edit, nothing is applied: neither the note, the cursor nor the focus
// changes.
void TallyleafPage::backspace()
{
    const auto [base, extent] = selection();
    if (const auto edit = commands::backspace(noteLength(), {base, extent}))
        applyEdit(*edit);
}

void TallyleafPage::moveCursor(int delta)
{
    const auto [base, extent] = selection();
    applyEdit(commands::moveCursor(noteLength(), {base, extent}, delta));
}

void TallyleafPage::moveCursorWord(int direction)
{
    // The word commands read the note one code unit at a time from the
    // document, only as far as the cursor goes. Block ends read as paragraph
    // separators, which separate words as line feeds do.
    const QTextDocument *document = m_editor->document();
    const auto [base, extent] = selection();
    const auto at = [document](qsizetype i) { return document->characterAt(int(i)); };
    if (const auto edit = commands::moveCursorWord(noteLength(), {base, extent}, direction, at))
        applyEdit(*edit);
}

QTextBlock TallyleafPage::activeBlock() const
{
    const qsizetype base = selection().first;
    return m_editor->document()->findBlock(int(std::clamp<qsizetype>(base, 0, noteLength())));
}

bool TallyleafPage::noteIsBlank() const
{
    // Stops at the first line that holds something.
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        if (!commands::isBlank(noteLineText(block)))
            return false;
    }
    return true;
}

// The scan of the whole note runs only if the active line is itself blank, so clearing a line with
// text costs the same in a long note as in a short one. The command gets the line's start, its
// text and both facts about the note, and decides from them what to remove.
void TallyleafPage::clearLineOrAll()
{
    const QTextBlock block = activeBlock();
    const QString line = noteLineText(block);
    const bool noteBlank = commands::isBlank(line) && noteIsBlank();
    applyEdit(commands::clearLineOrAll(block.position(), line, noteLength(), noteBlank));
}

// The command sees only the active line's text, not the rest of the note. Without an edit from it,
// the note stays as it is.
void TallyleafPage::evaluateAndAppend()
{
    const auto [base, extent] = selection();
    if (const auto edit = commands::evaluateAndAppend(activeLineText(), noteLength(), {base, extent}))
        applyEdit(*edit);
}

QString TallyleafPage::activeLineText() const
{
    return noteLineText(activeBlock());
}

void TallyleafPage::setTextAndCursor(const QString &newText, qsizetype offset)
{
    // A whole new note (New, Open): the old one's undo history goes with it.
    m_editor->setPlainText(documenttext::toDocument(newText));
    // The results need no call here: replacing the text makes the document report a change, which
    // rewinds the evaluator and queues a pass.
    placeCursor(std::clamp<qsizetype>(offset, 0, newText.size()));
}

// --- edit mode --------------------------------------------------------------

void TallyleafPage::toggleEditMode()
{
    // The editor's typing state and the button both follow m_editMode, so the three have to change
    // together; the constructor sets them up the same way. Keypad commands edit through the
    // document and work in either mode.
    m_editMode = !m_editMode;
    m_editor->setTypingAllowed(m_editMode);
    updateEditModeButton();
    if (!m_editMode)
        hideOnScreenKeyboard();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void TallyleafPage::updateEditModeButton()
{
    m_editModeButton->setIcon(icons::icon(m_editMode ? icons::Edit : icons::EditOff, theme::onSurface));
    m_editModeButton->setToolTip(m_editMode ? QStringLiteral("Edit mode on (mobile keyboard enabled)")
                                            : QStringLiteral("Edit mode off (calculator keyboard only)"));
    // The button shows only an icon, so screen readers need a name in words, and it has to change
    // with the mode.
    m_editModeButton->setAccessibleName(m_editModeButton->toolTip());
}

void TallyleafPage::hideOnScreenKeyboard()
{
    if (QInputMethod *im = QGuiApplication::inputMethod())
        im->hide();
}

// --- file state and notice --------------------------------------------------

void TallyleafPage::setCurrentPath(std::optional<QString> path)
{
    // The path is stored first because title() reads it for both the label and the window. The
    // cast holds because buildTopBar() makes this label a TitleLabel.
    m_currentPath = std::move(path);
    static_cast<TitleLabel *>(m_titleLabel)->setFullText(title());
    m_sideMenu->setFileName(m_currentPath ? std::optional<QString>(fileNameFromPath(*m_currentPath))
                                          : std::nullopt);
    // A host window with a title of its own keeps it: the title is replaced only when the page is
    // itself the window or the present title already starts with the program's name.
    if (window() == this || window()->windowTitle().startsWith(QStringLiteral("Tallyleaf")))
        window()->setWindowTitle(title());
}

// The width is limited to the page less 32, but never below 120: a page 400 wide allows 368. The
// size is adjusted again after the limit is set, because the position is worked out from the final
// size. A notice of 200 by 40 on a page of 400 by 600 lands at 100, 544. Starting the timer again
// gives a second notice its full time.
void TallyleafPage::showNotice(const QString &noticeText)
{
    m_notice->setText(noticeText);
    m_notice->adjustSize();
    m_notice->setMaximumWidth(qMax(120, width() - 32));
    m_notice->adjustSize();
    m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 16);
    m_notice->raise();
    m_notice->show();
    m_noticeTimer->start();
}

// --- side menu ----------------------------------------------------------------

void TallyleafPage::toggleSidebar()
{
    m_sidebarOpen = !m_sidebarOpen;
    updateMenuButton();
    layoutBody();
}

// The check is needed because toggleSidebar() would open a closed menu. Callers can thus call this
// in either state.
void TallyleafPage::closeSidebar()
{
    if (m_sidebarOpen)
        toggleSidebar();
}

void TallyleafPage::updateMenuButton()
{
    m_menuButton->setIcon(icons::icon(m_sidebarOpen ? icons::Close : icons::Menu, theme::onSurface));
    m_menuButton->setToolTip(m_sidebarOpen ? QStringLiteral("Close menu") : QStringLiteral("Open menu"));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
}

// Sizes the menu and dim layer to the body, then brings the panel to its place. The menu is raised
// after the dim layer, or it would lie under it and get no clicks. m_sidebarOpen must already hold
// the new state, since visibility and target both come from it.
void TallyleafPage::layoutBody()
{
    const int available = m_body->width();
    const int panelWidth = SideMenu::widthFor(available);
    m_sideMenu->setCompact(SideMenu::isCompactFor(available));
    m_sideMenu->setFixedSize(panelWidth, m_body->height());
    m_dimLayer->setGeometry(m_body->rect());
    m_dimLayer->setVisible(m_sidebarOpen);
    m_dimLayer->raise();
    m_sideMenu->raise();

    // Closed, the panel lies just outside the left edge: a panel 300 wide goes to x = -300.
    const QPoint target(m_sidebarOpen ? 0 : -panelWidth, 0);
    const bool sliding = m_sideMenuSlide->state() == QAbstractAnimation::Running;
    // A slide already on its way to this target runs on; starting it again would make the panel
    // take its full time once more.
    if (sliding && m_sideMenuSlide->endValue().toPoint() == target)
        return;
    m_sideMenuSlide->stop();
    // While the page is hidden, nobody would see a slide, so the panel is put in place at once.
    if (!isVisible() || m_sideMenu->pos() == target) {
        m_sideMenu->move(target);
        return;
    }
    // A new slide starts from wherever the panel is now.
    m_sideMenuSlide->setStartValue(m_sideMenu->pos());
    m_sideMenuSlide->setEndValue(target);
    m_sideMenuSlide->start();
}

void TallyleafPage::showHelp()
{
    // exec() returns when the dialog is closed, so a help action from the side menu closes the
    // menu only after that.
    HelpDialog dialog(this);
    dialog.exec();
}

void TallyleafPage::quitApp()
{
    // _Exit() ends the process without running destructors or exit handlers and need not write out
    // buffered streams, so they are flushed first. The call does not return; whatever must outlive
    // the program has to be stored before it.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

bool TallyleafPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // A change of size lays the menu out again in place, without a slide.
        m_sideMenuSlide->stop();
        const int panelWidth = SideMenu::widthFor(m_body->width());
        // The panel moves to its end position before layoutBody() runs, which then finds it on
        // target and starts no slide. This matters when the panel's width changes while it is
        // closed: the old offset would no longer match the new width. The event itself is passed
        // on, not consumed.
        m_sideMenu->move(m_sidebarOpen ? 0 : -panelWidth, 0);
        layoutBody();
    }
    return QWidget::eventFilter(watched, event);
}

void TallyleafPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A visible notice follows the bottom edge as the window changes; a hidden one is placed when
    // it is next shown.
    if (m_notice->isVisible())
        m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 16);
}

} // namespace tallyleaf
