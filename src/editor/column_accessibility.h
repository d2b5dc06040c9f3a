// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

#include <map>
#include <utility>
#include <vector>

namespace tallyleaf {

class LineColumn;

/// Makes the line-number gutter and the results column readable by screen
/// readers; safe to call more than once.
void installColumnAccessibility();

/// Tells screen readers what changed among `column`'s rows in view since they
/// were last told: a new set of rows, or a new name for a row.
void announceShownRows(LineColumn *column);

/// Where the lists send the events of their rows. QAccessible::updateAccessibility
/// by default, which passes them on only while a screen reader's bridge is
/// active; a test that stands in for a reader receives them directly.
using RowEventSink = void (*)(QAccessibleEvent *event);
/// Sends later row events to `sink` and returns the sink it replaces.
RowEventSink setRowEventSink(RowEventSink sink);

/// A column painted by hand, as a reader sees it: a list whose items are the
/// rows in view, each named by what the column shows for its line.
class LineColumnAccessible : public QAccessibleWidget {
public:
    explicit LineColumnAccessible(LineColumn *column);
    ~LineColumnAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    LineColumn *column() const;
    /// Compares the rows in view with the ones last announced and sends the
    /// events for the difference.
    void announceChanges();

private:
    /// The item of line `blockNumber`, made on first use.
    QAccessibleInterface *rowItem(int blockNumber) const;
    std::vector<std::pair<int, QString>> shownRows() const;

    // One item per line a reader has asked about, dropped when its row
    // leaves the view.
    mutable std::map<int, QAccessible::Id> m_items;
    std::vector<std::pair<int, QString>> m_announced;
};

} // namespace tallyleaf
