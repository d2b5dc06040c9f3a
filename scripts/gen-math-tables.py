#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the constants and tables of the correctly rounded sin, cos, tan, ln
and pow, computed at 1700 bits, into FOLDER (src/engine):
correct_math_tables.h (the constants), correct_math_sincos_table.h,
correct_math_log_tables.h and correct_math_log_first_table.h.

Run by hand after changing a table's layout:
    python3 scripts/gen-math-tables.py src/engine
Needs python3-mpmath.
"""
import os
import sys
import mpmath
from mpmath import mp, mpf

mp.prec = 1700  # enough for every bit of the 2/pi table


def split(v):
    """v as the sum of two doubles, hi the double nearest v."""
    hi = float(v)
    lo = float(v - mpf(hi))
    return hi, lo


def hexd(d):
    return float.hex(d)


def dd(v):
    hi, lo = split(v)
    return "{%s, %s}" % (hexd(hi), hexd(lo))


folder = sys.argv[1] if len(sys.argv) > 1 else "src/engine"
files = {}
out = []


def w(line):
    out.append(line)


def start(name, includes):
    """Ends the file being written, if any, and begins `name`."""
    finish()
    files["current"] = name
    w("// SPDX-License-Identifier: GPL-3.0-or-later")
    w("// Written by scripts/gen-math-tables.py; do not edit.")
    w("#pragma once")
    w("")
    for include in includes:
        w("#include %s" % include)
    if includes:
        w("")
    w("namespace tallyleaf::math_tables {")
    w("")


def finish():
    if "current" not in files:
        return
    w("} // namespace tallyleaf::math_tables")
    with open(os.path.join(folder, files.pop("current")), "w") as f:
        f.write("\n".join(out) + "\n")
    out.clear()


start("correct_math_tables.h", ["<cstdint>"])
w("/// A value as an unevaluated sum of two doubles, hi nearest the value.")
w("struct Pair {")
w("    double hi;")
w("    double lo;")
w("};")
w("")

# Bits of 2/pi, led by one word of zeros: bit P (counted from the top bit
# of word 0) is the bit of weight 2^-(P-63) of 2/pi.
words = 24
two_over_pi = 2 / mp.pi
scaled = int(mpmath.floor(two_over_pi * mpf(2) ** (64 * (words - 1))))
w("/// 2/pi in binary, after one word of zeros: bit P, counted from the top of")
w("/// word 0, has weight 2^-(P-63).")
w("inline constexpr std::uint64_t TwoOverPiBits[%d] = {" % words)
vals = [0] + [(scaled >> (64 * (words - 2 - k))) & (2 ** 64 - 1) for k in range(words - 1)]
for k in range(0, words, 3):
    w("    " + " ".join("0x%016xULL," % v for v in vals[k:k + 3]))
w("};")
w("")
w("inline constexpr Pair HalfPi = %s;" % dd(mp.pi / 2))
# pi/2 in three parts of 33 bits and a double: k times a part is exact for
# k < 2^20.
parts = []
rest = mp.pi / 2
for _ in range(3):
    e = int(mpmath.floor(mpmath.log(abs(rest), 2)))
    part = mpmath.nint(rest * mpf(2) ** (32 - e)) / mpf(2) ** (32 - e)
    parts.append(float(part))
    rest -= part
parts.append(float(rest))
w("inline constexpr double InvHalfPi = %s;" % hexd(float(2 / mp.pi)))
w("/// pi/2 as four doubles, the first three of 33 bits.")
w("inline constexpr double HalfPiParts[4] = {%s};" % ", ".join(hexd(v) for v in parts))
w("inline constexpr Pair Ln2 = %s;" % dd(mpmath.log(2)))
w("inline constexpr Pair OneThird = %s;" % dd(mpf(1) / 3))
w("/// ln(2)/128, and its inverse.")
w("inline constexpr Pair Ln2Over128 = %s;" % dd(mpmath.log(2) / 128))
w("inline constexpr double InvLn2Over128 = %s;" % hexd(float(128 / mpmath.log(2))))
w("")

w("/// Taylor coefficients, nearest doubles: (-1)^(n+1)/n for ln(1+r) from n = 4,")
w("/// 1/n! for exp from n = 3, and those of sin(t) - t and cos(t) - 1.")
w("inline constexpr double Log1pTail[7] = {%s};" % ", ".join(
    hexd(float(mpf((-1) ** (n + 1)) / n)) for n in range(4, 11)))
w("inline constexpr double ExpTail[5] = {%s};" % ", ".join(
    hexd(float(1 / mpmath.factorial(n))) for n in range(3, 8)))
w("inline constexpr double SinTail[3] = {%s};" % ", ".join(
    hexd(float(mpf((-1) ** k) / mpmath.factorial(2 * k + 1))) for k in range(1, 4)))
w("inline constexpr double CosTail[3] = {%s};" % ", ".join(
    hexd(float(mpf((-1) ** k) / mpmath.factorial(2 * k))) for k in range(1, 4)))
w("")
start("correct_math_sincos_table.h", [])
# sin and cos of i/512 for the angles up to pi/4.
n_trig = 404
w("/// sin(i/512) and cos(i/512) for i = 0 .. %d, each as hi and lo." % (n_trig - 1))
w("inline constexpr double SinCosTable[%d][4] = {" % n_trig)
for i in range(n_trig):
    a = mpf(i) / 512
    w("    {%s, %s, %s, %s}," % tuple(hexd(v) for v in split(mpmath.sin(a)) + split(mpmath.cos(a))))
w("};")
w("")

start("correct_math_log_tables.h", ['"engine/correct_math_tables.h"'])
# ln: m in [1, 2) falls in the interval of i = round((m - 1) * 128); from
# i = 54 on, m/2 is taken (and the exponent raised by one) so that the
# result near 1 from below does not cancel.
w("/// For m near 1 + i/128: Recip[i] near 1/m, with m*Recip[i] - 1 small, and")
w("/// MinusLogRecip[i] = -ln(Recip[i]), less ln(2) from i = %d on." % 54)
w("inline constexpr int HalveFrom = 54;")
recips = []
for i in range(129):
    c = mpf(1) / (1 + mpf(i) / 128)
    cd = float(c)
    if i == 0:
        cd = 1.0
    if i == 128:
        cd = 0.5
    recips.append(cd)
w("inline constexpr double Recip[129] = {")
for k in range(0, 129, 4):
    w("    " + " ".join("%s," % hexd(v) for v in recips[k:k + 4]))
w("};")
w("inline constexpr Pair MinusLogRecip[129] = {")
for i, cd in enumerate(recips):
    v = -mpmath.log(mpf(cd))
    if i >= 54:
        v -= mpmath.log(2)
    w("    %s," % dd(v))
w("};")
w("")
w("/// 2^(j/128) for j = 0 .. 127.")
w("inline constexpr Pair ExpTable[128] = {")
for j in range(128):
    w("    %s," % dd(mpf(2) ** (mpf(j) / 128)))
w("};")
w("")
start("correct_math_log_first_table.h", ['"engine/correct_math_tables.h"'])
# The first step of ln: m in [1, 2) falls in the interval of i, its fraction
# rounded to 8 bits (i = 0 .. 256). From i = 106 on (m >= 1.412) the entry is
# for m/2 and the exponent is raised by one, so that ln x just below 1 does
# not cancel.
first_n = 256
first_halve = 106
w("/// For m in [1 + (i - 1/2)/256, 1 + (i + 1/2)/256): {c, -ln c as hi and lo},")
w("/// with c the double nearest 1/(1 + i/256), exactly 1 for i = 0 and 1/2 for")
w("/// i = 256; from i = %d on the logarithm is of 2c, so 0 for i = 256. hi is a" % first_halve)
w("/// multiple of 2^-43, so that k FirstLn2.hi + hi is exact for |k| <= 1075")
w("/// (under 2^10 in magnitude).")
w("inline constexpr int FirstHalveFrom = %d;" % first_halve)
w("inline constexpr double FirstLog[%d][3] = {" % (first_n + 1))
max_r = mpf(0)
min_log = mpf(1)
for i in range(first_n + 1):
    lo_m = max(mpf(1), 1 + (mpf(i) - mpf(1) / 2) / first_n)
    hi_m = min(mpf(2), 1 + (mpf(i) + mpf(1) / 2) / first_n)
    c = float(1 / (1 + mpf(i) / first_n))
    t = -mpmath.log(mpf(c))
    if i >= first_halve:
        t = -mpmath.log(2 * mpf(c))
        # ln x for x = m/2 in the interval, when the raised exponent is 0
        if i != first_n:
            min_log = min(min_log, abs(mpmath.log(hi_m / 2)))
    elif i != 0:
        min_log = min(min_log, abs(mpmath.log(lo_m)))
    r_i = max(abs(lo_m * c - 1), abs(hi_m * c - 1))
    max_r = max(max_r, r_i)
    th = float(mpmath.nint(t * mpf(2) ** 43) / mpf(2) ** 43)
    tl = float(t - mpf(th))
    if i not in (0, first_n):
        # rh + (k ln 2 + hi) by fastTwoSum: |r| <= |hi| when k = 0
        assert r_i < abs(th), i
        assert abs(th) >= mpf(2) ** mpf(-9.1), i
    else:
        assert th == 0 and tl == 0
    w("    {%s, %s, %s}," % (hexd(c), hexd(th), hexd(tl)))
# What the bound in correct_math_log_first.cpp takes for granted.
assert max_r <= mpf(2) ** -9 * mpf("1.001"), max_r
assert min_log > mpf(2) ** -10, min_log
w("};")
w("/// ln 2 to a multiple of 2^-43, so that k times it is exact for |k| < 2^11,")
w("/// and the nearest double to the rest.")
ln2_hi = float(mpmath.nint(mpmath.log(2) * mpf(2) ** 43) / mpf(2) ** 43)
w("inline constexpr Pair FirstLn2 = {%s, %s};" % (hexd(ln2_hi), hexd(float(mpmath.log(2) - mpf(ln2_hi)))))
w("/// ln(2)/128 to a multiple of 2^-42 (35 bits, so that j times it is exact")
w("/// for |j| < 2^18), and the nearest double to the rest.")
l128_hi = float(mpmath.nint(mpmath.log(2) / 128 * mpf(2) ** 42) / mpf(2) ** 42)
assert abs(mpf(l128_hi) * 2 ** 42) < 2 ** 35
w("inline constexpr Pair FirstLn2Over128 = {%s, %s};" % (hexd(l128_hi), hexd(float(mpmath.log(2) / 128 - mpf(l128_hi)))))
w("/// 1/n! for exp from n = 2 to 6, nearest doubles.")
w("inline constexpr double FirstExpTail[5] = {%s};" % ", ".join(
    hexd(float(1 / mpmath.factorial(n))) for n in range(2, 7)))
w("/// (-1)^(n+1)/n for ln(1 + r) from n = 3 to 8, nearest doubles.")
w("inline constexpr double FirstLog1pTail[6] = {%s};" % ", ".join(
    hexd(float(mpf((-1) ** (n + 1)) / n)) for n in range(3, 9)))
w("")
finish()
