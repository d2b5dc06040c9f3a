#include "style/icons.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace tallyleaf::icons {

namespace {

QString &familyName()
{
    static QString family;
    return family;
}

// Draws a glyph of the icon font at whatever size and pixel ratio Qt asks for,
// so icons stay sharp on high-density screens.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(char16_t glyph, const QColor &color) : m_glyph(glyph), m_color(color) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(color);
        painter->setFont(font(qMin(rect.width(), rect.height())));
        painter->drawText(rect, Qt::AlignCenter, QString(QChar(m_glyph)));
        painter->restore();
    }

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

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    char16_t m_glyph;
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

} // namespace tallyleaf::icons
