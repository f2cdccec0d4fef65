#pragma once
#include <string>

#include "growth/virtues.h"
#include "kit/world_fixture.h"
#include "story/world_stages.h"
#include "world/world.h"

namespace vr::kit {

// A test world with its virtues on at a chosen total, on a chosen map and hour, and its stages.
struct StageWorld : TestWorld {
    Virtues& virtues = *virtues_of(*world);
    WorldStages& stages = *stages_of(*world);

    StageWorld() { virtues.enabled = true; }

    // The virtue total, all of it in the first virtue.
    void total(std::int32_t n) {
        virtues.values = {};
        virtues.maximum = std::max(virtues.maximum, n);
        virtues.values[0] = n;
    }
    void on_map(std::uint32_t map) { world->map.map_number = map; }
    void at_hour(std::int32_t hour) { world->set_time_hours(hour); }
    // Peace marks "peace/1" to "peace/n".
    void peace(std::int32_t n) {
        for (std::int32_t i = 1; i <= n; ++i) virtues.marks.insert("Spirituality/peace/" + std::to_string(i));
    }
};

}  // namespace vr::kit
