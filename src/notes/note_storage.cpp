#include "notes/note_storage.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStringDecoder>

namespace tallyleaf {

std::optional<QString> QtNoteStorage::chooseFileToOpen(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Text files (*.txt *.md *.note)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtNoteStorage::chooseSaveLocation(QWidget *parent, const QString &suggestedName)
{
    // A bare file name as the start "directory" only suggests the name: the
    // dialog opens wherever it likes and nothing is appended to the answer.
    const QString path = QFileDialog::getSaveFileName(parent, QString(), suggestedName);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::variant<QByteArray, StorageError> QtNoteStorage::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return StorageError{file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return StorageError{file.errorString()};
    return bytes;
}

std::optional<StorageError> QtNoteStorage::writeFile(const QString &path, const QByteArray &bytes)
{
    // The text goes to a temporary file beside the target, which replaces the
    // old file only once every byte is written; a failure at any point leaves
    // the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return StorageError{file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return StorageError{reason};
    }
    if (!file.commit())
        return StorageError{file.errorString()};
    return std::nullopt;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless so that a sequence cut off at the end counts as an error, and
    // ConvertInitialBom so that a byte-order mark stays in the text and is
    // written back on save.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray encodeUtf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace tallyleaf
