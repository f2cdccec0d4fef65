// Assembled scripts running inside a World built over the sample game: the road from an item's
// event to the interpreter and back into the world.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "kit/sample_world.h"
#include "kit/usecode_assembler.h"
#include "samples/temp_dir.h"
#include "usecode/intrinsic_args.h"
#include "world/world.h"

namespace vr {
namespace {

// Each test assembles a small script, writes it into a sample game as the chest's class, loads
// that game from disk and sends the chest a use event. The event only queues the script; `steps`
// ticks the world to run it, and the result is read back from a global. The tests go from a plain
// run through intrinsics and child processes to a menu the player answers.
constexpr std::uint32_t use_event = 0x01;
constexpr std::uint16_t test_intrinsic = 0x10;  // replaced by the test after the world registered its own

// The sample world whose chest class runs `script` on use.
struct ScriptWorld {
    // Members are destroyed in reverse order, so the world goes before the data it was built from,
    // and the folder goes last.
    kit::TempDir dir;
    GameData data;
    std::unique_ptr<World> world;
    std::uint16_t chest = 0;

    explicit ScriptWorld(const kit::UcAssembler& script) {
        kit::SampleGameDesc desc = kit::sample_world();
        // The class must be swapped in before the files are written, since the world sees only
        // what is loaded back from them.
        desc.usecode.classes[kit::sample::chest] = script.class_desc("CHEST");
        std::string error;
        EXPECT_TRUE(kit::write_game_files(dir.path(), kit::game_files(desc), error)) << error;
        GameFolder folder;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(folder.open(dir.path().string()) && data.load(folder)) << data.error;
        world = build_world(data);
        world->new_game();
        testing::internal::GetCapturedStderr();
        // The chest is found by shape in the map's chunk lists. Its id stays 0 if none is listed,
        // which the check below reports.
        for (const auto& cell : world->map.chunks)
            for (std::uint16_t id : cell)
                if (world->objects.find(id)->shape == kit::sample::chest) chest = id;
        EXPECT_NE(chest, 0);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world->tick();
    }
    std::uint32_t global(std::uint32_t offset, std::uint32_t bits) const {
        return world->usecode.get_globals(offset, bits);
    }
};

TEST(ScriptsInWorld, UseHandlerSetsAGlobalWithinOneStep) {
    kit::UcAssembler a;
    a.on_event(use_event, a.here());
    a.push_byte(1).pop_global(100, 1).ret();
    ScriptWorld w(a);
    ASSERT_NE(w.world->call_usecode_event(w.chest, use_event), 0);
    // Still 0 here: the event call returns a process id without running any of the script.
    EXPECT_EQ(w.global(100, 1), 0u);
    w.steps(1);
    EXPECT_EQ(w.global(100, 1), 1u);
}

// Item powers that handle every use.
struct EveryUsePower : ItemPowerHooks {
    void load_setting() override {}
    bool on_use(std::uint16_t) override { return true; }
    void tick() override {}
    void reset() override {}
};

TEST(ScriptsInWorld, AUseTheItemPowersHandleRunsNoScript) {
    kit::UcAssembler a;
    a.on_event(use_event, a.here());
    a.push_byte(1).pop_global(100, 1).ret();
    ScriptWorld w(a);
    w.world->item_powers = std::make_unique<EveryUsePower>();
    EXPECT_EQ(w.world->call_usecode_event(w.chest, use_event), 0);
    w.steps(1);
    EXPECT_EQ(w.global(100, 1), 0u);
}

TEST(ScriptsInWorld, ScriptGetsTheResultOfAnIntrinsic) {
    kit::UcAssembler a;
    a.on_event(use_event, a.here());
    // Two words make 4 bytes of arguments, the size given to the call and dropped from the stack
    // after it. The script then stores 20 * 2 = 40.
    a.push_word(20).push_word(2).call_intrinsic(4, test_intrinsic).move_sp(-4);
    a.push_retval().pop_global(16, 16).ret();
    ScriptWorld w(a);
    w.world->usecode.register_intrinsic(
        test_intrinsic, [](IntrinsicArgs& args) { return std::uint16_t(args.u16_at(0) * args.u16_at(2)); },
        "test_multiply");
    w.world->call_usecode_event(w.chest, use_event);
    w.steps(1);
    EXPECT_EQ(w.global(16, 16), 40u);
}

TEST(ScriptsInWorld, SpawnedChildsResultResumesTheWaitingScript) {
    kit::UcAssembler a;
    const auto child = a.label();
    a.on_event(use_event, a.here());
    // The word 5 is the child's 2-byte argument. The child reads it back as a local, multiplies it
    // by 10 and leaves 50 as its process result.
    a.push_word(5).push_dword(0).spawn(2, 0, kit::sample::chest, child);
    a.push_pid().push_retval().implies().move_sp(-4);  // wait for the child
    a.suspend();
    // Reached only once the child has ended; its result is cut to a word to fit the 16-bit global.
    a.push_result().truncate().pop_global(32, 16).ret();
    a.bind(child);
    a.suspend();  // the child lives across a turn first
    a.push_local(6).push_byte(10).mul().extend().pop_result().ret();
    ScriptWorld w(a);
    w.world->call_usecode_event(w.chest, use_event);
    w.steps(4);
    EXPECT_EQ(w.global(32, 16), 50u);
}

TEST(ScriptsInWorld, AScriptWaitsOnItsAskMenuAndResumesWithTheChosenAnswer) {
    kit::UcAssembler a;
    a.on_event(use_event, a.here());
    a.push_string("yes").push_string("no").make_list(2, 2);
    // The list takes 2 bytes and the dword 4, hence the 6 passed to the call and to `move_sp`.
    a.push_dword(0).call_intrinsic(6, 0x4A).move_sp(-6);  // item_ask
    a.push_pid().push_retval().implies().move_sp(-4);     // wait for the menu
    a.suspend();
    a.push_result().truncate().pop_global(48, 16).ret();
    ScriptWorld w(a);
    w.world->call_usecode_event(w.chest, use_event);
    w.steps(2);
    ASSERT_TRUE(w.world->talk.ask_menu);
    EXPECT_EQ(w.global(48, 16), 0u);
    // Answers count from zero, so 1 picks "no".
    w.world->talk.answer_ask(1);
    w.steps(2);
    // The global holds a string's id and not its text, so it is looked up in the interpreter.
    EXPECT_EQ(w.world->usecode.get_string(static_cast<std::uint16_t>(w.global(48, 16))), "no");
}

}  // namespace
}  // namespace vr
