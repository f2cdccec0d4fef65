#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemode/input_script.h"

namespace vr {
namespace {

std::vector<ScriptedEvent> parsed(const std::string& text) {
    std::vector<ScriptedEvent> events;
    EXPECT_TRUE(parse_input_script(text, 200, 60, events)) << text;
    return events;
}

TEST(InputScript, ModifiersCarryFromItemToItem) {
    const auto e = parsed("10:key:shift;12:key:a;14:keyup:shift;16:key:a");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].event.key, kKeyNone);
    EXPECT_EQ(e[0].event.mods, kModShift);
    EXPECT_EQ(e[1].frame, 12);
    EXPECT_EQ(e[1].event.type, kInputKeyDown);
    EXPECT_EQ(e[1].event.key, 'a');
    EXPECT_EQ(e[1].event.mods, kModShift);
    EXPECT_EQ(e[2].event.type, kInputKeyUp);
    EXPECT_EQ(e[2].event.mods, 0);
    EXPECT_EQ(e[3].event.key, 'a');
    EXPECT_EQ(e[3].event.mods, 0);
}

TEST(InputScript, ADownOfAKeyStillHeldIsARepeat) {
    // In frame order, whatever the written order: 5 down, 7 and 9 held, 11 up, 13 a new press.
    const auto e = parsed("9:key:enter;5:key:enter;7:key:enter;11:keyup:enter;13:key:enter;8:key:a");
    ASSERT_EQ(e.size(), 6u);
    const bool repeats[] = {false, true, false, true, false, false};
    const std::int64_t frames[] = {5, 7, 8, 9, 11, 13};
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].frame, frames[i]);
        EXPECT_EQ(e[i].event.repeat, repeats[i]) << i;
    }
    EXPECT_EQ(e[2].event.key, 'a');  // another key's down is its own
}

TEST(InputScript, KeyNames) {
    const struct {
        const char* name;
        std::int32_t code;
    } cases[] = {{"up", 256},     {"down", 257}, {"left", 258}, {"right", 259},   {"space", 32},
                 {"esc", 27},     {"return", 13}, {"enter", 13}, {"backspace", 8}, {"f1", 288},
                 {"f8", 295},     {"f12", 299},  {"a", 97},     {"xyz", 'x'},     {"", 0},
                 {"f", 'f'},      {"fx", 'f'},   {"f99999999999999999999", 287 + 99}};
    for (const auto& c : cases) EXPECT_EQ(script_key_code(c.name), c.code) << c.name;
    EXPECT_EQ(parsed("5:key:f8")[0].event.key, 295);
}

TEST(InputScript, ButtonsUseThePointerAndMovesComeFirstOnTheirFrame) {
    const auto e = parsed("2:move:100,50;3:ldown;3:lup;4:rdown;4:mup");
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].event.type, kInputPointerMove);
    EXPECT_EQ(e[0].event.x, 100);
    EXPECT_EQ(e[0].event.y, 50);
    EXPECT_EQ(e[1].event.type, kInputButtonDown);
    EXPECT_EQ(e[1].event.button, kButtonLeft);
    EXPECT_EQ(e[1].event.x, kNoPosition);
    EXPECT_EQ(e[2].event.type, kInputButtonUp);
    EXPECT_EQ(e[3].event.button, kButtonRight);
    EXPECT_EQ(e[4].event.button, kButtonMiddle);
    EXPECT_EQ(e[4].event.type, kInputButtonUp);
}

TEST(InputScript, SortedByFrameKeepingTheWrittenOrderWithinAFrame) {
    const auto e = parsed("9:key:a;1:key:b;9:key:c;1:key:d;;");
    ASSERT_EQ(e.size(), 4u);
    const std::string order{static_cast<char>(e[0].event.key), static_cast<char>(e[1].event.key),
                            static_cast<char>(e[2].event.key), static_cast<char>(e[3].event.key)};
    EXPECT_EQ(order, "bdac");
    EXPECT_EQ(e[0].frame, 1);
    EXPECT_EQ(e[3].frame, 9);
}

TEST(InputScript, MalformedItemsFailTheScript) {
    for (const char* text : {"7", "1:key:a;7", "1:jump", "1:move:100", "1:move:x,y", "1:move:1,2,3",
                             "1:move:99999999999,1"}) {
        std::vector<ScriptedEvent> events;
        EXPECT_FALSE(parse_input_script(text, 0, 0, events)) << text;
    }
    std::vector<ScriptedEvent> events;
    EXPECT_FALSE(parse_input_script("1:key:a;7;2:key:b", 0, 0, events));
    EXPECT_EQ(events.size(), 1u);  // what came before the bad item stays
    EXPECT_TRUE(parse_input_script(";;", 0, 0, events));
    EXPECT_TRUE(events.empty());
}

TEST(InputScript, TextIsCutIntoSevenBytePieces) {
    auto e = parsed("4:type:hello world");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_STREQ(e[0].event.text, "hello w");
    EXPECT_STREQ(e[1].event.text, "orld");
    EXPECT_EQ(e[1].event.type, kInputText);
    e = parsed("4:type");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_STREQ(e[0].event.text, "");
}

TEST(InputScript, CommandsKeepActionAndArgument) {
    const auto e = parsed("20:give:150;20:give:150,0;21:save:5,A day: out;x:shot:a.png");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].frame, 0);  // no digits: frame 0
    EXPECT_EQ(e[0].text, "shot:a.png");
    EXPECT_EQ(e[1].text, "give:150");
    EXPECT_EQ(e[2].text, "give:150,0");
    EXPECT_EQ(e[3].text, "save:5,A day: out");
}

TEST(InputScript, HugeNumbersAndTextsStayBounded) {
    const auto e = parsed("123456789012345678901234567890:key:a");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].frame, kMaxScriptFrame);

    const std::string long_text(100000, 'x');
    EXPECT_EQ(parsed("1:type:" + long_text).size(), (long_text.size() + 6) / 7);

    std::vector<ScriptedEvent> events;
    EXPECT_FALSE(parse_input_script("1:type:" + std::string(kMaxScriptBytes, 'x'), 0, 0, events));
}

TEST(InputScript, IntegerLists) {
    std::int32_t v[4] = {};
    EXPECT_TRUE(parse_int_list("1,-2,3,4", 4, v));
    EXPECT_EQ(v[1], -2);
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,,4", "1,2,3,4x", "", "1,2,3,99999999999"})
        EXPECT_FALSE(parse_int_list(bad, 4, v)) << bad;
}

}  // namespace
}  // namespace vr
