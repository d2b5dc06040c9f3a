// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/column_accessibility.h"

#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <unordered_map>

#include "editor/line_columns.h"

namespace tallyleaf {

namespace {

// One row of a column: a list item with no object of its own, named by the
// column for its line and placed where the column draws it.
class LineRowAccessible : public QAccessibleInterface {
public:
    // Holds the column and the block number only; name, rectangle and state are asked from the
    // column at each query, so they follow edits and scrolling.
    LineRowAccessible(LineColumn *column, int blockNumber) : m_column(column), m_blockNumber(blockNumber) {}

    int blockNumber() const { return m_blockNumber; }

    bool isValid() const override { return !m_column.isNull(); }
    // With no QObject behind it, a row is known to Qt only by the id it gets when rowItem()
    // registers it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_column ? m_column->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_column); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        // Name is the only text a row offers; other kinds, and a row whose column is gone, give an
        // empty string.
        if (t != QAccessible::Name || !m_column)
            return QString();
        return m_column->rowAccessibleName(m_blockNumber);
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!m_column)
            return QRect();
        const QRect row = m_column->rowRect(m_blockNumber);
        if (row.isNull())
            return QRect();
        // Accessibility rectangles are in screen coordinates, so the corner is mapped and the size
        // kept.
        return QRect(m_column->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // A reader may still hold an item whose row is not drawn; a null row rectangle marks it
        // invisible and offscreen.
        if (!m_column || !m_column->isVisible() || m_column->rowRect(m_blockNumber).isNull()) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

private:
    // Becomes null when the column is destroyed, which isValid() and the other queries check
    // before using it.
    QPointer<LineColumn> m_column;
    int m_blockNumber;
};

// The lists that readers have asked for, by column. A column nobody asked
// about has nobody to tell of its changes.
std::unordered_map<const LineColumn *, LineColumnAccessible *> &liveLists()
{
    static std::unordered_map<const LineColumn *, LineColumnAccessible *> lists;
    return lists;
}

// Row events from announceChanges() go through this pointer; setRowEventSink() can divert them
// from Qt.
RowEventSink rowEventSink = QAccessible::updateAccessibility;

QAccessibleInterface *columnFactory(const QString &, QObject *object)
{
    if (auto *column = qobject_cast<LineColumn *>(object))
        return new LineColumnAccessible(column);
    // Null leaves objects of other types to Qt's remaining factories.
    return nullptr;
}

} // namespace

void installColumnAccessibility()
{
    // The static initialiser runs on the first call only, so the factory is installed once however
    // often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(columnFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

RowEventSink setRowEventSink(RowEventSink sink)
{
    // Returns the previous sink, so a caller can put it back.
    return std::exchange(rowEventSink, sink);
}

void announceShownRows(LineColumn *column)
{
    const auto found = liveLists().find(column);
    if (found != liveLists().end())
        found->second->announceChanges();
}

// The rows shown at construction count as announced, so the first announceChanges() reports only
// differences from them.
LineColumnAccessible::LineColumnAccessible(LineColumn *column)
    : QAccessibleWidget(column, QAccessible::List), m_announced(shownRows())
{
    liveLists()[column] = this;
}

LineColumnAccessible::~LineColumnAccessible()
{
    // The column may be gone already: find this list by value.
    std::erase_if(liveLists(), [this](const auto &entry) { return entry.second == this; });
    // The map holds ids, not pointers; Qt's registry owns the row items, and deleting by id frees
    // them there.
    for (const auto &[blockNumber, id] : m_items)
        QAccessible::deleteAccessibleInterface(id);
}

LineColumn *LineColumnAccessible::column() const
{
    return static_cast<LineColumn *>(widget());
}

std::vector<std::pair<int, QString>> LineColumnAccessible::shownRows() const
{
    std::vector<std::pair<int, QString>> rows;
    for (const int blockNumber : column()->visibleRows())
        rows.emplace_back(blockNumber, column()->rowAccessibleName(blockNumber));
    return rows;
}

// Items are made on first request and kept by block number, so repeated requests for a row in view
// return the same interface. announceChanges() drops them once the row leaves the view.
QAccessibleInterface *LineColumnAccessible::rowItem(int blockNumber) const
{
    const auto found = m_items.find(blockNumber);
    if (found != m_items.end())
        return QAccessible::accessibleInterface(found->second);
    auto *item = new LineRowAccessible(column(), blockNumber);
    m_items.emplace(blockNumber, QAccessible::registerAccessibleInterface(item));
    return item;
}

int LineColumnAccessible::childCount() const
{
    return int(column()->visibleRows().size());
}

QAccessibleInterface *LineColumnAccessible::child(int index) const
{
    // A child index counts visible rows and is not a block number: with blocks 12, 13 and 14 in
    // view, child(1) is block 13.
    const std::vector<int> rows = column()->visibleRows();
    if (index < 0 || size_t(index) >= rows.size())
        return nullptr;
    return rowItem(rows[size_t(index)]);
}

int LineColumnAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *item = dynamic_cast<const LineRowAccessible *>(child);
    // Rows of another column's list are refused even when their block number is also visible here.
    if (!item || item->parent() != this)
        return -1;
    const std::vector<int> rows = column()->visibleRows();
    const auto found = std::ranges::find(rows, item->blockNumber());
    return found == rows.end() ? -1 : int(found - rows.begin());
}

QAccessibleInterface *LineColumnAccessible::childAt(int x, int y) const
{
    const int blockNumber = column()->rowAt(column()->mapFromGlobal(QPoint(x, y)));
    return blockNumber < 0 ? nullptr : rowItem(blockNumber);
}

// Compares the rows now in view with those of the last announcement. If blocks 3 and 4 were
// announced and 4 and 5 are shown now, 3 is reported destroyed if it has an item, 5 created, and 4
// renamed only if its name differs.
void LineColumnAccessible::announceChanges()
{
    std::vector<std::pair<int, QString>> now = shownRows();
    const auto shownIn = [](const std::vector<std::pair<int, QString>> &rows, int blockNumber) {
        return std::ranges::find(rows, blockNumber, &std::pair<int, QString>::first);
    };

    // The rows that left the view, as far as a reader has seen them: each
    // item goes, after the reader was told.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (shownIn(now, it->first) != now.end()) {
            ++it;
            continue;
        }
        // The event refers to the item by its registered id, so it must be sent before the item is
        // deleted.
        if (QAccessibleInterface *item = QAccessible::accessibleInterface(it->second)) {
            QAccessibleEvent event(item, QAccessible::ObjectDestroyed);
            rowEventSink(&event);
        }
        QAccessible::deleteAccessibleInterface(it->second);
        // Erasing yields the next iterator, so only the branch that keeps an item advances it.
        it = m_items.erase(it);
    }

    // Rows that came into view are new items; rows that stayed and read
    // differently now (a new result, or another line after an edit above)
    // change their names.
    for (const auto &[blockNumber, name] : now) {
        const auto before = shownIn(m_announced, blockNumber);
        if (before == m_announced.end()) {
            // rowItem() creates the item here if no reader has asked for it, since the event needs
            // an interface to refer to.
            QAccessibleEvent event(rowItem(blockNumber), QAccessible::ObjectCreated);
            rowEventSink(&event);
        } else if (before->second != name) {
            QAccessibleEvent event(rowItem(blockNumber), QAccessible::NameChanged);
            rowEventSink(&event);
        }
    }
    // Replaced last, because the loop above still compares against the earlier names.
    m_announced = std::move(now);
}

} // namespace tallyleaf
