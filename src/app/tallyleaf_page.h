// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "engine/calc_engine.h"
#include "app/side_menu.h"
#include "notes/note_storage.h"

class QLabel;
class QTextBlock;
class QTimer;
class QToolButton;

namespace tallyleaf {

class BarButton;
class CalcKeypad;
class DimLayer;
class LineGutter;
class MenuDrawer;
class NoteEditor;
class NoteResults;
class Notice;
class ResultsColumn;
class TitleLabel;
struct NoteEdit;

/// The program's one screen: the top bar, the note card with its line-number
/// gutter, editor and results column, the keypad below it, and the side menu
/// over the body. Owns all mutable state of the program; the editor's document
/// is the only copy of the note's text.
class TallyleafPage : public QWidget {
    Q_OBJECT

public:
    /// `storage` answers the file dialogs and reads and writes files; the page
    /// uses the platform's dialogs and files when none is given.
    explicit TallyleafPage(std::unique_ptr<NoteStorage> storage = nullptr, QWidget *parent = nullptr);
    ~TallyleafPage() override;

    const std::optional<QString> &currentPath() const { return m_currentPath; }
    bool sidebarOpen() const;
    bool editMode() const { return m_editMode; }

    /// "Tallyleaf", or "Tallyleaf - " and the current file's name.
    QString title() const;

    /// The text after the last slash or backslash of `path`.
    static QString fileNameFromPath(const QString &path);

    /// The note's text: lines separated by line feeds, carriage returns kept.
    QString text() const;
    /// The note split at every line feed.
    QStringList lines() const;
    /// The display text of every line, finishing the evaluation first.
    QStringList results() const;
    /// The outcome of line `line` + 1 (a block number), evaluated if not yet.
    LineOutcome lineOutcome(int line) const;

    /// Editing commands: what the keypad's keys and the key chords do.
    void onKeyPress(const QString &label);
    void insert(const QString &text);
    void newline();
    void backspace();
    void moveCursor(int delta);
    void moveCursorWord(int direction);
    void clearLineOrAll();
    void evaluateAndAppend();
    QString activeLineText() const;
    /// Copies the result of the caret's line, when it is a value, and shows
    /// "Copied"; otherwise shows "No result to copy". Returns whether it
    /// copied.
    bool copyActiveLineResult();
    /// Replaces the whole note by `text` with a cursor at `offset` (clamped)
    /// and focuses the editor.
    void setTextAndCursor(const QString &text, qsizetype offset);

    void toggleEditMode();

    /// The file commands; each returns false when a step failed.
    void newNote();
    bool openNote();
    /// Opens the file at `path` as Open does after its dialog: the note and
    /// the current path change only when the file reads as UTF-8 text.
    bool openFile(const QString &path);
    /// Opens the file at `path` as openFile() does; when nothing is there yet
    /// but its folder is, starts an empty note with that path instead, which
    /// Save writes there.
    bool openOrStartFile(const QString &path);
    bool saveNote();
    bool saveAsNote();

    void toggleSidebar();
    void closeSidebar();
    void showHelp();
    /// Ends the program at once: the note is not saved and nothing is asked.
    [[noreturn]] void quitApp();

    /// Evaluates the lines in view now (the page otherwise does so once per
    /// event-loop turn after the text changed, and the rest of the note
    /// follows while the program is idle).
    void evaluateNow();
    /// How many evaluations of the lines in view have run; lets tests and
    /// benchmarks see the one-evaluation-per-turn rule.
    int evaluationCount() const;
    /// True when every line is evaluated: nothing is left for idle time.
    bool resultsComplete() const;
    NoteResults *noteResults() const { return m_noteResults; }

    // Parts of the screen, for tests and benchmarks.
    NoteEditor *editor() const { return m_editor; }
    CalcKeypad *keypad() const { return m_keypad; }
    LineGutter *gutter() const { return m_gutter; }
    ResultsColumn *resultsColumn() const { return m_resultsColumn; }
    SideMenu *sideMenu() const;
    DimLayer *dimLayer() const;
    QToolButton *menuButton() const;
    QToolButton *editModeButton() const;
    QLabel *titleLabel() const;
    QLabel *noticeLabel() const;

    /// Shows `text` at the bottom of the window for four seconds.
    void showNotice(const QString &text);

signals:
    /// Emitted after each evaluation of the note.
    void evaluated();

private:
    void buildTopBar();
    void buildBody();
    /// Does what the side menu's row `action` stands for and closes the menu
    /// unless the action failed.
    void runMenuAction(SideMenu::Action action);
    /// Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Shift+S and F1, as the platform names them.
    void addFileShortcuts();
    void setCurrentPath(std::optional<QString> path);
    /// After a dialog: activates the window again and focuses the editor.
    void takeFocusBack();
    /// Marks the note as the one last opened, saved or started.
    void markSaved();
    /// Gives the window the title as its caption, with the desktop's marker
    /// of unsaved changes.
    void updateCaption();
    void applyEdit(const NoteEdit &edit);
    void placeCursor(qsizetype position);
    /// The note's length in code units, without reading its text.
    qsizetype noteLength() const;
    void updateEditModeButton();
    void updateMenuButton();
    void hideOnScreenKeyboard();
    /// Selection of the editor as (base, extent) in note positions.
    std::pair<qsizetype, qsizetype> selection() const;
    /// The block of the line that holds the selection's base.
    QTextBlock activeBlock() const;
    /// True when every line of the note is blank.
    bool noteIsBlank() const;

    std::unique_ptr<NoteStorage> m_storage;
    std::optional<QString> m_currentPath;
    bool m_editMode = false;

    NoteResults *m_noteResults = nullptr;

    QWidget *m_topBar = nullptr;
    BarButton *m_menuButton = nullptr;
    TitleLabel *m_titleLabel = nullptr;
    BarButton *m_editModeButton = nullptr;
    QWidget *m_body = nullptr;
    LineGutter *m_gutter = nullptr;
    NoteEditor *m_editor = nullptr;
    ResultsColumn *m_resultsColumn = nullptr;
    CalcKeypad *m_keypad = nullptr;
    MenuDrawer *m_drawer = nullptr;
    Notice *m_notice = nullptr;
};

} // namespace tallyleaf
