// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/windows_clipboard.h"

#include <QMimeData>

namespace tallyleaf::windowsclipboard {

QString outgoing(QStringView noteText)
{
    QString text;
    // Room for one CR per LF, the most the loop can add.
    text.reserve(noteText.size() + noteText.count(u'\n'));
    QChar previous;
    for (const QChar c : noteText) {
        // `previous` starts as a null character, so a leading LF gains a CR too: "\na\r\n" becomes
        // "\r\na\r\n".
        if (c == u'\n' && previous != u'\r')
            text += u'\r';
        text += c;
        previous = c;
    }
    return text;
}

QString incoming(QStringView text, QStringView lineBreak)
{
    QString note;
    note.reserve(text.size() + text.count(u'\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The pair is consumed whole, so its LF adds no second break; a CR at the very end is
        // copied.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            note += lineBreak;
            ++i;
        } else if (c == u'\n') {
            note += lineBreak;
        } else {
            note += c;
        }
    }
    return note;
}

void fill(QMimeData &data, const QString &noteText)
{
    data.setText(outgoing(noteText));
    data.setData(QString::fromLatin1(NoteFormat), noteText.toUtf8());
}

QString pasted(const QMimeData &data, QStringView lineBreak)
{
    const QString format = QString::fromLatin1(NoteFormat);
    // The exact format goes first, because the plain text no longer shows which breaks were bare
    // LF.
    if (data.hasFormat(format))
        return QString::fromUtf8(data.data(format));
    return incoming(data.text(), lineBreak);
}

} // namespace tallyleaf::windowsclipboard
