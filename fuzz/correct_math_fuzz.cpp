// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz entry point over the correctly rounded functions: the input is a
// list of calls of 17 bytes each, a function (the first byte modulo 5: sin,
// cos, tan, ln, pow) and the bits of x and y. Each result must be the exact
// value rounded once, as MPFR at 300 bits gives it; a difference aborts.
// libFuzzer drives it in the fuzz build; the seeds of fuzz/math_corpus
// replay as tests in every build.

#include "engine/correct_math.h"

#include "math_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tallyleaf;
    for (std::size_t at = 0; at + 17 <= size; at += 17) {
        double x = 0.0, y = 0.0;
        std::memcpy(&x, data + at + 1, sizeof x);
        std::memcpy(&y, data + at + 9, sizeof y);
        double got = 0.0, expected = 0.0;
        switch (data[at] % 5) {
        case 0: got = correctSin(x), expected = test::referenceSin(x); break;
        case 1: got = correctCos(x), expected = test::referenceCos(x); break;
        case 2: got = correctTan(x), expected = test::referenceTan(x); break;
        case 3: got = correctLog(x), expected = test::referenceLog(x); break;
        default: got = correctPow(x, y), expected = test::referencePow(x, y); break;
        }
        if (!test::sameBits(got, expected)) {
            std::fprintf(stderr, "function %d of (%a, %a): got %a, expected %a\n", data[at] % 5, x, y, got, expected);
            std::abort();
        }
    }
    return 0;
}
