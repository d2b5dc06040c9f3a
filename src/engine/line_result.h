// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tallyleaf {

/// What the results column shows for one note line: nothing (""), "Error", or
/// a formatted number. Text is UTF-16, the editor's own encoding, so the window
/// shows it without re-encoding. Short texts (every formatted number below
/// 2^63 in magnitude) live inside the object; only huge whole numbers need
/// the heap.
class LineResult {
public:
    /// The result of a line that holds no expression: text "", not a value.
    static LineResult none() noexcept { return LineResult(); }
    /// The result of a line whose expression failed: text "Error", not a value.
    static LineResult error() noexcept;
    /// The result of a line with the finite value `v`, shown through formatNumber.
    static LineResult number(double v);

    LineResult() noexcept {}
    LineResult(const LineResult &other);
    LineResult &operator=(const LineResult &other);
    LineResult(LineResult &&other) noexcept;
    LineResult &operator=(LineResult &&other) noexcept;
    ~LineResult();

    std::u16string_view text() const noexcept
    {
        return m_onHeap ? std::u16string_view(*heapText()) : std::u16string_view(m_text, m_size);
    }
    /// True exactly when the line produced a finite number.
    bool isValue() const noexcept { return m_isValue; }
    /// True for the "Error" result.
    bool isError() const noexcept { return m_isError; }

    static constexpr std::size_t InlineCapacity = 30;

private:
    friend class CalcEngine; // fills its results in place

    /// Sets the text of a value from ASCII characters, inline when they fit.
    void setNumber(double v);
    void setError() noexcept;
    void takeFrom(LineResult &other) noexcept;
    void release() noexcept;

    /// A long text lives on the heap, its pointer stored in the inline room,
    /// so that a result fills no more than one 64-byte cache line. Only the
    /// first m_size inline characters are ever written or read.
    std::u16string *heapText() const noexcept
    {
        std::u16string *text = nullptr;
        std::memcpy(&text, m_text, sizeof text);
        return text;
    }
    void setHeapText(std::u16string *text) noexcept { std::memcpy(m_text, &text, sizeof text); }

    char16_t m_text[InlineCapacity];
    std::uint8_t m_size = 0;
    bool m_onHeap = false;
    bool m_isValue = false;
    bool m_isError = false;
};

} // namespace tallyleaf
