// SPDX-License-Identifier: GPL-3.0-or-later
// The quick steps again, compiled for processors with a fused multiply-add:
// each exact product is then two instructions instead of Dekker's seventeen,
// with the same exact result, so the same bits. correct_math.cpp calls these
// where the processor has the instruction. Built on x86-64 Linux only.
#define TALLYLEAF_MATH_FMA
#include "correct_math_log.cpp"
#include "correct_math_log_first.cpp"
#include "correct_math_trig.cpp"
