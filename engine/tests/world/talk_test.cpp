// The talk built over a small world's parts: what holds a conversation, and which ambient barks the
// thinning may replace with a silent pause.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/world_fixture.h"
#include "processes/wait_and_service_processes.h"
#include "usecode/uc_process.h"
#include "world/process_types.h"
#include "world/world_talk.h"

namespace vr {
namespace {

constexpr std::uint16_t npc = 7;

// A talk of its own over the world's objects, processes, features, screen, settings and save role.
struct TalkWorld : kit::TestWorld {
    WorldTalk talk{*world, *world, *world, *world, *world, *world};
    UCProcess script{world->usecode, 0, 0, false, {}, {}};

    TalkWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        add_actor(npc, 1, 1100, 1000, 0);
        // Every roll of the thinning comes out as "thin it".
        world->scripted_random = [](std::int32_t) { return 1; };
        script.type = process_type::loiter;
        script.item = npc;
    }
    // A talk script in the kernel; `ended` asks it to end at once.
    std::uint16_t talk_script(bool ended) {
        UCProcess* p = start<UCProcess>(world->usecode, 0, 0, false, std::vector<std::uint8_t>{},
                                        std::vector<std::uint8_t>{});
        if (ended) p->terminate();
        return p->pid;
    }
};

using Arrange = void (*)(TalkWorld&);

TEST(Talk, WhatHoldsAConversation) {
    struct Case {
        const char* what;
        Arrange setup;
        bool blocks;
    } cases[] = {
        {"nothing", [](TalkWorld&) {}, false},
        {"an open ask menu", [](TalkWorld& w) { w.talk.ask_menu = AskMenu{}; }, true},
        {"a live talk script", [](TalkWorld& w) { w.talk.talk_pid = w.talk_script(false); }, true},
        {"a talk script asked to end", [](TalkWorld& w) { w.talk.talk_pid = w.talk_script(true); }, false},
        {"a talk pid that is no script",
         [](TalkWorld& w) { w.talk.talk_pid = w.start<DelayProcess>(50)->pid; }, false},
        {"a talk pid no longer in use", [](TalkWorld& w) { w.talk.talk_pid = 999; }, false},
        {"the Avatar's stasis alone", [](TalkWorld& w) { w.talk.avatar_stasis = true; }, false},
    };
    for (const Case& c : cases) {
        TalkWorld w;
        c.setup(w);
        EXPECT_EQ(w.talk.conversation_blocks(), c.blocks) << c.what;
        // The world's own talk is another one and stays idle.
        EXPECT_FALSE(w.world->talk.conversation_blocks()) << c.what;
    }
}

TEST(Talk, WhichAmbientBarksAreThinned) {
    struct Case {
        const char* what;
        Arrange setup;
        std::uint16_t speaker;
        bool thinned;
    } cases[] = {
        {"a loitering NPC's own bark", [](TalkWorld&) {}, npc, true},
        {"thinning switched off", [](TalkWorld& w) { w.talk.bark_thinning_chance = 1; }, npc, false},
        {"the Avatar in stasis", [](TalkWorld& w) { w.talk.avatar_stasis = true; }, npc, false},
        {"an open ask menu", [](TalkWorld& w) { w.talk.ask_menu = AskMenu{}; }, npc, false},
        {"a live talk script", [](TalkWorld& w) { w.talk.talk_pid = w.talk_script(false); }, npc, false},
        {"an ended talk script", [](TalkWorld& w) { w.talk.talk_pid = w.talk_script(true); }, npc, true},
        {"another script type", [](TalkWorld& w) { w.script.type = 0x200; }, npc, false},
        {"another speaker than the script's item", [](TalkWorld&) {}, 8, false},
        {"the Avatar", [](TalkWorld& w) { w.script.item = 1; }, 1, false},
        {"an object past the characters", [](TalkWorld& w) { w.script.item = 300; }, 300, false},
    };
    for (const Case& c : cases) {
        TalkWorld w;
        c.setup(w);
        const std::uint16_t pid = w.talk.pace_bark(w.script, c.speaker, std::string(30, 'x'));
        EXPECT_EQ(pid != 0, c.thinned) << c.what;
        // The pause lasts half the bark's reading time.
        if (pid != 0) {
            EXPECT_EQ(process_as<DelayProcess>(w.world->kernel.get_process(pid))->count, 120) << c.what;
        }
    }
}

}  // namespace
}  // namespace vr
