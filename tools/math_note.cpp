// SPDX-License-Identifier: GPL-3.0-or-later
// tallyleaf-math-note: writes a note of functions and powers as users type
// them, tens of thousands of lines, for comparing the results of two builds
// byte for byte (Linux and Windows, say). The note is the same bytes on every
// platform: it is drawn from a seeded generator of its own, its numbers are
// written from integers, and the few magnitudes it estimates use only the
// four basic operations, which round the same way everywhere.
//
// Most results are multiplied by a power of two large enough that the
// program shows every bit of them (a whole number shows all its digits), so
// a result off by one unit in the last place shows as other digits.
//
//   tallyleaf-math-note FILE [LINES [SEED]]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr unsigned long DefaultLines = 40'000;
constexpr std::uint64_t DefaultSeed = 20261218;

/// The parts one after the other.
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view part : parts)
        out += part;
    return out;
}

/// 2^exponent in decimal digits, exactly.
std::string powerOfTwoDigits(int exponent)
{
    std::vector<std::uint32_t> limbs{1}; // base 10^9, least significant first
    for (int i = 0; i < exponent; ++i) {
        std::uint32_t carry = 0;
        for (auto &limb : limbs) {
            const std::uint32_t doubled = limb * 2 + carry;
            carry = doubled >= 1'000'000'000u;
            limb = doubled - carry * 1'000'000'000u;
        }
        if (carry)
            limbs.push_back(carry);
    }
    std::string out = std::to_string(limbs.back());
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs[i]);
        out.append(9 - part.size(), '0');
        out += part;
    }
    return out;
}

/// The base-2 logarithm of a positive finite x, to about 20 bits, from
/// multiplications and comparisons alone.
double log2Estimate(double x)
{
    double whole = 0;
    while (x >= 2) {
        x /= 2;
        ++whole;
    }
    while (x < 1) {
        x *= 2;
        --whole;
    }
    double fraction = 0;
    double bit = 0.5;
    for (int i = 0; i < 20; ++i, bit /= 2) {
        x *= x;
        if (x >= 2) {
            x /= 2;
            fraction += bit;
        }
    }
    return whole + fraction;
}

/// The largest integer not above x, for |x| < 2^31.
int floorOf(double x)
{
    const int truncated = static_cast<int>(x);
    return truncated > x ? truncated - 1 : truncated;
}

/// A number as the note writes it, with its value.
struct Number {
    std::string text;
    double value;
};

class MathNoteWriter {
public:
    explicit MathNoteWriter(std::uint64_t seed) : m_state(seed) {}

    std::string note(unsigned long lineCount)
    {
        // The note starts with the variables that later lines use and the
        // cases that once showed other digits on one platform than on another.
        std::string out = "// Functions and powers: every result's digits, for comparing builds\n"
                          "rate = 0.0325\nprincipal = 250000\nyears = 30\ngrowth = 1.07\n"
                          "sin(1000000000000)\nsin(10^22)\n11.72^10\n22.116^10\n1.07^100*1000000\n10^23\n"
                          "log(1000)\n4^1.5\n2^-1074 * 2^1000 * 2^100\n0.5^1074 * 2^1000 * 2^100\n";
        m_line = 1 + static_cast<unsigned long>(std::count(out.begin(), out.end(), '\n'));
        for (; m_line <= lineCount; ++m_line) {
            appendLine(out);
            out += '\n';
        }
        return out;
    }

private:
    std::uint64_t next()
    {
        // SplitMix64.
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    int between(int low, int high) { return low + static_cast<int>(below(unsigned(high - low + 1))); }

    /// `count` digits, the first of them not zero when `leading` is false.
    std::string digits(int count, bool leading = true)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += char('0' + (i == 0 && !leading ? 1 + below(9) : below(10)));
        return out;
    }

    /// whole.fraction with wholeLow to wholeHigh digits before the point and
    /// fractionLow to fractionHigh after it, and its value. (The draws are
    /// made one after the other here: a call's arguments have no order.)
    Number decimal(int wholeLow, int wholeHigh, int fractionLow, int fractionHigh)
    {
        const int wholeDigits = between(wholeLow, wholeHigh);
        const int fractionDigits = between(fractionLow, fractionHigh);
        std::string whole = wholeDigits > 0 ? digits(wholeDigits, false) : "0";
        std::string fraction = digits(fractionDigits);
        double value = 0;
        for (char c : whole + fraction)
            value = value * 10 + (c - '0');
        for (int i = 0; i < fractionDigits; ++i)
            value /= 10;
        return {fractionDigits > 0 ? cat({whole, ".", fraction}) : whole, value};
    }

    /// A base as users type one: growth rates, prices, measures, fractions.
    Number base()
    {
        switch (below(5)) {
        case 0: {
            Number n = decimal(0, 0, 1, 3);
            n.text[0] = '1';
            return {n.text, 1 + n.value};
        }
        case 1: return decimal(1, 2, 1, 3);
        case 2: return decimal(1, 3, 0, 0);
        case 3: return decimal(0, 0, 1, 3);
        default: return decimal(1, 1, 1, 4);
        }
    }

    /// An exponent: whole (4 to 40), half, decimal or negative.
    Number exponent()
    {
        switch (below(6)) {
        case 0:
        case 1: {
            const int e = between(4, 40);
            return {std::to_string(e), double(e)};
        }
        case 2: {
            const int e = between(0, 30);
            return {cat({std::to_string(e), ".5"}), e + 0.5};
        }
        case 3: return decimal(0, 1, 1, 2);
        case 4: {
            const int e = between(1, 20);
            return {cat({"-", std::to_string(e)}), -double(e)};
        }
        default: {
            Number n = decimal(1, 1, 1, 1);
            return {cat({"-", n.text}), -n.value};
        }
        }
    }

    /// " * 2^k" written out, split so that no factor overflows; k chosen to
    /// bring a result of about 2^log2 near 2^56, where every bit shows.
    static std::string showAllBits(double log2)
    {
        int k = 56 - floorOf(log2);
        std::string out;
        while (k > 0) {
            const int part = k > 1000 ? 1000 : k;
            out += " * ";
            out += powerOfTwoDigits(part);
            k -= part;
        }
        return out;
    }

    void appendPower(std::string &out)
    {
        const Number b = base();
        const Number y = exponent();
        out += cat({b.text, "^", y.text});
        if (b.value > 0 && below(4) != 0)
            out += showAllBits(y.value * log2Estimate(b.value));
    }

    /// Results at the edges of the doubles: just below overflow, just past
    /// it, and small enough to be subnormal, shown by scaling back.
    void appendExtremePower(std::string &out)
    {
        Number b = decimal(1, 2, 0, 3);
        if (b.value < 2)
            b = {"2.5", 2.5};
        const double bits = log2Estimate(b.value);
        const char *fraction = below(3) == 0 ? ".5" : "";
        if (below(2) == 0) {
            const int y = floorOf(1024 / bits) - between(-1, 2);
            out += cat({b.text, "^", std::to_string(y), fraction});
            return;
        }
        const int y = floorOf(1074 / bits) - between(-1, 12);
        out += cat({b.text, "^-", std::to_string(y), fraction, showAllBits(-y * bits)});
    }

    /// Saving and borrowing with the variables set at the top.
    void appendMoney(std::string &out)
    {
        const Number amount = decimal(3, 7, 0, 2);
        const Number percent = decimal(1, 1, 0, 2);
        switch (below(5)) {
        case 0:
            out += cat({"Balance: ", amount.text, " * (1 + ", percent.text, "/100)^", std::to_string(between(1, 100))});
            return;
        case 1: out += cat({"growth^", std::to_string(between(10, 120)), "*", amount.text}); return;
        case 2:
            out += "Payment: principal * rate / 12 / (1 - (1 + rate / 12)^-(years * 12))";
            return;
        case 3:
            out += cat({"rate = ", percent.text, "/100"});
            return;
        default:
            out += cat({"principal * (1 + rate/12)^(12*", std::to_string(between(1, 40)), ")"});
            return;
        }
    }

    /// An argument of sin, cos or tan: angles, radians, degrees converted,
    /// and huge values (10^3 to 10^300) typed out or as powers of ten.
    std::string angle()
    {
        switch (below(8)) {
        case 0: return cat({"-", decimal(1, 1, 0, 3).text});
        case 1:
        case 2: return decimal(1, 3, 0, 4).text;
        case 3: return cat({decimal(1, 3, 0, 1).text, " * pi / 180"});
        case 4: return digits(between(4, 22), false);
        case 5: return digits(between(23, 300), false);
        case 6: return cat({decimal(1, 1, 0, 3).text, " * 10^", std::to_string(between(3, 300))});
        default: return cat({"10^", std::to_string(between(3, 300))});
        }
    }

    /// An argument of ln or log: decimals, tiny and huge values, near 1.
    std::string logArgument()
    {
        switch (below(6)) {
        case 0:
        case 1: return decimal(1, 6, 0, 4).text;
        case 2: return cat({"0.", std::string(between(0, 300), '0'), digits(between(1, 6), false)});
        case 3: return digits(between(7, 300), false);
        case 4: return cat({"1.000", digits(between(1, 8), false)});
        default: return cat({"10^", std::to_string(between(-300, 300))});
        }
    }

    void appendFunction(std::string &out)
    {
        static constexpr const char *Names[] = {"sin(", "cos(", "tan(", "ln(", "log("};
        const unsigned pick = below(5);
        out += Names[pick];
        out += pick < 3 ? angle() : logArgument();
        out += ')';
        // A function's value lies within a few hundred of zero (tan's may be
        // larger, which a whole number shows in full anyway).
        if (below(3) != 0)
            out += showAllBits(0);
    }

    void appendLine(std::string &out)
    {
        if (below(6) == 0)
            out += cat({"Line ", std::to_string(m_line), ": "});
        switch (below(20)) {
        case 0:
            // Powers of ten, 10^23 among them, whose exact value a double
            // rarely holds.
            out += cat({"10^", std::to_string(below(8) == 0 ? 23 : between(-30, 308))});
            return;
        case 1:
            out += cat({"$", std::to_string(m_line - 1 - below(4)), " * 2"});
            return;
        case 2:
        case 3: appendExtremePower(out); return;
        case 4:
        case 5: appendMoney(out); return;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11: appendFunction(out); return;
        default: appendPower(out); return;
        }
    }

    std::uint64_t m_state;
    unsigned long m_line = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4) {
        std::fputs("Usage: tallyleaf-math-note FILE [LINES [SEED]]\n", stderr);
        return 2;
    }
    const unsigned long lines = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : DefaultLines;
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : DefaultSeed;
    const std::string note = MathNoteWriter(seed).note(lines);
    std::FILE *file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(note.data(), 1, note.size(), file) != note.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
