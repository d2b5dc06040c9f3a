// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/icons.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tallyleaf::icons {

namespace {

QString &familyName()
{
    static QString family;
    return family;
}

// Pixmaps drawn by the engine's paint(), at the size and pixel ratio asked for.
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

protected:
    /// `color` as drawn in `mode`: faded when disabled.
    static QColor colorIn(QColor color, QIcon::Mode mode)
    {
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        return color;
    }
};

// Draws a glyph of the icon font at whatever size and pixel ratio Qt asks for,
// so icons stay sharp on high-density screens.
class GlyphIconEngine final : public PaintedIconEngine {
public:
    GlyphIconEngine(char16_t glyph, const QColor &color) : m_glyph(glyph), m_color(color) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor color = colorIn(m_color, mode);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(color);
        painter->setFont(font(qMin(rect.width(), rect.height())));
        painter->drawText(rect, Qt::AlignCenter, QString(QChar(m_glyph)));
        painter->restore();
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    char16_t m_glyph;
    QColor m_color;
};

// The outlined shapes, stroked 2 units wide on a 24-unit square like the
// font's glyphs, filled where the shape has a solid part.
class OutlineIconEngine final : public PaintedIconEngine {
public:
    OutlineIconEngine(Outline shape, const QColor &color) : m_shape(shape), m_color(color) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor color = colorIn(m_color, mode);
        constexpr qreal Grid = 24;
        const qreal side = qMin(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / Grid, side / Grid);
        painter->setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        switch (m_shape) {
        case Outline::NoteAdd: drawNoteAdd(*painter); break;
        case Outline::Save: drawSave(*painter, color, false); break;
        case Outline::SaveAs: drawSave(*painter, color, true); break;
        }
        painter->restore();
    }

    QIconEngine *clone() const override { return new OutlineIconEngine(m_shape, m_color); }

private:
    // A sheet with its top right corner folded, and a plus on it.
    static void drawNoteAdd(QPainter &painter)
    {
        QPainterPath sheet;
        sheet.moveTo(5, 3);
        sheet.lineTo(13.5, 3);
        sheet.lineTo(19, 8.5);
        sheet.lineTo(19, 21);
        sheet.lineTo(5, 21);
        sheet.closeSubpath();
        painter.drawPath(sheet);
        painter.drawPolyline(QPolygonF{QPointF(13, 3), QPointF(13, 9), QPointF(19, 9)});
        painter.drawLine(QPointF(12, 11), QPointF(12, 19));
        painter.drawLine(QPointF(8, 15), QPointF(16, 15));
    }

    // A floppy disk: the body with its cut corner, a solid label and the
    // hub. Save as leaves the bottom right corner open for a pencil.
    static void drawSave(QPainter &painter, const QColor &color, bool withPencil)
    {
        QPainterPath body;
        if (withPencil) {
            body.moveTo(20, 11);
        } else {
            body.moveTo(4, 20);
            body.lineTo(20, 20);
        }
        body.lineTo(20, 7.5);
        body.lineTo(16.5, 4);
        body.lineTo(4, 4);
        body.lineTo(4, 20);
        if (withPencil)
            body.lineTo(11, 20);
        else
            body.closeSubpath();
        painter.drawPath(body);
        painter.fillRect(QRectF(6, 6, 9, 4), color);
        painter.drawEllipse(QPointF(12, 15), 2, 2);
        if (withPencil) {
            // The pencil: a slanted stroke ending in a point.
            QPainterPath pencil;
            pencil.moveTo(13, 22);
            pencil.lineTo(13.6, 19.4);
            pencil.lineTo(20.2, 12.8);
            pencil.lineTo(22.2, 14.8);
            pencil.lineTo(15.6, 21.4);
            pencil.closeSubpath();
            painter.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawPath(pencil);
        }
    }

    Outline m_shape;
    QColor m_color;
};

} // namespace

void ensureLoaded()
{
    if (!familyName().isEmpty())
        return;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    familyName() = families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
}

QFont font(int pixelSize)
{
    ensureLoaded();
    QFont f(familyName());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon icon(char16_t glyph, const QColor &color)
{
    ensureLoaded();
    return QIcon(new GlyphIconEngine(glyph, color));
}

QIcon icon(Outline shape, const QColor &color)
{
    return QIcon(new OutlineIconEngine(shape, color));
}

} // namespace tallyleaf::icons
