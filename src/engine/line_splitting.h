// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

namespace tallyleaf {

/// Splits note text at every line feed, keeping empty pieces: "" is one
/// empty line and a text ending in "\n" ends in an empty line. Carriage
/// returns and other separators stay part of their lines. The views point
/// into `text`.
std::vector<std::u16string_view> splitLines(std::u16string_view text);

} // namespace tallyleaf
