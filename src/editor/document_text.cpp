#include "document_text.h"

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

} // namespace tallyleaf::documenttext
