// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the keypad tests share: the panel's expected geometry and colours,
// a window that holds the keypad as below the note card, and helpers that
// turn and inspect its pages.

#include <QApplication>
#include <QColor>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

#include "keypad/calc_keypad.h"

namespace tallyleaf::testing {

inline constexpr int Side = 10;     // panel padding left and right
inline constexpr int Top = 8;       // panel padding above the pages
inline constexpr int KeyInset = 4;  // space around every key
inline constexpr int RowPitch = 58; // one row: the key and the space above and below it

inline const QColor accent = QColor::fromRgba(0xFF2A5CAA);
inline const QColor paleBlue = QColor::fromRgba(0xFFE7EDF8);
inline const QColor darkBlue = QColor::fromRgba(0xFF1E3A6D);
inline const QColor nearBlack = QColor::fromRgba(0xFF0F172A);
inline const QColor dotGrey = QColor::fromRgba(0xFFCBD5E1);

inline bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The widget that holds both pages side by side.
inline QWidget *pagedArea(const CalcKeypad &pad)
{
    return pad.key(0, 0, 0)->parentWidget()->parentWidget();
}

// True once page `page` fills the paged area exactly.
inline bool settledOn(const CalcKeypad &pad, int page)
{
    return pad.key(page, 0, 0)->mapTo(&pad, QPoint(0, 0)).x() == Side + KeyInset;
}

inline void sendWheel(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint pixels = {}, ulong time = 0)
{
    const QPointF pos = QRectF(target->rect()).center();
    QWheelEvent event(pos, target->mapToGlobal(pos), pixels, angle, Qt::NoButton, modifiers, phase, false);
    event.setTimestamp(time);
    // Delivered as from the window system, so that a key passes it on to its
    // parents (sendEvent would make it a synthetic event, which stays put).
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

/// A shown window with the keypad at its bottom, 420 x 326; `pad` is set to
/// the keypad. Records a failure and gives no window when it is not shown.
inline std::unique_ptr<QWidget> keypadWindow(CalcKeypad *&pad)
{
    auto window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    pad = new CalcKeypad(window.get());
    column->addWidget(pad, 0, Qt::AlignBottom);
    window->resize(420, 326);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        QTest::qFail("the keypad's window was not shown", __FILE__, __LINE__);
        return nullptr;
    }
    return window;
}

/// Resizes the keypad's window; the keypad takes the whole width.
inline void resizeKeypadWindow(QWidget &window, const CalcKeypad &pad, int width, int height = 326)
{
    window.resize(width, height);
    QCOMPARE(pad.width(), width);
}

/// Turns `pad` to `page` with the horizontal wheel and waits until it is in place.
inline void turnTo(CalcKeypad &pad, int page)
{
    if (pad.page() != page)
        sendWheel(pad.key(0, 2, 2), QPoint(page > pad.page() ? -120 : 120, 0));
    QTRY_COMPARE(pad.page(), page);
    QTRY_VERIFY(settledOn(pad, page));
}

} // namespace tallyleaf::testing
