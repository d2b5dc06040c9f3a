// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/document_text.h"

#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <vector>

namespace tallyleaf::documenttext {

namespace {

constexpr auto HolderName = "tallyleafStandIns";

bool isBreaking(char16_t c)
{
    return std::find(std::begin(BreakingChars), std::end(BreakingChars), c) != std::end(BreakingChars);
}

/// Every code unit that may stand in for another, best first. The first ones
/// are unassigned and ignorable, so the text engine draws them as nothing;
/// then the noncharacters, the private use area, the rest of the basic
/// plane, and last the surrogates, which are only ever needed by a note that
/// holds nearly every character there is. A line feed is the document's own
/// block break, so it is never one.
const std::vector<char16_t> &candidates()
{
    static const std::vector<char16_t> order = [] {
        std::vector<char16_t> out;
        std::bitset<0x10000> taken;
        auto add = [&](char32_t from, char32_t to) {
            for (char32_t c = from; c <= to; ++c) {
                const auto u = char16_t(c);
                if (taken.test(u) || u == u'\n' || isBreaking(u))
                    continue;
                taken.set(u);
                out.push_back(u);
            }
        };
        add(0xFFF0, 0xFFF8);
        add(0x2065, 0x2065);
        add(0xFDD2, 0xFDEF);
        add(0xE000, 0xF8FF);
        add(0xF900, 0xFFFF);
        add(0x0000, 0xD7FF);
        add(0xD800, 0xDFFF);
        return out;
    }();
    return order;
}

/// The stand-ins of a document, kept with it as a child object.
class Holder : public QObject {
public:
    explicit Holder(QTextDocument *document) : QObject(document) { setObjectName(QLatin1String(HolderName)); }
    StandIns standIns;
};

Holder *findHolder(const QTextDocument &document)
{
    return static_cast<Holder *>(document.findChild<QObject *>(QLatin1String(HolderName), Qt::FindDirectChildrenOnly));
}

StandIns &holderOf(QTextDocument &document)
{
    Holder *holder = findHolder(document);
    if (!holder)
        holder = new Holder(&document);
    return holder->standIns;
}

} // namespace

StandIns::StandIns()
{
    reset({});
}

void StandIns::toNote(char16_t *begin, char16_t *end) const
{
    if (!any())
        return;
    for (char16_t *p = begin; p != end; ++p)
        *p = noteChar(*p);
}

void StandIns::toNote(QString &text) const
{
    if (!any())
        return;
    char16_t *data = reinterpret_cast<char16_t *>(text.data());
    toNote(data, data + text.size());
}

void StandIns::reset(QStringView noteText)
{
    m_used.reset();
    m_isStandIn.reset();
    m_needs.reset();
    m_noteFor.clear();
    m_standInFor.clear();
    m_lowestStandIn = 0xFFFF;
    m_nextCandidate = 0;
    for (char16_t c : BreakingChars)
        m_needs.set(c);
    for (QChar c : noteText)
        m_used.set(c.unicode());
}

std::optional<char16_t> StandIns::nextFreeCodeUnit()
{
    // Code units only ever become used, so one that was passed over once
    // never becomes free again.
    const std::vector<char16_t> &order = candidates();
    while (m_nextCandidate < qsizetype(order.size())) {
        const char16_t c = order[size_t(m_nextCandidate)];
        if (!m_used.test(c))
            return c;
        ++m_nextCandidate;
    }
    return std::nullopt;
}

std::optional<QString> StandIns::toDocument(QString noteText)
{
    // First everything that goes in as itself is marked as held, so no code
    // unit of this text can become a stand-in for another one.
    bool needsStandIns = false;
    for (QChar c : noteText) {
        if (m_needs.test(c.unicode()))
            needsStandIns = true;
        else
            m_used.set(c.unicode());
    }
    if (!needsStandIns)
        return noteText;
    for (QChar &qc : noteText) {
        const char16_t c = qc.unicode();
        if (!m_needs.test(c))
            continue;
        auto found = m_standInFor.constFind(c);
        if (found == m_standInFor.constEnd()) {
            const std::optional<char16_t> free = nextFreeCodeUnit();
            if (!free)
                return std::nullopt;
            m_used.set(*free);
            m_isStandIn.set(*free);
            // From now on a note character of this code unit needs a stand-in
            // too, as the document's one now means something else.
            m_needs.set(*free);
            m_noteFor.insert(*free, c);
            found = m_standInFor.insert(c, *free);
            m_lowestStandIn = std::min(m_lowestStandIn, *free);
        }
        qc = QChar(*found);
    }
    return noteText;
}

const StandIns &standIns(const QTextDocument &document)
{
    static const StandIns none;
    const Holder *holder = findHolder(document);
    return holder ? holder->standIns : none;
}

QString startNote(QTextDocument &document, const QString &noteText)
{
    StandIns &standIns = holderOf(document);
    standIns.reset(noteText);
    if (std::optional<QString> text = standIns.toDocument(noteText))
        return *std::move(text);
    // A note that uses nearly every code unit there is: its breaking
    // characters show as replacement characters rather than breaking lines.
    QString safe = noteText;
    for (QChar &c : safe) {
        if (isBreaking(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    standIns.reset(safe);
    return standIns.toDocument(safe).value_or(QString());
}

bool canHold(QStringView noteText)
{
    auto standIns = std::make_unique<StandIns>();
    standIns->reset(noteText);
    return standIns->toDocument(noteText.toString()).has_value();
}

std::optional<QString> toDocument(QTextDocument &document, QString noteText)
{
    return holderOf(document).toDocument(std::move(noteText));
}

QString noteText(const StandIns &standIns, QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        c = QChar(u == QChar::ParagraphSeparator ? u'\n' : standIns.noteChar(u));
    }
    return out;
}

QString noteText(const QTextDocument &document)
{
    // The raw text keeps no-break spaces and line separators as they are
    // (toPlainText would change both); blocks are joined by paragraph
    // separators.
    return noteText(standIns(document), document.toRawText());
}

} // namespace tallyleaf::documenttext
