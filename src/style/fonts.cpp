// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <cmath>

namespace tallyleaf::fonts {

namespace {

constexpr auto FontResource = ":/fonts/DejaVuSans.ttf";
constexpr auto MediumFontResource = ":/fonts/Roboto-Medium.ttf";
constexpr auto FamilyName = "Tallyleaf Sans";
// The medium face is a family of its own: asked for by this name it is the
// only face there is, so no platform's font matching can hand out the regular
// face instead (Windows matches a family's faces by weight in its own way and
// drew the regular one).
constexpr auto MediumFamilyName = "Tallyleaf Sans Medium";
// The regular face once more under a name of its own: the families after the
// first are where Qt looks for a character the chosen face lacks, so the
// medium face, which has no keypad symbols, borrows them from here.
constexpr auto SymbolsFamilyName = "Tallyleaf Sans Symbols";

QStringList &loadedFamilies()
{
    static QStringList families;
    return families;
}

QStringList &mediumFamilies()
{
    static QStringList families;
    return families;
}

/// Registers the face in `resource` as `family` in `style`; the family name
/// it got, or an empty one.
QString addFace(const char *resource, const char *family, const QString &style)
{
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray patched = withLineHeight(file.readAll(), NoteLineHeight, QString::fromLatin1(family), style);
    const int id = patched.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(patched);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

quint16 read16(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

quint32 read32(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

void write16(QByteArray &data, qsizetype at, qint32 value)
{
    qToBigEndian<quint16>(quint16(value), data.data() + at);
}

void write32(QByteArray &data, qsizetype at, quint32 value)
{
    qToBigEndian<quint32>(value, data.data() + at);
}

struct TableRecord {
    qsizetype recordAt = -1; // where the directory entry is
    qsizetype offset = 0;
    qsizetype length = 0;
};

TableRecord findTable(const QByteArray &data, const char tag[4])
{
    if (data.size() < 12)
        return {};
    const int count = read16(data, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 12 + 16 * qsizetype(i);
        if (at + 16 > data.size())
            return {};
        if (memcmp(data.constData() + at, tag, 4) == 0) {
            TableRecord r {at, qsizetype(read32(data, at + 8)), qsizetype(read32(data, at + 12))};
            if (r.offset < 0 || r.offset + r.length > data.size())
                return {};
            return r;
        }
    }
    return {};
}

// A 'name' table that names the face `family` in `style` for every platform
// that reads Windows Unicode names.
QByteArray nameTable(const QString &family, const QString &style)
{
    const QString fullName = style == u"Regular" ? family : family + u' ' + style;
    const QString postScript = QString(family).remove(u' ') + u'-' + style;
    const QList<std::pair<int, QString>> names {{1, family}, {2, style}, {4, fullName}, {6, postScript}};
    QByteArray strings;
    QByteArray table(6 + 12 * names.size(), '\0');
    write16(table, 0, 0);
    write16(table, 2, qint32(names.size()));
    write16(table, 4, qint32(table.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        QByteArray utf16be;
        for (QChar c : names[i].second) {
            utf16be.append(char(c.unicode() >> 8));
            utf16be.append(char(c.unicode() & 0xFF));
        }
        const qsizetype at = 6 + 12 * i;
        write16(table, at, 3);          // platform: Windows
        write16(table, at + 2, 1);      // encoding: Unicode BMP
        write16(table, at + 4, 0x409);  // language: English (United States)
        write16(table, at + 6, names[i].first);
        write16(table, at + 8, qint32(utf16be.size()));
        write16(table, at + 10, qint32(strings.size()));
        strings.append(utf16be);
    }
    return table + strings;
}

} // namespace

QByteArray withLineHeight(const QByteArray &ttf, double lineHeight, const QString &family, const QString &style)
{
    QByteArray data = ttf;
    const TableRecord head = findTable(data, "head");
    const TableRecord hhea = findTable(data, "hhea");
    const TableRecord os2 = findTable(data, "OS/2");
    const TableRecord name = findTable(data, "name");
    if (head.recordAt < 0 || hhea.recordAt < 0 || os2.recordAt < 0 || name.recordAt < 0 || head.length < 20
        || hhea.length < 10 || os2.length < 78)
        return {};

    const double unitsPerEm = read16(data, head.offset + 18);
    const double ascent = qint16(read16(data, hhea.offset + 4));
    const double descent = -double(qint16(read16(data, hhea.offset + 6)));
    if (unitsPerEm <= 0 || ascent <= 0 || descent < 0)
        return {};
    const double scale = lineHeight * unitsPerEm / (ascent + descent);
    const qint32 newAscent = qint32(std::lround(ascent * scale));
    const qint32 newDescent = qint32(std::lround(lineHeight * unitsPerEm)) - newAscent;

    // Every table that text engines read line metrics from says the same.
    write16(data, hhea.offset + 4, newAscent);
    write16(data, hhea.offset + 6, -newDescent);
    write16(data, hhea.offset + 8, 0);
    write16(data, os2.offset + 62, read16(data, os2.offset + 62) | 0x80); // use typographic metrics
    write16(data, os2.offset + 68, newAscent);
    write16(data, os2.offset + 70, -newDescent);
    write16(data, os2.offset + 72, 0);
    write16(data, os2.offset + 74, newAscent);
    write16(data, os2.offset + 76, newDescent);

    // A face of its own name, so it never stands in for the installed font.
    while (data.size() % 4)
        data.append('\0');
    const QByteArray names = nameTable(family, style);
    write32(data, name.recordAt + 8, quint32(data.size()));
    write32(data, name.recordAt + 12, quint32(names.size()));
    data.append(names);
    return data;
}

void ensureLoaded()
{
    if (!loadedFamilies().isEmpty())
        return;
    QStringList families;
    QStringList medium;
    const QString family = addFace(FontResource, FamilyName, QStringLiteral("Regular"));
    if (!family.isEmpty()) {
        families << family;
        const QString mediumFamily = addFace(MediumFontResource, MediumFamilyName, QStringLiteral("Medium"));
        const QString symbols = addFace(FontResource, SymbolsFamilyName, QStringLiteral("Regular"));
        if (!mediumFamily.isEmpty())
            medium << mediumFamily;
        if (!symbols.isEmpty()) {
            families << symbols;
            medium << symbols;
        }
    } else {
        families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    loadedFamilies() = families;
    // Without the medium face, the regular family in medium weight.
    mediumFamilies() = medium.isEmpty() || medium.first() != QLatin1String(MediumFamilyName) ? families : medium;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    ensureLoaded();
    QFont f;
    f.setFamilies(loadedFamilies());
    f.setPixelSize(pixelSize);
    if (weight == QFont::Medium)
        return medium(f);
    f.setWeight(weight);
    return f;
}

QFont medium(QFont base)
{
    ensureLoaded();
    base.setFamilies(mediumFamilies());
    base.setWeight(QFont::Medium);
    return base;
}

QString mediumFamily()
{
    ensureLoaded();
    return mediumFamilies().first();
}

} // namespace tallyleaf::fonts
