// SPDX-License-Identifier: GPL-3.0-or-later
#include "note_stream.h"

#include "engine/number_format.h"
#include "engine/utf8.h"

#include <algorithm>
#include <cstring>

namespace tallyleaf::cli {

// Turns the UTF-8 bytes of a note into result text, one output line for each note line evaluated.
// evaluateLine decodes a line to UTF-16 and passes it to the evaluator; feed calls it for each
// line ended by a line feed, and finish for the rest. The first failure is kept in the stream, and
// from then on evaluateLine refuses every line.
void appendResultText(const LineOutcome &outcome, std::string &out)
{
    if (outcome.isError()) {
        out.append("Error");
        return;
    }
    if (!outcome.isValue())
        return;
    char text[MaxDisplayLength];
    out.append(text, writeDisplayText(outcome.value, text));
}

std::string longLineMessage(std::size_t lineNumber)
{
    return "line " + std::to_string(lineNumber) + " is longer than " + std::to_string(MaxLineBytes) + " bytes";
}

std::optional<std::string> NoteStream::failure() const
{
    if (m_errorOffset)
        return "invalid UTF-8 at byte offset " + std::to_string(*m_errorOffset);
    if (m_lineTooLong)
        return longLineMessage(lineNumber());
    return std::nullopt;
}

std::optional<LineOutcome> NoteStream::evaluateLine(std::string_view line)
{
    if (m_errorOffset || m_lineTooLong)
        return std::nullopt;
    if (line.size() > MaxLineBytes) {
        m_lineTooLong = true;
        return std::nullopt;
    }
    // The buffer only grows, so that a line costs no clearing of it.
    if (m_line.size() < line.size())
        m_line.resize(std::max(line.size(), 2 * m_line.size()));
    std::size_t length = 0;
    if (const std::optional<std::size_t> bad = decodeUtf8Into(line, m_line.data(), length)) {
        // The decoder counts from the start of the line: a bad byte at 3 in a line that starts at
        // 10 is reported as 13.
        m_errorOffset = m_offset + *bad;
        return std::nullopt;
    }
    LineOutcome outcome = m_evaluator.evaluateNext(std::u16string_view(m_line.data(), length));
    // The extra 1 is the line feed, which the line leaves out. A failed line returns before this,
    // so lineNumber() still names it.
    m_offset += line.size() + 1;
    ++m_lines;
    return outcome;
}

std::size_t NoteStream::feed(std::string_view bytes, std::string &out)
{
    std::size_t used = 0;
    for (;;) {
        const void *found = std::memchr(bytes.data() + used, '\n', bytes.size() - used);
        if (found == nullptr) {
            if (bytes.size() - used > MaxLineBytes && !m_errorOffset)
                m_lineTooLong = true;
            // The tail is not kept here: for "1\n2" this returns 2, and the caller must pass "2"
            // again, ahead of newer bytes or to finish.
            return used;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(found) - bytes.data());
        const std::optional<LineOutcome> outcome = evaluateLine(bytes.substr(used, end - used));
        if (!outcome)
            return used;
        appendResultText(*outcome, out);
        out.push_back('\n');
        used = end + 1;
    }
}

bool NoteStream::finish(std::string_view line, std::string &out)
{
    const std::optional<LineOutcome> outcome = evaluateLine(line);
    if (!outcome)
        return false;
    appendResultText(*outcome, out);
    out.push_back('\n');
    return true;
}

bool processNote(std::string_view input, std::string &output)
{
    output.clear();
    NoteStream stream;
    const std::size_t used = stream.feed(input, output);
    // A note ending in a line feed leaves an empty rest, which still gets its own result line.
    return !stream.failure() && stream.finish(input.substr(used), output);
}

} // namespace tallyleaf::cli
