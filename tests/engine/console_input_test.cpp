// SPDX-License-Identifier: GPL-3.0-or-later
// Text typed into a Windows console reaches tallyleaf-eval as UTF-16 pieces,
// one per read; the note it reads must be the same text in UTF-8, ending
// where the user typed Ctrl+Z.

#include "console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tallyleaf::cli {
namespace {

// One typing session: the pieces passed to take() in order, the joined UTF-8 they must give, and
// whether Ctrl+Z (U+001A) ended it.
struct TypedCase {
    const char *name;
    // Each element is one take() call, so where the text is divided matters: D83D ending one read
    // and DE00 starting the next must still join into the four bytes F0 9F 98 80.
    std::vector<std::u16string_view> reads;
    std::string_view expected;
    bool ended;
};

TEST(ConsoleInput, GivesTheTypedTextAsUtf8UntilCtrlZ)
{
    const TypedCase cases[] = {
        {"ASCII lines keep their line ends", {u"1+1\r\n", u"x = 2\r\n"}, "1+1\r\nx = 2\r\n", false},
        {"accented letters", {u"Caf\u00E9: 2*2\r\n"}, "Caf\xC3\xA9: 2*2\r\n", false},
        {"wide characters", {u"\u6771\u4EAC: 4*4\r\n"}, "\xE6\x9D\xB1\xE4\xBA\xAC: 4*4\r\n", false},
        {"a pair of surrogates", {u"\U0001F600 1\r\n"}, "\xF0\x9F\x98\x80 1\r\n", false},
        {"a pair split between two reads", {u"a \xD83D", u"\xDE00 b"}, "a \xF0\x9F\x98\x80 b", false},
        {"a lone low surrogate", {u"a\xDE00z"}, "a\xEF\xBF\xBDz", false},
        {"a high surrogate before a letter", {u"a\xD83Dz"}, "a\xEF\xBF\xBDz", false},
        {"Ctrl+Z then Enter on a line of its own", {u"1+1\r\n", u"\x1A\r\n", u"2+2\r\n"}, "1+1\r\n", true},
        {"Ctrl+Z after text keeps the text", {u"4*2\x1A\r\n"}, "4*2", true},
        {"a high surrogate before Ctrl+Z", {u"a\xD83D\x1A\r\n"}, "a\xEF\xBF\xBD", true},
        {"nothing typed before Ctrl+Z", {u"\x1A\r\n"}, "", true},
    };
    for (const TypedCase &c : cases) {
        // A fresh object per case, because a held surrogate and the ended state carry over between
        // calls.
        ConsoleInput input;
        std::string text;
        // Reads go on after Ctrl+Z on purpose: the later 2+2 must add nothing.
        for (const std::u16string_view read : c.reads)
            text += input.take(read);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(input.ended(), c.ended) << c.name;
    }
}

TEST(ConsoleInput, ClosedConsoleEndsTheInput)
{
    ConsoleInput input;
    // The trailing high surrogate is held back, since its partner could come in the next read;
    // finish() then gives it up as U+FFFD.
    EXPECT_EQ(input.take(u"1\r\n\xD83D"), "1\r\n");
    EXPECT_EQ(input.finish(), "\xEF\xBF\xBD") << "the surrogate left without its pair";
    EXPECT_TRUE(input.ended());
    EXPECT_EQ(input.take(u"2\r\n"), "");

    ConsoleInput done;
    EXPECT_EQ(done.take(u"\x1A"), "");
    // Ctrl+Z has already ended this input with nothing held, so finish() adds no text.
    EXPECT_EQ(done.finish(), "");
}

} // namespace
} // namespace tallyleaf::cli
