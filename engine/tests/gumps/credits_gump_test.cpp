/*
 * Covers the scrolling credits from stored bytes to the finished show: unscrambling text, laying
 * out its codes as lines, rules, gaps and headings, and then ticking the gump until it ends or is
 * skipped. Layout checks work with pixel positions, while gump checks count ticks, as scrolling
 * and the delay before the skip question takes an answer both advance by tick. Whether the show
 * was watched to its end is kept in the shared settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/font.h"
#include "gamedata/scrambled_text.h"
#include "gamedata/settings.h"
#include "gumps/credits_gump.h"
#include "gumps/gump_fixture.h"
#include "gumps/key_codes.h"
#include "world/world.h"

namespace vr {
namespace {

TEST(ScrambledText, UnscramblesWithTheGivenKeyAndSplitsAtZeroBytes) {
    const TextScramble key{0x21, 0x10, 0x07, 0x30, 0x05};
    std::string plain = "ab";
    plain += "Line one";
    // Added as a character, because appending the literal "\0" would add nothing.
    plain.push_back('\0');
    // Brings the text to 211 bytes, past byte 128 where the second counter starts to matter, and
    // leaves the last line without a closing zero byte.
    plain += std::string(200, 'x');
    const std::vector<std::uint8_t> raw(plain.begin(), plain.end());
    // The scramble is an exclusive or, so applying it to plain text yields stored text that the
    // reader turns back with the same key. The first two bytes pass through unchanged.
    const std::vector<std::uint8_t> stored = apply_text_scramble(raw, key);
    EXPECT_EQ(stored[0], 'a');
    EXPECT_EQ(stored[1], 'b');
    EXPECT_EQ(stored[2], 'L' ^ 0x21);
    // Byte 3: the counters at their start, plus 3 / 2, the second counter times 0.
    EXPECT_EQ(stored[3], 'i' ^ static_cast<std::uint8_t>(0x10 + 1));
    // Byte 130: both counters grown 127 times, and the second counts twice past byte 128.
    EXPECT_EQ(scramble_key(130, key), static_cast<std::uint8_t>(0x10 + 7 * 127 + 65 + (0x30 + 5 * 127) * 2));
    EXPECT_EQ(read_scrambled_text(stored, key), (std::vector<std::string>{"abLine one", std::string(200, 'x')}));
    EXPECT_EQ(read_scrambled_text({}, key), std::vector<std::string>{""});
}

struct CreditsWorld : test::GumpWorld {
    // The settings are one shared instance. Clearing them before and after keeps a quotes_seen
    // left by one test out of the next.
    CreditsWorld() { Settings::instance().values.clear(); }
    ~CreditsWorld() { Settings::instance().values.clear(); }
    std::int32_t line_height(std::int32_t font) { return w.font(font).line_spacing(); }
};

TEST(CreditsLayout, CodesRulesGapsAndTheEndMark) {
    CreditsWorld t;
    const std::int32_t h8 = t.line_height(8);
    CreditsLayout one = layout_credits(t.w, {"&word"}, CreditsGump::credits_gap);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_EQ(one.lines[0].y, 156);
    EXPECT_EQ(one.lines[0].font, 8);
    EXPECT_EQ(one.lines[0].x, (256 - t.w.font(8).text_width("word")) / 2);
    EXPECT_EQ(one.height, 156 + h8 + 24);

    CreditsLayout rule = layout_credits(t.w, {"&&&&"}, CreditsGump::credits_gap);
    ASSERT_EQ(rule.lines.size(), 1u);
    EXPECT_EQ(rule.lines[0].kind, 1);
    EXPECT_EQ(rule.lines[0].width, 24);
    // Centred like text: (256 - 24) / 2 = 116.
    EXPECT_EQ(rule.lines[0].x, 116);
    EXPECT_EQ(rule.lines[0].y, 159);

    EXPECT_EQ(layout_credits(t.w, {"100%% sure"}, 24).lines[0].text, "100% sure");
    EXPECT_EQ(layout_credits(t.w, {"**"}, 80).height, 156 + 3 * 48 + 80);
    // The @ ends the whole text, not just its line, so "two" and "three" are both dropped; the +
    // line goes to the header and takes no line.
    CreditsLayout ended = layout_credits(t.w, {"+Title", "one*@two", "three"}, 24);
    EXPECT_EQ(ended.header, "Title");
    ASSERT_EQ(ended.lines.size(), 1u);
    EXPECT_EQ(ended.lines[0].text, "one");
}

TEST(Credits, AHeadingBecomesTheHeaderWhenItScrollsUp) {
    CreditsWorld t;
    std::vector<std::string> lines = {"+First"};
    for (int i = 0; i < 13; ++i) lines.push_back("**");  // each 3 x 48 + 24 = 168
    lines.push_back("+Second");
    lines.push_back("text");
    auto& credits = static_cast<CreditsGump&>(t.w.gumps.add(std::make_unique<CreditsGump>(t.w, lines, 51)));
    // The first heading is the header from the start and isn't listed, so index 0 is "+Second".
    // Its y is 156 + 13 × 168 = 2340, and the header changes on exactly that tick.
    const std::int32_t at = credits.layout.headings.at(0).y;
    EXPECT_EQ(at, 156 + 13 * 168);
    for (std::int32_t i = 0; i < at - 1; ++i) credits.tick();
    EXPECT_EQ(credits.header, "First");
    credits.tick();
    EXPECT_EQ(credits.header, "Second");
}

TEST(Credits, WatchingToTheEndMarksTheQuotesSeenAndSkippingDoesNot) {
    for (bool skip : {false, true}) {
        CreditsWorld t;
        auto& credits = static_cast<CreditsGump&>(t.w.gumps.add(std::make_unique<CreditsGump>(t.w, 0, 30)));
        // Starts at -1 so that a callback that never ran differs from both answers.
        int ended = -1;
        credits.on_end = [&](bool to_the_end) { ended = to_the_end ? 1 : 0; };
        for (int i = 0; i < 30; ++i) credits.tick();
        if (skip) {
            credits.key_down(keys::escape, 0);
            // The question ignores answers until its eighth tick, so a 'y' sent sooner would be
            // lost.
            for (int i = 0; i < 8; ++i) credits.tick();
            credits.key_down('y', 0);
        } else {
            for (int i = 0; i < 61 && !credits.closed; ++i) credits.tick();
        }
        EXPECT_TRUE(credits.closed);
        EXPECT_EQ(ended, skip ? 0 : 1);
        EXPECT_EQ(Settings::instance().get_bool("quotes_seen", false), !skip);
    }
}

TEST(Credits, TheQuestionIgnoresKeysAtFirstAndAnswersNoByDefault) {
    CreditsWorld t;
    auto& credits = static_cast<CreditsGump&>(t.w.gumps.add(std::make_unique<CreditsGump>(t.w, 0, 0)));
    credits.key_down(' ', 0);
    ASSERT_TRUE(credits.prompt.showing);
    const std::int32_t scroll = credits.scroll;
    // After seven ticks Enter is still ignored; the eighth, below, lets it through. It then picks
    // the default no, which removes the question and leaves the credits running.
    for (int i = 0; i < 7; ++i) credits.tick();
    EXPECT_EQ(credits.scroll, scroll) << "the text stands while the question shows";
    credits.key_down(keys::enter, 0);
    EXPECT_TRUE(credits.prompt.showing);
    credits.tick();
    credits.key_down(keys::enter, 0);
    EXPECT_FALSE(credits.prompt.showing);
    EXPECT_FALSE(credits.closed);
}

}  // namespace
}  // namespace vr
