// SPDX-License-Identifier: GPL-3.0-or-later
// The note's file operations of TallyleafPage: new, open, save and save as.

#include "app/tallyleaf_page.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

#include "editor/document_text.h"
#include "editor/note_editor.h"
#include "notes/note_storage.h"

namespace tallyleaf {

namespace {

/// A failed step shows nothing in the window; it leaves one line on standard
/// error that names the file, in the platform's own form, and the reason.
void reportFailure(const char *step, const QString &path, const QString &reason)
{
    qWarning().noquote() << QStringLiteral("tallyleaf: cannot %1 %2: %3")
                                .arg(QLatin1String(step), QDir::toNativeSeparators(path), reason);
}

} // namespace

void TallyleafPage::newNote()
{
    // Emptying the note is one step of undo, so a New by mistake loses
    // nothing: undo brings the text back as an unsaved note. The old text's
    // stand-in characters stay known for that.
    QTextCursor cursor(m_editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    placeCursor(0);
    setCurrentPath(std::nullopt);
    markSaved();
}

bool TallyleafPage::openNote()
{
    const std::optional<QString> path = m_storage->chooseFileToOpen(this);
    takeFocusBack();
    if (!path)
        return true;
    return openFile(*path);
}

bool TallyleafPage::openFile(const QString &path)
{
    auto read = m_storage->readFile(path);
    if (const auto *error = std::get_if<StorageError>(&read)) {
        reportFailure("open", path, error->reason);
        return false;
    }
    const std::optional<QString> text = decodeUtf8(std::get<QByteArray>(read));
    if (!text) {
        reportFailure("open", path, QStringLiteral("the file is not valid UTF-8 text"));
        return false;
    }
    if (!documenttext::canHold(*text)) {
        reportFailure("open", path, QStringLiteral("the file uses too many different characters to edit"));
        return false;
    }
    setTextAndCursor(*text, text->size());
    setCurrentPath(path);
    markSaved();
    return true;
}

bool TallyleafPage::openOrStartFile(const QString &path)
{
    // A dangling link is something there: reading it says why it fails.
    const QFileInfo file(path);
    if (file.exists() || file.isSymLink() || !file.absoluteDir().exists())
        return openFile(path);
    setTextAndCursor(QString(), 0);
    setCurrentPath(path);
    markSaved();
    return true;
}

bool TallyleafPage::saveNote()
{
    if (!m_currentPath)
        return saveAsNote();
    const QString path = *m_currentPath;
    if (const auto error = m_storage->writeFile(path, encodeUtf8(text()))) {
        reportFailure("save", path, error->reason);
        return false;
    }
    markSaved();
    showNotice(QStringLiteral("Saved"));
    return true;
}

bool TallyleafPage::saveAsNote()
{
    const QString suggested = m_currentPath ? fileNameFromPath(*m_currentPath) : QStringLiteral("note.txt");
    const std::optional<QString> path = m_storage->chooseSaveLocation(this, suggested);
    takeFocusBack();
    if (!path)
        return true;
    // The text is taken now, after the dialog, so edits made while it was
    // open are saved too.
    if (const auto error = m_storage->writeFile(*path, encodeUtf8(text()))) {
        reportFailure("save", *path, error->reason);
        return false;
    }
    setCurrentPath(*path);
    markSaved();
    showNotice(QStringLiteral("Saved as ") + QDir::toNativeSeparators(*path));
    return true;
}

} // namespace tallyleaf
