/*
 * Feeds script texts to the parser and checks the events that come out. A script is a row of
 * FRAME:ACTION items separated by semicolons, and the result is sorted by frame. Key state such as
 * modifiers and held keys carries along the frames, so an event depends on those before it. A bad
 * item ends the parse with a message that names it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gamemode/input_script.h"

namespace vr {
namespace {

// A failed parse is reported but does not stop the test, so callers check the number of events
// before they index into them.
std::vector<ScriptedEvent> parsed(const std::string& text) {
    std::vector<ScriptedEvent> events;
    EXPECT_TRUE(parse_input_script(text, 200, 60, events)) << text;
    return events;
}

TEST(InputScript, ModifiersCarryFromItemToItem) {
    const auto e = parsed("10:key:shift;12:key:a;14:keyup:shift;16:key:a");
    ASSERT_EQ(e.size(), 4u);
    // Shift has no key code of its own here: it arrives as kKeyNone with the modifier set, and
    // later keys carry that modifier until keyup:shift.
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
    // The flags follow the sorted frames. Enter goes down at 5, so 7 and 9 are repeats; the "a" at
    // 8 neither is one nor breaks the hold; the release at 11 makes 13 a fresh press.
    const bool repeats[] = {false, true, false, true, false, false};
    const std::int64_t frames[] = {5, 7, 8, 9, 11, 13};
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].frame, frames[i]);
        EXPECT_EQ(e[i].event.repeat, repeats[i]) << i;
    }
    EXPECT_EQ(e[2].event.key, 'a');  // another key's down is its own
}

TEST(InputScript, KeyNames) {
    // Function keys run on from 288, so f8 is 288 + 7 = 295, and only f1 to f12 exist. A leading
    // zero, a capital letter or a number too long for an integer gives no code.
    const struct {
        const char* name;
        std::optional<std::int32_t> code;
    } cases[] = {{"up", 256},   {"down", 257},   {"left", 258},  {"right", 259}, {"space", 32}, {"esc", 27},
                 {"return", 13}, {"enter", 13},  {"backspace", 8}, {"f1", 288},  {"f8", 295},   {"f12", 299},
                 {"a", 97},     {"5", '5'},      {"-", '-'},     {"f", 'f'},     {"xyz", {}},   {"", {}},
                 {"fx", {}},    {"f13", {}},     {"f0", {}},     {"f01", {}},    {"A", {}},     {"zz", {}},
                 {"f99999999999999999999", {}}};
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
    // A button item carries no position of its own, which leaves the click to happen wherever the
    // pointer was moved.
    EXPECT_EQ(e[1].event.x, kNoPosition);
    EXPECT_EQ(e[2].event.type, kInputButtonUp);
    EXPECT_EQ(e[3].event.button, kButtonRight);
    EXPECT_EQ(e[4].event.button, kButtonMiddle);
    EXPECT_EQ(e[4].event.type, kInputButtonUp);
}

TEST(InputScript, SortedByFrameKeepingTheWrittenOrderWithinAFrame) {
    // Frame 1 holds b then d and frame 9 holds a then c, so a sort that keeps equal frames in
    // written order gives "bdac". The empty items at the end are skipped.
    const auto e = parsed("9:key:a;1:key:b;9:key:c;1:key:d;;");
    ASSERT_EQ(e.size(), 4u);
    const std::string order{static_cast<char>(e[0].event.key), static_cast<char>(e[1].event.key),
                            static_cast<char>(e[2].event.key), static_cast<char>(e[3].event.key)};
    EXPECT_EQ(order, "bdac");
    EXPECT_EQ(e[0].frame, 1);
    EXPECT_EQ(e[3].frame, 9);
}

TEST(InputScript, MalformedItemsFailTheScriptNamingTheItem) {
    // Each text is paired with its full message. Items are counted from 1 without the empty ones,
    // so in "1:key:a;;7" the faulty item is number 2. The frame is quoted as written, even where
    // it is not a number.
    const std::pair<const char*, const char*> cases[] = {
        {"7", "item 1 (frame 7): 7: not FRAME:ACTION"},
        {"1:key:a;;7", "item 2 (frame 7): 7: not FRAME:ACTION"},
        {"1:jump", "item 1 (frame 1): jump: no such action"},
        {"x:key:a", "item 1 (frame x): key:a: the frame is not a number"},
        {":key:a", "item 1 (frame ): key:a: the frame is not a number"},
        {"1:move:100", "item 1 (frame 1): move:100: not two numbers X,Y"},
        {"1:move:x,y", "item 1 (frame 1): move:x,y: not two numbers X,Y"},
        {"1:move:1,2,3", "item 1 (frame 1): move:1,2,3: not two numbers X,Y"},
        {"1:move:99999999999,1", "item 1 (frame 1): move:99999999999,1: not two numbers X,Y"},
        {"1:key:a;2:key:b;5:key:zz", "item 3 (frame 5): key:zz: not a key name"},
        {"1:keyup:", "item 1 (frame 1): keyup:: not a key name"},
        {"3:ldown:x", "item 1 (frame 3): ldown:x: a button takes no argument"},
        {"1:warp:1,2,3", "item 1 (frame 1): warp:1,2,3: not four numbers X,Y,Z,MAP"},
        {"1:spawn:abc", "item 1 (frame 1): spawn:abc: not three numbers SHAPE,DX,DY"},
        {"1:equip:", "item 1 (frame 1): equip:: not a shape number"},
        {"1:give:1,2,3", "item 1 (frame 1): give:1,2,3: not SHAPE or SHAPE,COUNT"},
        {"1:save:1", "item 1 (frame 1): save:1: not a save slot, 2 to 101"},
        {"1:save:abc,Day", "item 1 (frame 1): save:abc,Day: not a save slot, 2 to 101"},
        {"1:load:102", "item 1 (frame 1): load:102: not a save slot, 2 to 101"},
        {"1:shot", "item 1 (frame 1): shot: no file name"},
        {"1:global:-1,1,1", "item 1 (frame 1): global:-1,1,1: not three numbers OFFSET,BITS,VALUE"},
        {"1:debug:", "item 1 (frame 1): debug:: no debug action name"},
        {"1:menu:5", "item 1 (frame 1): menu:5: not a page, 0 to 4"},
    };
    for (const auto& [text, fault] : cases) {
        std::vector<ScriptedEvent> events;
        std::string why;
        EXPECT_FALSE(parse_input_script(text, 0, 0, events, &why)) << text;
        EXPECT_EQ(why, fault);
    }
    std::vector<ScriptedEvent> events;
    // The message pointer may be left out.
    EXPECT_FALSE(parse_input_script("1:key:a;7;2:key:b", 0, 0, events));
    EXPECT_EQ(events.size(), 1u);  // what came before the bad item stays
    // The event left by the failed parse is gone afterwards: a parse empties the list it is given
    // before filling it. A script of nothing but empty items is valid.
    EXPECT_TRUE(parse_input_script(";;", 0, 0, events));
    EXPECT_TRUE(events.empty());
}

TEST(InputScript, TextIsCutIntoSevenBytePieces) {
    // Eleven bytes make two events on the same frame, 7 and 4 long, and their order has to survive
    // the sort for the text to read correctly.
    auto e = parsed("4:type:hello world");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_STREQ(e[0].event.text, "hello w");
    EXPECT_STREQ(e[1].event.text, "orld");
    EXPECT_EQ(e[1].event.type, kInputText);
    // A type item without an argument still gives one event, with empty text.
    e = parsed("4:type");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_STREQ(e[0].event.text, "");
}

TEST(InputScript, CommandsKeepActionAndArgument) {
    // Only the frame is cut off. The rest is kept as written, so the save's label keeps its spaces
    // and its colon, and the shot on frame 0 moves to the front.
    const auto e = parsed("20:give:150;20:give:150,0;21:save:5,A day: out;0:shot:a.png");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].frame, 0);
    EXPECT_EQ(e[0].text, "shot:a.png");
    EXPECT_EQ(e[1].text, "give:150");
    EXPECT_EQ(e[2].text, "give:150,0");
    EXPECT_EQ(e[3].text, "save:5,A day: out");
}

TEST(InputScript, HugeNumbersAndTextsStayBounded) {
    const auto e = parsed("123456789012345678901234567890:key:a");
    ASSERT_EQ(e.size(), 1u);
    // A frame number too large to hold is lowered to the limit instead of failing the script.
    EXPECT_EQ(e[0].frame, kMaxScriptFrame);

    const std::string long_text(100000, 'x');
    // Adding 6 before the division rounds up: 100006 / 7 = 14286 pieces, the last one not full.
    EXPECT_EQ(parsed("1:type:" + long_text).size(), (long_text.size() + 6) / 7);

    std::vector<ScriptedEvent> events;
    // The argument alone is as long as the limit, so the 7 bytes of "1:type:" take the script over
    // it.
    EXPECT_FALSE(parse_input_script("1:type:" + std::string(kMaxScriptBytes, 'x'), 0, 0, events));
}

TEST(InputScript, FramesAfterTheLastOneAreRefused) {
    std::vector<ScriptedEvent> events;
    std::string why;
    // The last argument is the final frame of the run and is itself allowed: 9 passes and 10 is
    // refused.
    EXPECT_TRUE(parse_input_script("9:key:a;0:key:b", 0, 0, events, &why, 9));
    EXPECT_FALSE(parse_input_script("9:key:a;10:shot:x.png", 0, 0, events, &why, 9));
    EXPECT_EQ(why, "item 2 (frame 10): shot:x.png: after the run's last frame, 9");
}

TEST(InputScript, IntegerLists) {
    // The list must hold exactly the number of values asked for. Too few, too many, an empty
    // place, trailing letters and a number beyond 32 bits are all refused.
    std::int32_t v[4] = {};
    EXPECT_TRUE(parse_int_list("1,-2,3,4", 4, v));
    EXPECT_EQ(v[1], -2);
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,,4", "1,2,3,4x", "", "1,2,3,99999999999"})
        EXPECT_FALSE(parse_int_list(bad, 4, v)) << bad;
}

}  // namespace
}  // namespace vr
