// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/line_result.h"

#include "engine/number_format.h"

#include <algorithm>
#include <cmath>

namespace tallyleaf {

// Builds, copies and moves the text shown for one line, along with its value and error flags. Text
// of up to 30 characters sits in the object; longer text is a heap string whose pointer occupies
// the same bytes. The heap flag tells which form is live and marks the one owner that deletes the
// string.
static_assert(sizeof(LineResult) == 64, "a result fits in one cache line");

LineResult LineResult::error() noexcept
{
    LineResult result;
    result.setError();
    return result;
}

LineResult LineResult::number(double v)
{
    LineResult result;
    result.setNumber(v);
    return result;
}

void LineResult::setError() noexcept
{
    constexpr std::u16string_view Text = u"Error";
    std::copy(Text.begin(), Text.end(), m_text);
    m_size = static_cast<std::uint8_t>(Text.size());
    m_isError = true;
}

// Expects a freshly constructed result: flags are raised but never cleared, and no earlier heap
// text is freed.
void LineResult::setNumber(double v)
{
    static_assert(InlineCapacity >= MaxShortDisplayLength);
    if (std::fabs(v) < ShortDisplayLimit) {
        m_size = static_cast<std::uint8_t>(writeDisplayText(v, m_text));
    } else {
        char16_t text[MaxDisplayLength];
        const std::size_t size = writeDisplayText(v, text);
        if (size <= InlineCapacity) {
            std::copy(text, text + size, m_text);
            m_size = static_cast<std::uint8_t>(size);
        } else {
            // For example, 1e30 prints 31 digits, one more than fits inline. m_size stays 0 here,
            // as the string carries its own length.
            setHeapText(new std::u16string(text, size));
            m_onHeap = true;
        }
    }
    m_isValue = true;
}

void LineResult::takeFrom(LineResult &other) noexcept
{
    if (other.m_onHeap)
        setHeapText(other.heapText());
    else
        std::copy(other.m_text, other.m_text + other.m_size, m_text);
    m_size = other.m_size;
    m_onHeap = other.m_onHeap;
    m_isValue = other.m_isValue;
    m_isError = other.m_isError;
    // Ownership has moved, so the source's destructor must not delete the string.
    other.m_onHeap = false;
    other.m_size = 0;
}

void LineResult::release() noexcept
{
    if (m_onHeap)
        delete heapText();
    m_onHeap = false;
}

LineResult::LineResult(const LineResult &other)
    : m_size(other.m_size), m_onHeap(other.m_onHeap), m_isValue(other.m_isValue), m_isError(other.m_isError)
{
    if (m_onHeap)
        setHeapText(new std::u16string(*other.heapText()));
    else
        std::copy(other.m_text, other.m_text + m_size, m_text);
}

LineResult &LineResult::operator=(const LineResult &other)
{
    // The copy is built first, so a failed allocation leaves this result unchanged.
    if (this != &other)
        *this = LineResult(other);
    return *this;
}

LineResult::LineResult(LineResult &&other) noexcept
{
    takeFrom(other);
}

LineResult &LineResult::operator=(LineResult &&other) noexcept
{
    if (this != &other) {
        // Must come before takeFrom, which overwrites the stored pointer.
        release();
        takeFrom(other);
    }
    return *this;
}

LineResult::~LineResult()
{
    release();
}

} // namespace tallyleaf
