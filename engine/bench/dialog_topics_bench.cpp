// Choosing the topics of a game menu: 50 NPC files of 20 topics each, every topic asking about a step
// of a 150-step critical path, over one world step (the settled steps worked out once for all of
// them). Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/world_fixture.h"
#include "samples/temp_dir.h"
#include "story/npc_dialog.h"

namespace vr {
namespace {

constexpr int npc_count = 50, topic_count = 20, step_count = 150;

struct TopicWorld {
    kit::TestWorld w;
    kit::TempDir dir;
    NpcDialog& dialog = *w.world->npc_dialog->implementation();

    TopicWorld() {
        std::string steps;
        for (int s = 0; s < step_count; ++s) {
            // Appended piece by piece: GCC 12 at -O2 takes a text put before a string for an
            // overlapping copy.
            if (s) steps += ",";
            steps += R"({"id": "s)";
            steps += std::to_string(s);
            steps += R"(", "chain": "main", "done_when": {"global": )";
            steps += std::to_string(100 + s);
            steps += R"(, "eq": 1}})";
        }
        std::ofstream(dir.path() / "critpath.json") << R"({"steps": [)" + steps + "]}";
        dialog.data_dir = dir.path().string();
        dialog.enabled = true;
        for (int n = 0; n < npc_count; ++n) {
            std::string topics;
            for (int t = 0; t < topic_count; ++t) {
                const int step = (n * topic_count + t) % step_count;
                if (t) topics += ",";
                topics += R"({"id": "t)";
                topics += std::to_string(t);
                topics += R"(", "when": {"step_not_done": "s)";
                topics += std::to_string(step);
                topics += R"("}})";
            }
            std::string error;
            dialog.parse_npc(R"({"npc": )" + std::to_string(n + 1) + R"(, "menu": {"max_entries": 8}, "topics": [)" +
                                 topics + "]}",
                             error);
        }
    }
};

void BM_VisibleTopicsOfEveryNpcInOneStep(benchmark::State& state) {
    TopicWorld tw;
    for (auto _ : state) {
        tw.w.world->kernel.frame += 2;  // a new world step: the settled steps are worked out again
        std::size_t shown = 0;
        for (int n = 0; n < npc_count; ++n) shown += tw.dialog.visible_topics(n).size();
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_VisibleTopicsOfEveryNpcInOneStep);

}  // namespace
}  // namespace vr
