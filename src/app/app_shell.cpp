// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_shell.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>

#include "style/fonts.h"
#include "style/icons.h"
#include "style/theme.h"

namespace tallyleaf {

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tallyleaf"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLYLEAF_VERSION));
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

void applyAppTheme(QApplication &app)
{
    setApplicationIdentity();
    // The window's caption is the page's title, which names the program
    // already; with an empty display name the platform appends nothing to it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
    // The desktop entry's name, so a task bar finds the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tallyleaf.Tallyleaf"));
    QApplication::setWindowIcon(applicationIcon());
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
    p.setColor(QPalette::ToolTipBase, theme::inverseSurface);
    p.setColor(QPalette::ToolTipText, theme::inverseOnSurface);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, theme::paleBlue);
    p.setColor(QPalette::Mid, theme::dotInactive);
    p.setColor(QPalette::Dark, theme::resultText);
    p.setColor(QPalette::Shadow, theme::paletteShadow);
    p.setColor(QPalette::Disabled, QPalette::Text, theme::gutterText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, theme::gutterText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, theme::gutterText);
    QApplication::setPalette(p);
    QToolTip::setPalette(p);

    icons::ensureLoaded();
    QApplication::setFont(fonts::font(theme::TextPixels));
}

} // namespace tallyleaf
