#include <gtest/gtest.h>

#include "kit/fight_fixture.h"
#include "processes/combat_process.h"

namespace vr {
namespace {

TEST(FightRun, Debug) {
    kit::FightGame g;
    for (int i = 0; i < 40; ++i) {
        g.steps(5);
        Actor& ghoul = g.actor(kit::fight::ghoul_npc);
        std::fprintf(stderr, "step %d ghoul at %d,%d flags %x target %u align %x/%x avatar align %x procs:", i * 5,
                     ghoul.x, ghoul.y, ghoul.actor_flags, ghoul.target, ghoul.alignment, ghoul.enemy_alignment,
                     g.actor(1).alignment);
        for (const auto& p : g.world->kernel.run_list)
            if (p->item == kit::fight::ghoul_npc) { auto* c = dynamic_cast<CombatProcess*>(p.get()); std::fprintf(stderr, " %s(%u) w%d st%d d%d", p->name(), p->type, p->waiting, c ? c->state : -1, c ? c->delay : -1); }
        std::fprintf(stderr, "\n");
    }
}

}  // namespace
}  // namespace vr
