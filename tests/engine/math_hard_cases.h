// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Written by math_hard_case_search 4000000 -20: arguments whose exact value lies
// within 2^-20 units in the last place of a midpoint (each line gives the
// distance MPFR found), and exact ties.

namespace tallyleaf::test {

struct HardCase {
    const char *function;
    double x;
    double y;
};

inline constexpr HardCase HardCases[] = {
    {"sin", -0x1.390aab654b2e4p+800, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-24
    {"sin", -0x1.2bf08e7edbaa7p+553, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-21
    {"sin", 0x1.f0e165520eb84p+8, 0x0p+0}, // angles from -10 to 1000, 2^-21
    {"sin", -0x1.d85bd4d8bbc16p+484, 0x0p+0}, // any double, 2^-20
    {"sin", -0x1.7ebbab6aba3efp+547, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-20
    {"cos", -0x1.74d14cfbe89e9p+955, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-23
    {"cos", -0x1.08a7304fd8c94p+225, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-23
    {"cos", 0x1.bd3e4018cda7ap+6, 0x0p+0}, // angles from -10 to 1000, 2^-22
    {"cos", 0x1.b0c8a82241cc9p+404, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-22
    {"cos", 0x1.a4d8fb8d8e411p+282, 0x0p+0}, // any double, 2^-21
    {"cos", 0x1.e0947f8eb31a7p+204, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-20
    {"cos", 0x1.eb5e516eb9af6p+5, 0x0p+0}, // angles from -10 to 1000, 2^-20
    {"tan", 0x1.4eb472808cb0bp+8, 0x0p+0}, // angles from -10 to 1000, 2^-23
    {"tan", -0x1.8b7c53c493f86p+182, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-22
    {"tan", 0x1.44621f5333333p+26, 0x0p+0}, // typed decimals, 2^-21
    {"tan", 0x1.0d75333333333p+13, 0x0p+0}, // typed decimals, 2^-21
    {"tan", 0x1.9dc5b780a5abp+770, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-20
    {"tan", -0x1.22772ee3a0f18p+820, 0x0p+0}, // arguments from 10^3 to 10^300, 2^-20
    {"tan", 0x1.31f1d3ed527e5p+4, 0x0p+0}, // typed decimals, 2^-20
    {"ln", 0x1.ffffffffffffep-1, 0x0p+0}, // near 1, 2^-54
    {"ln", 0x1.ffffffffffff4p-1, 0x0p+0}, // near 1, 2^-48
    {"ln", 0x1.0000000000006p+0, 0x0p+0}, // near 1, 2^-48
    {"ln", 0x1.fffffffffffd8p-1, 0x0p+0}, // near 1, 2^-45
    {"ln", 0x1.0000000000014p+0, 0x0p+0}, // near 1, 2^-45
    {"ln", 0x1.fffffffffffc8p-1, 0x0p+0}, // near 1, 2^-43
    {"ln", 0x1.000000000001cp+0, 0x0p+0}, // near 1, 2^-43
    {"ln", 0x1.fffffffffff7p-1, 0x0p+0}, // near 1, 2^-41
    {"ln", 0x1.0000000000048p+0, 0x0p+0}, // near 1, 2^-41
    {"ln", 0x1.fffffffffff5p-1, 0x0p+0}, // near 1, 2^-40
    {"ln", 0x1.0000000000058p+0, 0x0p+0}, // near 1, 2^-40
    {"ln", 0x1.fffffffffff3p-1, 0x0p+0}, // near 1, 2^-39
    {"ln", 0x1.3d061263f5d8cp-516, 0x0p+0}, // 10^-300 to 10^300, 2^-25
    {"ln", 0x1.8a94b145af7f3p-646, 0x0p+0}, // any positive double, 2^-23
    {"ln", 0x1.ad86852564b24p+62, 0x0p+0}, // 10^-300 to 10^300, 2^-23
    {"ln", 0x1.9fcb0df662c85p+7, 0x0p+0}, // typed decimals, 2^-22
    {"ln", 0x1.3ff2bef7afc9p+95, 0x0p+0}, // 10^-300 to 10^300, 2^-22
    {"ln", 0x1.e74aed99f8563p-159, 0x0p+0}, // 10^-300 to 10^300, 2^-21
    {"ln", 0x1.a6c7ff266ba49p+14, 0x0p+0}, // typed decimals, 2^-21
    {"ln", 0x1.ceff95bp+28, 0x0p+0}, // typed decimals, 2^-20
    {"pow", -0x1.e71d8p+19, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.cea88p+19, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.cb508p+19, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.a91f8p+19, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.9a758p+19, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.3d38p+19, 0x1p+2}, // negative bases, integer exponents, a tie
    {"pow", -0x1.e8ea8p+18, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.d06a8p+18, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.d0688p+18, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.b7db8p+18, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.acc18p+18, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", -0x1.f2c38p+17, 0x1.8p+1}, // negative bases, integer exponents, a tie
    {"pow", 0x1.8p-2, 0x1.1p+5}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.4p-1, 0x1.7p+4}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.8p-1, 0x1.1p+5}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.8p+0, 0x1.1p+5}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.4p+1, 0x1.7p+4}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.8p+1, 0x1.1p+5}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.cp+1, 0x1.3p+4}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.1p+2, 0x1.ap+3}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.2p+2, 0x1.1p+4}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.4p+2, 0x1.7p+4}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.8p+2, 0x1.1p+5}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.cp+2, 0x1.3p+4}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.1p+3, 0x1.ap+3}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.2p+3, 0x1.1p+4}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.4p+3, 0x1.7p+4}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.8p+3, 0x1.1p+5}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.cp+3, 0x1.3p+4}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.dp+3, 0x1.6p+3}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.1p+4, 0x1.ap+3}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.2p+4, 0x1.1p+4}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.4p+4, 0x1.7p+4}, // decimal bases, integer exponents, a tie
    {"pow", 0x1.8p+4, 0x1.1p+5}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.9p+4, 0x1.7p+3}, // decimal bases, half exponents, a tie
    {"pow", 0x1.cp+4, 0x1.3p+4}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.dp+4, 0x1.6p+3}, // decimal bases, decimal exponents, a tie
    {"pow", 0x1.88p+5, 0x1.3p+3}, // decimal bases, half exponents, a tie
    {"pow", 0x1.44p+6, 0x1.1p+3}, // decimal bases, half exponents, a tie
    {"pow", 0x1.44p+8, 0x1.1p+3}, // decimal bases, half exponents, a tie
    {"pow", 0x1.a48p+9, 0x1.6p+2}, // decimal bases, half exponents, a tie
    {"pow", 0x1.44p+10, 0x1.1p+3}, // decimal bases, half exponents, a tie
    {"pow", 0x1.1dc28f5c28f5cp+3, -0x1.04p+5}, // decimal bases, half exponents, 2^-22
    {"pow", 0x1.c7ce2d0e56042p+12, -0x1.58p+4}, // decimal bases, half exponents, 2^-21
    {"pow", 10, 23}, // a tie
    {"pow", 0x1p-1, 1075}, // a tie
    {"pow", 2, -1075}, // a tie
};

} // namespace tallyleaf::test
