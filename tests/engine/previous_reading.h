// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/expression_parser.h"

#include <span>
#include <string_view>

namespace tallyleaf::test {

/// What ExpressionParser::read() gave for `input` before the reader was
/// rewritten for speed: the reference for the differential test.
ExpressionReading previousReading(std::u16string_view input, const VariableMap &variables,
                                  std::span<const KnownLiteral> known = {}) noexcept;

} // namespace tallyleaf::test
