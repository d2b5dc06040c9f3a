// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <array>

namespace tallyleaf::keys {

// The labels of the keys that do more than insert their own text.
// U+232B erase to the left, U+2190 and U+2192 arrows, U+23CE return symbol.
inline constexpr QStringView Clear = u"C";
inline constexpr QStringView Backspace = u"\u232B";
inline constexpr QStringView Left = u"\u2190";
inline constexpr QStringView Right = u"\u2192";
inline constexpr QStringView Return = u"\u23CE";
inline constexpr QStringView Evaluate = u"=";
// Constants that insert a numeral rather than their label.
inline constexpr QStringView Pi = u"pi";
inline constexpr QStringView E = u"e";

/// What a key's colours tell: the one primary key, the operators, functions
/// and commands, and the plain digits.
enum class Role { Plain, Secondary, Primary };

/// One key: the label it shows and its role.
struct Key {
    QStringView label;
    Role role;
};

inline constexpr int PageCount = 2;
inline constexpr int RowCount = 5;
inline constexpr int ColumnCount = 5;

using Row = std::array<Key, ColumnCount>;
using Page = std::array<Row, RowCount>;

namespace detail {
inline constexpr Key plain(QStringView label) { return {label, Role::Plain}; }
inline constexpr Key secondary(QStringView label) { return {label, Role::Secondary}; }
} // namespace detail

/// Every key of both pages, row by row from the top.
inline constexpr std::array<Page, PageCount> Table = [] {
    using detail::plain;
    using detail::secondary;
    constexpr Key evaluate{Evaluate, Role::Primary};
    return std::array<Page, PageCount>{{
        {{
            {secondary(Clear), secondary(u"("), secondary(u")"), secondary(Backspace), secondary(u"/")},
            {plain(u"7"), plain(u"8"), plain(u"9"), secondary(u"*"), secondary(Left)},
            {plain(u"4"), plain(u"5"), plain(u"6"), secondary(u"-"), secondary(Right)},
            {plain(u"1"), plain(u"2"), plain(u"3"), secondary(u"+"), secondary(Return)},
            {plain(u"0"), plain(u"00"), plain(u"."), secondary(u"%"), evaluate},
        }},
        {{
            {secondary(u"sin("), secondary(u"cos("), secondary(u"tan("), secondary(u"sqrt("), secondary(Backspace)},
            {secondary(u"log("), secondary(u"ln("), secondary(u"^"), secondary(u"mod"), secondary(Left)},
            {secondary(Pi), secondary(E), secondary(u"abs("), secondary(u"("), secondary(Right)},
            {plain(u"7"), plain(u"8"), plain(u"9"), secondary(u")"), secondary(Return)},
            {plain(u"0"), plain(u"."), plain(u"1"), plain(u"2"), evaluate},
        }},
    }};
}();

/// What a screen reader says for the key labelled `label`: a word for the
/// keys whose labels are symbols, the label itself for the others.
inline QStringView spokenName(QStringView label)
{
    if (label == Backspace)
        return u"Backspace";
    if (label == Left)
        return u"Left";
    if (label == Right)
        return u"Right";
    if (label == Return)
        return u"New line";
    return label;
}

/// The role of the key labelled `label`; Plain for a label no key has.
inline Role roleOf(QStringView label)
{
    for (const Page &page : Table)
        for (const Row &row : page)
            for (const Key &key : row)
                if (key.label == label)
                    return key.role;
    return Role::Plain;
}

} // namespace tallyleaf::keys
