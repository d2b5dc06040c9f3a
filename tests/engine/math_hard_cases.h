// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Written by math_hard_case_search; see there.

namespace tallyleaf::test {

struct HardCase {
    const char *function;
    double x;
    double y;
};

inline constexpr HardCase HardCases[] = {
    {"pow", 10, 23},
};

} // namespace tallyleaf::test
