// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tallyleaf_page.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/bar_button.h"
#include "app/help_dialog.h"
#include "app/menu_drawer.h"
#include "app/note_card.h"
#include "app/notice.h"
#include "app/side_menu.h"
#include "app/title_label.h"
#include "editor/document_text.h"
#include "editor/line_columns.h"
#include "editor/note_editor.h"
#include "editor/note_results.h"
#include "keypad/calc_keypad.h"
#include "style/icons.h"
#include "style/theme.h"

namespace tallyleaf {

namespace {

constexpr int TopBarHeight = 56;
constexpr int TitlePixels = 22;

} // namespace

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

    m_notice = new Notice(this);

    // The columns need no repaint after an evaluation: they paint from the
    // note as it is, evaluating the rows they show. A change can alter the
    // result of its own line and of every line below it, also where the
    // editor has nothing to repaint, so with every change the results column
    // repaints that line's row and the rows below whose result changed, in
    // the same frame as the editor.
    connect(m_noteResults, &NoteResults::evaluated, this, &TallyleafPage::evaluated);
    connect(m_editor->document(), &QTextDocument::contentsChange, m_resultsColumn, [this](int position) {
        m_resultsColumn->updateChangedFrom(m_editor->document()->findBlock(std::max(0, position - 1)).blockNumber());
    });

    // The caption's marker follows the document's modified flag, which undo
    // and redo keep in step with the last saved text.
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &TallyleafPage::updateCaption);
    // The note starts empty, which counts as saved.
    markSaved();

    addFileShortcuts();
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

    m_menuButton = new BarButton(QStringLiteral("menuButton"), m_topBar);
    connect(m_menuButton, &QToolButton::clicked, this, &TallyleafPage::toggleSidebar);

    m_titleLabel = new TitleLabel(m_topBar);
    m_titleLabel->setObjectName(QStringLiteral("title"));
    QFont titleFont = font();
    titleFont.setPixelSize(TitlePixels);
    m_titleLabel->setFont(titleFont);
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, theme::onSurface);
    m_titleLabel->setPalette(tp);
    m_titleLabel->setFullText(title());
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_editModeButton = new BarButton(QStringLiteral("editModeButton"), m_topBar);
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
    m_noteResults->setLastVisibleLine([this] {
        const int rows = m_editor->viewport()->height() / qMax(1, m_editor->fontMetrics().lineSpacing());
        return m_editor->firstVisibleBlock().blockNumber() + rows + 1;
    });
    m_resultsColumn->setResults(m_noteResults);
    connect(m_resultsColumn, &ResultsColumn::resultCopied, this, [this] { showNotice(QStringLiteral("Copied")); });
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
        case NoteEditor::Chord::CopyResult: copyActiveLineResult(); break;
        }
    });
    connect(m_editor, &NoteEditor::tapped, this, [this] {
        if (!m_editMode)
            hideOnScreenKeyboard();
    });

    // The side menu's layers lie over the body, above the card and keypad.
    m_drawer = new MenuDrawer(m_body);
    connect(m_drawer->dimLayer(), &DimLayer::clicked, this, &TallyleafPage::closeSidebar);
    connect(m_drawer->panel(), &SideMenu::actionTriggered, this, &TallyleafPage::runMenuAction);
}

void TallyleafPage::runMenuAction(SideMenu::Action action)
{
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
}

void TallyleafPage::addFileShortcuts()
{
    // The platform's keys for the menu's file commands and help, in both edit
    // modes; where the platform names none (Save as on several desktops), the
    // common one. Quit has none: it asks nothing and would lose the note.
    struct FileKey {
        QKeySequence::StandardKey standard;
        QKeySequence common;
        SideMenu::Action action;
    };
    const FileKey keys[] = {
        {QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N), SideMenu::Action::New},
        {QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O), SideMenu::Action::Open},
        {QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S), SideMenu::Action::Save},
        {QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), SideMenu::Action::SaveAs},
        {QKeySequence::HelpContents, QKeySequence(Qt::Key_F1), SideMenu::Action::Help},
    };
    for (const FileKey &key : keys) {
        QList<QKeySequence> sequences = QKeySequence::keyBindings(key.standard);
        if (sequences.isEmpty())
            sequences << key.common;
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(sequences);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action = key.action] { runMenuAction(action); });
    }
}

bool TallyleafPage::sidebarOpen() const
{
    return m_drawer->isOpen();
}

SideMenu *TallyleafPage::sideMenu() const
{
    return m_drawer->panel();
}

DimLayer *TallyleafPage::dimLayer() const
{
    return m_drawer->dimLayer();
}

QToolButton *TallyleafPage::menuButton() const
{
    return m_menuButton;
}

QToolButton *TallyleafPage::editModeButton() const
{
    return m_editModeButton;
}

QLabel *TallyleafPage::titleLabel() const
{
    return m_titleLabel;
}

QLabel *TallyleafPage::noticeLabel() const
{
    return m_notice;
}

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

QStringList TallyleafPage::lines() const
{
    return text().split(u'\n');
}

QStringList TallyleafPage::results() const
{
    return m_noteResults->texts();
}

LineOutcome TallyleafPage::lineOutcome(int line) const
{
    return m_noteResults->outcome(line);
}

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

void TallyleafPage::toggleEditMode()
{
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
    m_editModeButton->setAccessibleName(m_editModeButton->toolTip());
}

void TallyleafPage::hideOnScreenKeyboard()
{
    if (QInputMethod *im = QGuiApplication::inputMethod())
        im->hide();
}

void TallyleafPage::setCurrentPath(std::optional<QString> path)
{
    m_currentPath = std::move(path);
    m_titleLabel->setFullText(title());
    m_drawer->panel()->setFileName(m_currentPath ? std::optional<QString>(fileNameFromPath(*m_currentPath))
                                          : std::nullopt);
    updateCaption();
}

void TallyleafPage::markSaved()
{
    m_editor->document()->setModified(false);
    updateCaption();
}

void TallyleafPage::updateCaption()
{
    QWidget *host = window();
    if (host != this && !host->windowTitle().startsWith(QStringLiteral("Tallyleaf")))
        return;
    host->setWindowTitle(title() + QStringLiteral("[*]"));
    host->setWindowModified(m_editor->document()->isModified());
}

void TallyleafPage::showNotice(const QString &noticeText)
{
    m_notice->showText(noticeText);
}

void TallyleafPage::toggleSidebar()
{
    m_drawer->setOpen(!m_drawer->isOpen());
    updateMenuButton();
}

void TallyleafPage::closeSidebar()
{
    if (m_drawer->isOpen())
        toggleSidebar();
}

void TallyleafPage::updateMenuButton()
{
    m_menuButton->setIcon(icons::icon(sidebarOpen() ? icons::Close : icons::Menu, theme::onSurface));
    m_menuButton->setToolTip(sidebarOpen() ? QStringLiteral("Close menu") : QStringLiteral("Open menu"));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
}

void TallyleafPage::showHelp()
{
    HelpDialog dialog(this);
    dialog.exec();
    takeFocusBack();
}

void TallyleafPage::takeFocusBack()
{
    // A native dialog can close without handing the keyboard back to the
    // window it belonged to (seen with Windows' file dialogs), and a closing
    // dialog may leave no widget focused; typing must go on in the note.
    if (isVisible())
        window()->activateWindow();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void TallyleafPage::quitApp()
{
    // Quit discards the note without a question, so the process ends here and
    // now: no event loop turn, open dialog or destructor can delay or stop it.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace tallyleaf
