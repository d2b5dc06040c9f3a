#include "editor/document_text.h"

#include <QTextDocument>

namespace tallyleaf::documenttext {

QString toDocument(QString noteText)
{
    for (QChar &c : noteText) {
        switch (c.unicode()) {
        case u'\r': c = QChar(CarriageReturnStandIn); break;
        case QChar::ParagraphSeparator: c = QChar(ParagraphSeparatorStandIn); break;
        case 0xFDD0: c = QChar(BeginFrameStandIn); break;
        case 0xFDD1: c = QChar(EndFrameStandIn); break;
        default: break;
        }
    }
    return noteText;
}

QString noteText(const QTextDocument &document)
{
    // The raw text keeps no-break spaces and line separators as they are
    // (toPlainText would change both); blocks are joined by paragraph
    // separators.
    QString text = document.toRawText();
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator)
            c = QChar(u'\n');
        else if (u >= CarriageReturnStandIn && u <= EndFrameStandIn)
            c = noteChar(c);
    }
    return text;
}

std::vector<std::u16string_view> noteLines(QString &raw)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(raw.constData());
    const char16_t *const end = begin + raw.size();
    std::vector<std::u16string_view> lines;
    lines.reserve(size_t(raw.size() / 16 + 1));
    bool standIns = false;
    const char16_t *lineStart = begin;
    for (const char16_t *p = begin; p != end; ++p) {
        const char16_t u = *p;
        if (u < QChar::ParagraphSeparator)
            continue;
        if (u == QChar::ParagraphSeparator) {
            lines.emplace_back(lineStart, size_t(p - lineStart));
            lineStart = p + 1;
        } else if (u >= CarriageReturnStandIn && u <= EndFrameStandIn) {
            standIns = true;
        }
    }
    lines.emplace_back(lineStart, size_t(end - lineStart));
    if (!standIns)
        return lines;
    // Rare: a note with carriage returns. Map them back and take the views
    // again over the changed text.
    for (QChar &c : raw)
        c = noteChar(c);
    const char16_t *mapped = reinterpret_cast<const char16_t *>(raw.constData());
    for (std::u16string_view &line : lines)
        line = std::u16string_view(mapped + (line.data() - begin), line.size());
    return lines;
}

} // namespace tallyleaf::documenttext
