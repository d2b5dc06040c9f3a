// SPDX-License-Identifier: GPL-3.0-or-later
// The line-at-a-time evaluator against whole-note evaluation: after any
// sequence of rewinds and new lines, its outcomes are those of evaluating the
// same note from scratch.

#include "engine/calc_engine.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tallyleaf::test {
namespace {

/// The texts a fresh whole-note evaluation shows for `lines`.
std::vector<std::u16string> freshTexts(const std::vector<std::u16string> &lines)
{
    std::vector<std::u16string_view> views(lines.begin(), lines.end());
    return shownTexts(views);
}

std::vector<std::u16string> evaluatorTexts(const NoteEvaluator &evaluator)
{
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < evaluator.lineCount(); ++i)
        texts.emplace_back(evaluator.outcome(i).result().text());
    return texts;
}

/// A line drawn from what matters to resuming: assignments that come and go,
/// reassignments of a few names, references to lines above and below,
/// failures, and lines without an expression.
std::u16string randomLine(std::mt19937 &random, std::size_t lineCount)
{
    static const std::u16string names[] = {u"a", u"b", u"rate", u"x_1", u"pi"};
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::u16string name = names[pick(std::size(names))];
    const std::u16string other = names[pick(std::size(names))];
    const auto number = [&] {
        std::string digits = std::to_string(pick(200));
        return std::u16string(digits.begin(), digits.end());
    };
    const auto reference = [&] {
        std::string n = "$" + std::to_string(1 + pick(lineCount + 3));
        return std::u16string(n.begin(), n.end());
    };
    switch (pick(10)) {
    case 0: return name + u" = " + number();
    case 1: return name + u" = " + other + u" + 1";
    case 2: return name + u" = " + reference() + u" * 2";
    case 3: return u"(" + name + u" * " + number() + u")";
    case 4: return reference() + u" + " + reference();
    case 5: return u"total: " + other + u" - " + number();
    case 6: return u"// " + name + u" = 5";
    case 7: return name + u" = 1/0";
    case 8: return number() + u"/" + number() + u"\r";
    default: return u"";
    }
}

TEST(NoteEvaluator, MatchesWholeNoteEvaluationAfterRandomRewinds)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // Long enough for many assignments of every name between two edits.
        const std::size_t length = 1536 + random() % 500;
        std::vector<std::u16string> note;
        for (std::size_t i = 0; i < length; ++i)
            note.push_back(randomLine(random, note.size()));
        NoteEvaluator evaluator;
        for (const std::u16string &line : note)
            evaluator.evaluateNext(line);
        ASSERT_EQ(evaluatorTexts(evaluator), freshTexts(note));

        for (int edit = 0; edit < 60; ++edit) {
            // Change, insert or remove a few lines at a random place, then
            // resume from there as an editor would.
            const std::size_t at = random() % note.size();
            switch (random() % 3) {
            case 0: note[at] = randomLine(random, at); break;
            case 1: note.insert(note.begin() + static_cast<std::ptrdiff_t>(at), randomLine(random, at)); break;
            default:
                if (note.size() > 1)
                    note.erase(note.begin() + static_cast<std::ptrdiff_t>(at));
            }
            evaluator.rewind(at);
            ASSERT_EQ(evaluator.lineCount(), std::min(at, note.size()));
            // Sometimes stop short of the end: a later rewind then starts
            // from a partly evaluated note.
            const std::size_t until = random() % 4 == 0 ? at + (random() % (note.size() - at + 1)) : note.size();
            for (std::size_t i = evaluator.lineCount(); i < until; ++i)
                evaluator.evaluateNext(note[i]);
            for (std::size_t i = evaluator.lineCount(); i < note.size(); ++i)
                evaluator.evaluateNext(note[i]);
            ASSERT_EQ(evaluatorTexts(evaluator), freshTexts(note)) << "after edit " << edit << " at line " << at + 1;
        }
    }
}

struct RewindCase {
    const char *name;
    std::vector<std::u16string> before;
    std::size_t changedLine; ///< zero-based
    std::u16string changedTo;
};

TEST(NoteEvaluator, ResumesWithTheVariablesInForce)
{
    const RewindCase cases[] = {
        {"assignment above the resumed line stays", {u"x = 2", u"x * 10 + 0", u"(x)"}, 2, u"(x + 1)"},
        {"assignment removed", {u"x = 2", u"(x)"}, 0, u"y = 2"},
        {"reassignment below the resumed line forgotten", {u"x = 1", u"(x)", u"x = 5", u"(x)"}, 1, u"(x * 3)"},
        {"failed assignment keeps the earlier value", {u"x = 1", u"x = 1/0", u"(x)"}, 2, u"(x + 0)"},
        {"reference to a line that changed", {u"2+3", u"$1 * 2"}, 0, u"4+4"},
        {"resume at the first line", {u"x = 1", u"(x)"}, 0, u"x = 7"},
    };
    for (const RewindCase &c : cases) {
        SCOPED_TRACE(c.name);
        NoteEvaluator evaluator;
        for (const std::u16string &line : c.before)
            evaluator.evaluateNext(line);
        std::vector<std::u16string> after = c.before;
        after[c.changedLine] = c.changedTo;
        evaluator.rewind(c.changedLine);
        for (std::size_t i = c.changedLine; i < after.size(); ++i)
            evaluator.evaluateNext(after[i]);
        EXPECT_EQ(evaluatorTexts(evaluator), freshTexts(after));
    }
}

TEST(NoteEvaluator, RewindBeyondTheEndChangesNothing)
{
    NoteEvaluator evaluator;
    evaluator.evaluateNext(u"x = 4");
    evaluator.rewind(1);
    evaluator.rewind(100);
    EXPECT_EQ(evaluator.lineCount(), 1u);
    EXPECT_EQ(evaluator.evaluateNext(u"(x)"), (LineOutcome{LineOutcome::Kind::Value, 4.0}));
}

TEST(NoteEvaluator, ManyNamesStillResumeCorrectly)
{
    // Every line assigns a name of its own, so the table of names grows
    // several times while the note is evaluated.
    std::vector<std::u16string> note;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "v" + std::to_string(i) + " = " + (i ? "v" + std::to_string(i - 1) + " + 1" : "1");
        note.emplace_back(line.begin(), line.end());
    }
    NoteEvaluator evaluator;
    for (const std::u16string &line : note)
        evaluator.evaluateNext(line);
    note[2500] = u"v2500 = 0";
    evaluator.rewind(2500);
    for (std::size_t i = 2500; i < note.size(); ++i)
        evaluator.evaluateNext(note[i]);
    EXPECT_EQ(evaluatorTexts(evaluator), freshTexts(note));
    EXPECT_EQ(evaluator.outcome(4999).value, 2499.0);
}

TEST(NoteEvaluator, ManyNamesResumeFromTheFirstLineAgainAndAgain)
{
    // Going back to the first line empties the variables in force; filling
    // them again, with a first line that changes each time, gives what a
    // fresh evaluation gives.
    std::vector<std::u16string> note{u"rate = 2"};
    for (int i = 1; i < 3000; ++i) {
        const std::string line = "x" + std::to_string(i) + " = 12.5 * rate + " + std::to_string(i);
        note.emplace_back(line.begin(), line.end());
    }
    NoteEvaluator evaluator;
    for (const std::u16string &line : note)
        evaluator.evaluateNext(line);
    for (const std::u16string first : {u"rate = 3", u"rate = 1/0", u"rate = 4"}) {
        note[0] = first;
        evaluator.rewind(0);
        for (const std::u16string &line : note)
            evaluator.evaluateNext(line);
        EXPECT_EQ(evaluatorTexts(evaluator), freshTexts(note)) << "first line " << std::string(first.begin(), first.end());
    }
}

} // namespace
} // namespace tallyleaf::test
