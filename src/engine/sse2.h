// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The line scans read sixteen characters at a time with SSE2, which every
// x86-64 processor has; elsewhere they fall back to plain loops.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TALLYLEAF_HAS_SSE2 1
#else
#define TALLYLEAF_HAS_SSE2 0
#endif
