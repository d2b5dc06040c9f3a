/*
 * Gives the whole application one fixed look and number format, whatever the desktop's own
 * settings. The one function sets name and locale first, then the style, the palette and the font.
 * All of these are application-wide settings, so it needs a constructed QApplication and belongs
 * before the first widget.
 */
#include "app.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>

#include "editor/fonts.h"
#include "editor/icons.h"
#include "editor/theme.h"

namespace tallyleaf {

void applyAppTheme(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Tallyleaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyleaf"));
    // Locales that are default-constructed from here on write 1234.5 with a point as the decimal
    // sign.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Fusion draws the same everywhere and follows the palette below rather
    // than the desktop's theme engine.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette p;
    const QColor onSurface = theme::onSurface;
    p.setColor(QPalette::Window, theme::screenBackground);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, theme::card);
    p.setColor(QPalette::AlternateBase, theme::paleBlue);
    p.setColor(QPalette::Text, theme::nearBlack);
    p.setColor(QPalette::PlaceholderText, theme::resultText);
    p.setColor(QPalette::Button, theme::paleBlue);
    p.setColor(QPalette::ButtonText, theme::darkBlue);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, theme::selection);
    p.setColor(QPalette::HighlightedText, theme::nearBlack);
    p.setColor(QPalette::Link, theme::seed);
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(0xFF2F3033));
    p.setColor(QPalette::ToolTipText, QColor::fromRgba(0xFFF1F0F4));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, theme::paleBlue);
    p.setColor(QPalette::Mid, theme::dotInactive);
    p.setColor(QPalette::Dark, theme::resultText);
    // The alpha comes first: 0x40 is 64 of 255, so black at about a quarter strength.
    p.setColor(QPalette::Shadow, QColor::fromRgba(0x40000000));
    // The calls without a group set every group, so these overrides for disabled widgets must come
    // after them.
    p.setColor(QPalette::Disabled, QPalette::Text, theme::gutterText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, theme::gutterText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, theme::gutterText);
    QApplication::setPalette(p);
    // Tool tips keep a palette of their own, which the application's does not replace.
    QToolTip::setPalette(p);

    icons::ensureLoaded();
    QApplication::setFont(fonts::font(14));
}

} // namespace tallyleaf
