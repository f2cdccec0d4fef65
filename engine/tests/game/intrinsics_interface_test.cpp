// The window, bark, event and egg intrinsics called through the World's intrinsic table, with
// argument bytes laid on a calling script's stack as the interpreter leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gumps/windows.h"
#include "kit/item_intrinsic_fixture.h"
#include "usecode/uc_process.h"
#include "world/process_types.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t npc = 20;
constexpr std::uint16_t egg_shape = 500;    // family 7: a monster egg
constexpr std::uint16_t other_shape = 501;  // family 8
constexpr std::uint16_t monster_shape = 502;

// Gives the bytes of one 16-bit argument so a test can append them after an item id or a string.
Bytes w16(std::uint16_t v) {
    return test::ArgBytes{}.u16(v).bytes;
}

// Member order matters here: w and caller are initialised from tw, so tw has to be declared and
// built before them.
struct InterfaceWorld {
    test::IntrinsicWorld tw;
    World& w = *tw.world;
    UCProcess* caller = tw.caller;

    InterfaceWorld() {
        // The high four bits of the third argument are the family: 0x70 gives family 7 and 0x80
        // family 8.
        tw.set_shape(egg_shape, 0, 0x70, 1, 1, 1);
        tw.set_shape(other_shape, 0, 0x80, 1, 1, 1);
        tw.set_shape(monster_shape, 0, 0, 1, 1, 2);
        tw.add_actor(1, 1, 1000, 1000, 0);
        tw.add_actor(npc, 1, 1100, 1000, 0);
        caller->item = npc;
    }
    std::uint16_t call(std::uint16_t number, const Bytes& bytes) {
        return tw.call(number, test::ArgBytes{bytes});
    }
    // Lays the item id first and the remaining arguments behind it, the order the item intrinsics
    // read them in.
    std::uint16_t call_on(std::uint16_t number, std::uint16_t id, const Bytes& rest = {}) {
        Bytes bytes = test::ArgBytes{}.item(id).bytes;
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return call(number, bytes);
    }
    // A string argument: an immediate pointer to the string id.
    Bytes text(const std::string& s) { return test::ArgBytes{}.item(w.usecode.new_string(s)).bytes; }
};

// Both halves use the same bytes: four zero bytes, then 5, 20 and 1 as words from offset 4. With
// auto_ui on, the answer is the upper bound, 20, and no window is made. With it off, the call
// returns the lower bound, 5, marks the caller as waiting, and leaves a slider that knows which
// process to answer.
TEST(InterfaceIntrinsics, SliderAnswersAtOnceWithAutoUiElseWaits) {
    InterfaceWorld t;
    const Bytes args = [&] {
        Bytes b(4, 0);
        for (std::uint16_t v : {5, 20, 1}) {
            const Bytes x = w16(v);
            b.insert(b.end(), x.begin(), x.end());
        }
        return b;
    }();
    t.w.auto_ui = true;
    EXPECT_EQ(t.call(0x4B, args), 20);
    EXPECT_EQ(t.w.gumps.size(), 0u);
    t.w.auto_ui = false;
    EXPECT_EQ(t.call(0x4B, args), 5);
    EXPECT_TRUE(t.caller->waiting);
    // The first call left the gump list empty, so the front gump can only come from the second
    // call.
    const auto* slider = gump_as<SliderGump>(t.w.gumps.gumps.front().get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->min, 5);
    EXPECT_EQ(slider->max, 20);
    EXPECT_EQ(slider->waiting_pid, t.caller->pid);
}

TEST(InterfaceIntrinsics, BarkAskAndTargetPickReturnTheProcessesToWaitOn) {
    InterfaceWorld t;
    const std::uint16_t bark = t.call_on(0x49, npc, t.text("Hail"));
    ASSERT_NE(bark, 0);
    EXPECT_EQ(t.w.talk.barks.back().pid, bark);
    // Compares just the last six characters, the length of ": Hail", so whatever stands before the
    // colon is left open. A text shorter than six would make substr throw.
    EXPECT_EQ(t.w.messages.channels[0].back().text.substr(t.w.messages.channels[0].back().text.size() - 6),
              ": Hail");
    EXPECT_EQ(t.call_on(0x49, 4000, t.text("nobody")), 0);

    const std::uint16_t list = t.w.usecode.new_list(2);
    // 999 names no list, so the ask fails with 0 and must leave talk_pid untouched.
    EXPECT_EQ(t.call_on(0x4A, npc, w16(999)), 0);
    EXPECT_EQ(t.w.talk.talk_pid, 0);
    const std::uint16_t ask = t.call_on(0x4A, npc, w16(list));
    ASSERT_NE(ask, 0);
    // talk_pid holds the asking script, not the process id that the call returned.
    EXPECT_EQ(t.w.talk.talk_pid, t.caller->pid);
    EXPECT_EQ(t.w.talk.talk_item, npc);

    const std::uint16_t pick = t.call(0x00, {});
    EXPECT_EQ(t.w.notify_pid, pick);
    // A second pick replaces the first: it gets a new process id and the earlier process is
    // terminated. That process can still be looked up because no world step has run since.
    EXPECT_NE(t.call(0x00, {}), pick);
    EXPECT_TRUE(t.w.kernel.get_process(pick)->terminated);
}

TEST(InterfaceIntrinsics, ReadersOpenWithTheirGumpShapes) {
    InterfaceWorld t;
    struct Case {
        std::uint16_t number;
        std::int32_t kind;
        std::uint16_t shape;
        bool shape_argument;
    } cases[] = {{0x6E, 0, 6, false}, {0x6F, 1, 19, false}, {0x70, 2, 33, true}, {0x71, 3, 34, true}};
    // The gump count must be 1 on each pass, so opening a reader also has to replace the one from
    // the pass before.
    for (const Case& c : cases) {
        // Where the script chooses the shape, that word comes between the item id and the text;
        // the other two calls bring their own shapes, 6 and 19.
        Bytes rest = c.shape_argument ? w16(c.shape) : Bytes{};
        const Bytes words = t.text("words");
        rest.insert(rest.end(), words.begin(), words.end());
        const std::uint16_t pid = t.call_on(c.number, 4321, rest);  // the id is not looked up
        ASSERT_NE(pid, 0) << c.number;
        ASSERT_EQ(t.w.gumps.size(), 1u);
        const auto& reader = *gump_as<ReaderGump>(t.w.gumps.gumps.front().get());
        EXPECT_EQ(reader.reader_type, c.kind);
        EXPECT_EQ(reader.shape, c.shape);
        EXPECT_EQ(reader.pages.front().lines.front(), "words");
        EXPECT_EQ(reader.owner, 4321);
    }
}

// The return value is 0 for both uses, so the test tells opening from closing by whether a
// container gump for the body exists.
TEST(InterfaceIntrinsics, UseOfADeadBodyTogglesItsWindow) {
    InterfaceWorld t;
    t.w.objects.find(npc)->as_actor()->actor_flags |= actor_flag::dead;
    EXPECT_EQ(t.call_on(0x5D, npc), 0);
    ASSERT_NE(t.w.gumps.container_gump_for(npc), nullptr);
    EXPECT_EQ(t.w.gumps.container_gump_for(npc)->shape, 12);
    EXPECT_EQ(t.call_on(0x5D, npc), 0);
    EXPECT_EQ(t.w.gumps.container_gump_for(npc), nullptr);
}

TEST(InterfaceIntrinsics, CloseItemGumpsClearsEveryGumpOpenFlag) {
    InterfaceWorld t;
    const std::uint16_t box = t.tw.place(other_shape, 900, 900, 0);
    t.call_on(0x4C, box, w16(9));
    ASSERT_NE(t.w.gumps.container_gump_for(box), nullptr);
    // With this off, the window survives call 0xB4, which lets the test separate closing windows
    // from clearing flags: the flag goes even though the window stays.
    t.w.gumps.container_gump_for(box)->close_on_reset = false;  // stays open
    // Set by hand with no window behind it, to show that the clearing covers items without a gump
    // too.
    t.w.objects.find(npc)->flags |= item_flag::gump_open;
    EXPECT_EQ(t.call(0xB4, {}), 0);
    EXPECT_NE(t.w.gumps.container_gump_for(box), nullptr);
    EXPECT_FALSE(t.w.objects.find(box)->flags & item_flag::gump_open);
    EXPECT_FALSE(t.w.objects.find(npc)->flags & item_flag::gump_open);
    // Closing by item id removes the window even though close_on_reset is false and the open flag
    // is already clear.
    t.call_on(0x4D, box);
    EXPECT_EQ(t.w.gumps.container_gump_for(box), nullptr);
}

TEST(InterfaceIntrinsics, EnterFastAreaRunsOnlyWhileTheFlagIsClear) {
    InterfaceWorld t;
    const std::uint16_t rock = t.tw.place(other_shape, 900, 900, 0);
    Item& item = *t.w.objects.find(rock);
    // Starts from a clear flag whatever placing the item left there. Every call below returns 0,
    // so the flag is the visible sign that the first one did its work.
    item.flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
    EXPECT_EQ(t.call_on(0x67, rock), 0);
    EXPECT_TRUE(item.flags & item_flag::fast_area);
    EXPECT_EQ(t.call_on(0x67, rock), 0);
    EXPECT_EQ(t.call_on(0x67, 4000), 0);
}

TEST(InterfaceIntrinsics, EggFields) {
    InterfaceWorld t;
    const std::uint16_t egg = t.tw.place(egg_shape, 900, 900, 0);
    Item& e = *t.w.objects.find(egg);
    // npcnum holds two four-bit fields. Writing 0x23 to the upper one keeps only the 3 and turns
    // 0x5A into 0x3A; writing it to the lower one then gives 0x33.
    e.npcnum = 0x5A;
    t.call_on(0x74, egg, w16(0x23));
    EXPECT_EQ(e.npcnum, 0x3A);
    t.call_on(0x75, egg, w16(0x23));
    EXPECT_EQ(e.npcnum, 0x33);
    EXPECT_EQ(t.call_on(0x72, egg), 3);
    EXPECT_EQ(t.call_on(0x73, egg), 3);
    // Only the low byte is stored, so 0x1AB becomes 0xAB. Call 0x7A reads the top five bits of
    // that: 0xAB >> 3 is 21.
    t.call_on(0x77, egg, w16(0x1AB));
    EXPECT_EQ(e.mapnum, 0xAB);
    EXPECT_EQ(t.call_on(0x76, egg), 0xAB);
    EXPECT_EQ(t.call_on(0x7A, egg), 0xAB >> 3);

    const std::uint16_t plain = t.tw.place(other_shape, 900, 900, 0);
    // The same values on a family 8 item: both egg calls answer 0 because the family is tested
    // before the fields count.
    t.w.objects.find(plain)->mapnum = 0xAB;
    t.w.objects.find(plain)->quality = monster_shape;
    EXPECT_EQ(t.call_on(0x7A, plain), 0);
    EXPECT_EQ(t.call_on(0x79, plain), 0);
    EXPECT_EQ(t.call_on(0x72, 4000), 0);
}

TEST(InterfaceIntrinsics, MonsterEggHatchesAMonsterAtItsPlace) {
    InterfaceWorld t;
    const std::uint16_t egg = t.tw.place(egg_shape, 3000, 3000, 16);
    Item& e = *t.w.objects.find(egg);
    // The shape sits in the low eleven bits. 502 is 0x1F6, and the five bits set above it by
    // 0xF800 must be dropped for the monster to come out as shape 502.
    e.quality = 0xF800 | monster_shape;
    // Makes 29: the low three bits give activity 5, and the 3 above them is the field that call
    // 0x7A reads.
    e.mapnum = (3 << 3) | 5;
    testing::internal::CaptureStderr();
    const std::uint16_t first = t.call_on(0x79, egg);
    const std::uint16_t second = t.call_on(0x79, egg);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    const Actor& monster = *t.w.objects.find(first)->as_actor();
    EXPECT_EQ(monster.shape, monster_shape);
    EXPECT_EQ(monster.x, 3000);
    EXPECT_EQ(monster.y, 3000);
    EXPECT_EQ(monster.z, 16);
    // Masking and comparing with the same value demands all three bits, not just one of them.
    EXPECT_EQ(monster.flags & 0x00C2, 0x00C2);
    EXPECT_EQ(monster.activity, 5);
    EXPECT_NE(log.find("hatched " + std::to_string(first) + " (shape 502, activity 5) at 3000,3000,16"),
              std::string::npos);

    // With no shape in quality the egg hatches nothing and the call returns 0.
    e.quality = 0;
    EXPECT_EQ(t.call_on(0x79, egg), 0);
}

}  // namespace
}  // namespace vr
