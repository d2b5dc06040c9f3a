// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads a manual page's source as the reader sees it, so that tests can hold
// a program's --help, its manual page and the README together.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf::manpage {

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The text of one roff source line as man shows it: a font macro dropped,
/// its arguments joined (without spaces for the alternating fonts such as
/// .BR, with them for .B and .I), quotes removed, "\-" shown as "-".
inline std::string roffText(std::string_view line)
{
    bool alternating = false;
    if (line.starts_with('.')) {
        const std::size_t space = line.find(' ');
        const std::string_view macro = line.substr(1, space == std::string_view::npos ? line.size() : space - 1);
        alternating = macro.size() == 2;
        line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    }
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            if (next != 'c')
                word.push_back(next == '-' ? '-' : next);
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    std::string text;
    for (const std::string &each : words) {
        if (!text.empty() && !alternating)
            text.push_back(' ');
        text += each;
    }
    return text;
}

/// The source lines of section `name`, from its ".SH" to the next.
inline std::vector<std::string> section(const std::string &page, std::string_view name)
{
    std::vector<std::string> lines;
    bool inside = false;
    std::size_t start = 0;
    while (start < page.size()) {
        std::size_t end = page.find('\n', start);
        if (end == std::string::npos)
            end = page.size();
        const std::string_view line(page.data() + start, end - start);
        if (line.starts_with(".SH "))
            inside = line.substr(4) == name;
        else if (inside)
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

/// The synopsis as one line of text.
inline std::string synopsis(const std::string &page)
{
    std::string text;
    for (const std::string &line : section(page, "SYNOPSIS")) {
        if (!text.empty())
            text.push_back(' ');
        text += roffText(line);
    }
    return text;
}

/// What the OPTIONS section lists: the tag line after each ".TP".
inline std::vector<std::string> options(const std::string &page)
{
    std::vector<std::string> names;
    const std::vector<std::string> lines = section(page, "OPTIONS");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == ".TP")
            names.push_back(roffText(lines[i + 1]));
    }
    return names;
}

/// The options a --help text lists: each line indented by two spaces, up to
/// the two spaces that start its description, in the part after `heading`
/// (a line of its own, or empty for the whole text) up to a blank line.
inline std::vector<std::string> helpOptions(std::string_view help, std::string_view heading)
{
    std::vector<std::string> names;
    bool inside = heading.empty();
    std::size_t start = 0;
    while (start < help.size()) {
        std::size_t end = help.find('\n', start);
        if (end == std::string_view::npos)
            end = help.size();
        const std::string_view line = help.substr(start, end - start);
        start = end + 1;
        if (!inside) {
            inside = line == heading;
            continue;
        }
        if (line.empty() && !heading.empty())
            break;
        if (!line.starts_with("  ") || line.starts_with("   "))
            continue;
        const std::string_view rest = line.substr(2);
        names.emplace_back(rest.substr(0, rest.find("  ")));
    }
    return names;
}

} // namespace tallyleaf::manpage
