// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tables that the window bench prints: Tallyleaf beside the bare editor,
// with the ratio of the two, ready to paste into the README.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tallyleaf::bench {

/// The figures one measuring process printed, by name ("middle.median",
/// "load", "memory", ...).
using Figures = std::map<std::string, double>;

// Both stay zero when there were no samples. percentiles() fills them by position through a braced
// return, so the order of the two fields matters.
struct Percentiles {
    double median = 0;
    double p95 = 0;
};

// Takes the samples by value because it sorts them; the caller's vector keeps its order.
inline Percentiles percentiles(std::vector<double> samples)
{
    // Without this return, size() - 1 below would wrap around and the lookup would read from an
    // empty vector.
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    // Picks an actual sample by rank and does not interpolate. With 10 samples, 0.5 gives index 5,
    // the sixth smallest, and 0.95 gives 9.5, cut to index 9, the largest. The clamp keeps the
    // index in range even for a q of 1.
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * double(samples.size())))];
    };
    return {at(0.5), at(0.95)};
}

/// One note length: what each program's process printed.
struct NoteRow {
    int lines;
    // Figures from Tallyleaf's process. The keys "timed-out" and "failed" act as flags: only their
    // presence is tested, not their value.
    Figures page;
    Figures bare;
};

/// One long line: Tallyleaf, the bare editor, and the bare editor without
/// wrapping, which shows how much of the cost is the wrapping.
struct LongLineRow {
    int kilobytes;
    Figures page;
    Figures bare;
    // Only "load" and "line.median" are read from this one.
    Figures bareNoWrap;
};

// Puts a comma before each digit that has a multiple of three digits from itself to the end: in
// 12500 that is the 5 at index 2, giving "12,500".
inline std::string withThousands(long long n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

/// A figure with its unit, or why there is none.
inline std::string cell(const Figures &figures, const std::string &name, const char *unit)
{
    // Checked first, so a timeout hides even figures that were printed before it. "failed" is
    // weaker: it shows only where the named figure is absent.
    if (figures.count("timed-out"))
        return "timed out";
    const auto found = figures.find(name);
    if (found == figures.end())
        return figures.count("failed") ? "failed" : "—";
    char text[48];
    const double v = found->second;
    // Keeps about three significant digits: 123.4 becomes "123", 12.34 becomes "12.3" and 1.234
    // becomes "1.23". snprintf cuts the text off if a long unit would overrun the buffer.
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f %s" : v >= 10 ? "%.1f %s" : "%.2f %s", v, unit);
    return text;
}

/// A count, such as of slow turns, or why there is none.
inline std::string countCell(const Figures &figures, const std::string &name)
{
    const auto found = figures.find(name);
    // In both cases cell() returns its reason before it formats a number, so the empty unit is
    // never printed.
    if (found == figures.end() || figures.count("timed-out"))
        return cell(figures, name, "");
    return std::to_string(static_cast<long long>(found->second));
}

// Tallyleaf's figure divided by the bare editor's, so above 1 means Tallyleaf's is larger: 6 ms
// against 4 ms gives "1.50×". A dash stands wherever either side lacks a usable figure; the reason
// is in the neighbouring cells.
inline std::string ratioCell(const Figures &page, const Figures &bare, const std::string &name)
{
    const auto p = page.find(name);
    const auto b = bare.find(name);
    if (p == page.end() || b == bare.end() || page.count("timed-out") || bare.count("timed-out"))
        return "—";
    // Avoids dividing by zero. Two zero figures count as equal; a positive one against zero has no
    // meaningful ratio.
    if (b->second <= 0)
        return p->second <= 0 ? "1.00×" : "—";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f×", p->second / b->second);
    return text;
}

/// Three columns: Tallyleaf, bare, ratio.
inline std::string triple(const Figures &page, const Figures &bare, const std::string &name, const char *unit)
{
    // Starts with a separator but ends without one, so calls can be chained; the caller closes the
    // row with " |".
    return " | " + cell(page, name, unit) + " | " + cell(bare, name, unit) + " | " + ratioCell(page, bare, name);
}

inline const char *positionLabel(const std::string &position)
{
    if (position == "middle")
        return "middle line, in view";
    if (position == "top")
        return "line 1, viewing the top";
    if (position == "end")
        return "last line, viewing the end";
    // Any name other than the three above ends up here, so a new position needs its own branch.
    return "widest line (middle), in view";
}

// Builds two Markdown tables and then three lists from the same rows. Each header, its separator
// line and the cells added per row must agree in number and order: 17 columns in the first table,
// 16 in the second.
inline std::string noteTables(const std::vector<NoteRow> &rows)
{
    std::string out;
    out += "| Lines | Edit position | Key press median, Tallyleaf | bare | ratio | p95, Tallyleaf | bare | ratio "
           "| Longest stall after a key, Tallyleaf | bare | ratio | the same in processor time, Tallyleaf | bare "
           "| Turns over 16 ms in 2 s after the last key, Tallyleaf | bare | the same in processor time, Tallyleaf "
           "| bare |\n";
    out += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const NoteRow &row : rows) {
        // The position is both the prefix of the figure names, as in "middle.median", and the key
        // for the label. It is a std::string because two character pointers could not be joined
        // with +.
        for (const std::string position : {"middle", "top", "end", "widest"}) {
            out += "| " + withThousands(row.lines) + " | " + positionLabel(position);
            out += triple(row.page, row.bare, position + ".median", "ms");
            out += triple(row.page, row.bare, position + ".p95", "ms");
            out += triple(row.page, row.bare, position + ".stall", "ms");
            out += " | " + cell(row.page, position + ".stallCpu", "ms") + " | " + cell(row.bare, position + ".stallCpu", "ms");
            out += " | " + countCell(row.page, position + ".slowTurns") + " | " + countCell(row.bare, position + ".slowTurns");
            out += " | " + countCell(row.page, position + ".slowTurnsCpu") + " | "
                + countCell(row.bare, position + ".slowTurnsCpu");
            out += " |\n";
        }
    }
    // The leading newline leaves a blank line that ends the previous table.
    out += "\n| Lines | Load, Tallyleaf | bare | ratio | Longest stall after load, Tallyleaf | bare | ratio "
           "| the same in processor time, Tallyleaf | bare | Turns over 16 ms in 2 s after load, Tallyleaf | bare "
           "| the same in processor time, Tallyleaf | bare | Peak memory, Tallyleaf | bare | ratio |\n";
    out += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const NoteRow &row : rows) {
        out += "| " + withThousands(row.lines);
        out += triple(row.page, row.bare, "load", "ms");
        out += triple(row.page, row.bare, "load.stall", "ms");
        out += " | " + cell(row.page, "load.stallCpu", "ms") + " | " + cell(row.bare, "load.stallCpu", "ms");
        out += " | " + countCell(row.page, "load.slowTurns") + " | " + countCell(row.bare, "load.slowTurns");
        out += " | " + countCell(row.page, "load.slowTurnsCpu") + " | " + countCell(row.bare, "load.slowTurnsCpu");
        out += triple(row.page, row.bare, "memory", "MiB");
        out += " |\n";
    }
    out += "\nBackground evaluation after the load, per line: all told in the slices (reading the line from the "
           "document included) and the engine's evaluation alone (one line in 16 timed):\n\n";
    // This list and the two after it read only Tallyleaf's figures.
    for (const NoteRow &row : rows)
        out += "- " + withThousands(row.lines) + " lines: " + cell(row.page, "load.sliceNsPerLine", "ns") + " a line, of which "
            + cell(row.page, "load.engineNsPerLine", "ns") + " in the engine\n";
    out += "\nBackground slices of Tallyleaf, after the load and after the keys at each position: the longest "
           "slice; the longest stretch between two looks at the clock in any slice (64 lines), beside the average "
           "stretch. A long slice that is mostly one long stretch was held up once, not slowed throughout:\n\n";
    for (const NoteRow &row : rows) {
        out += "- " + withThousands(row.lines) + " lines:";
        // "widest" must stay last, since it is the phase that ends the line; the others end with a
        // semicolon.
        for (const std::string phase : {"load", "middle", "top", "end", "widest"})
            out += " " + phase + " " + cell(row.page, phase + ".longestSlice", "ms") + ", stretch "
                + cell(row.page, phase + ".longestStretch", "ms") + " (average "
                + cell(row.page, phase + ".averageStretch", "ms") + ")" + (phase == "widest" ? "\n" : ";");
    }
    out += "\nWidth of each edited line with the typed \"7\" (the note's widest line in px, from the page's "
           "process):\n\n";
    for (const NoteRow &row : rows) {
        // "widest.note" is the width of the note's widest line, while "widest.width" below belongs
        // to the line edited at that position.
        out += "- " + withThousands(row.lines) + " lines: widest " + cell(row.page, "widest.note", "px") + "; ";
        for (const std::string position : {"middle", "top", "end", "widest"})
            out += position + " " + cell(row.page, position + ".width", "px") + (position == "widest" ? "\n" : ", ");
    }
    return out;
}

// One row of 14 cells per line length. Key figures use the prefix "line" here, as there is only
// one line to edit.
inline std::string longLineTable(const std::vector<LongLineRow> &rows)
{
    std::string out;
    out += "| One line of | Load, Tallyleaf | bare | ratio | Key press median, Tallyleaf | bare | ratio "
           "| p95, Tallyleaf | bare | ratio | Bare without wrapping: load | key press median "
           "| Peak memory, Tallyleaf | bare |\n";
    out += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const LongLineRow &row : rows) {
        out += "| " + withThousands(row.kilobytes) + " KiB";
        out += triple(row.page, row.bare, "load", "ms");
        out += triple(row.page, row.bare, "line.median", "ms");
        out += triple(row.page, row.bare, "line.p95", "ms");
        // These two cells have no ratio; they are read against the wrapped bare editor's load and
        // median in the same row.
        out += " | " + cell(row.bareNoWrap, "load", "ms") + " | " + cell(row.bareNoWrap, "line.median", "ms");
        out += " | " + cell(row.page, "memory", "MiB") + " | " + cell(row.bare, "memory", "MiB") + " |\n";
    }
    return out;
}

} // namespace tallyleaf::bench
