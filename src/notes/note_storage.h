// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

class QWidget;

namespace tallyleaf {

/// Why a file step failed, in words for a one-line message.
struct StorageError {
    QString reason;
};

/// The dialogs and the file input and output of note files, behind one small
/// interface so tests can answer a dialog or make a read or write fail.
class NoteStorage {
public:
    virtual ~NoteStorage() = default;
    /// The open dialog: one "Text files" group (txt, md, note), one file.
    /// No value when the user cancelled.
    virtual std::optional<QString> chooseFileToOpen(QWidget *parent) = 0;
    /// The save dialog with a suggested file name. No value when cancelled.
    virtual std::optional<QString> chooseSaveLocation(QWidget *parent, const QString &suggestedName) = 0;
    /// The whole file's bytes.
    virtual std::variant<QByteArray, StorageError> readFile(const QString &path) = 0;
    /// Makes `bytes` the file's content, or leaves the old file whole on
    /// failure. On a POSIX system the file keeps its owner, group, mode,
    /// hard links and symbolic links (see replaceFileContents).
    virtual std::optional<StorageError> writeFile(const QString &path, const QByteArray &bytes) = 0;
};

/// The platform's native dialogs and real files (QFileDialog, or the system's own
/// dialogs on Windows; QFile, and QSaveFile on Windows).
class QtNoteStorage : public NoteStorage {
public:
    std::optional<QString> chooseFileToOpen(QWidget *parent) override;
    std::optional<QString> chooseSaveLocation(QWidget *parent, const QString &suggestedName) override;
    std::variant<QByteArray, StorageError> readFile(const QString &path) override;
    std::optional<StorageError> writeFile(const QString &path, const QByteArray &bytes) override;
};

/// Decodes UTF-8 strictly: no value for any byte sequence that is not valid
/// UTF-8. A leading byte-order mark is kept as U+FEFF.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

/// Encodes note text as UTF-8, byte for byte the inverse of decodeUtf8.
QByteArray encodeUtf8(const QString &text);

} // namespace tallyleaf
