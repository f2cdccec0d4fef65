#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "party/talk_topic.h"

namespace vr {

struct StatBlock {
    std::int32_t str = 0, dex = 0, int_ = 0, hp = 0, mana = 0;
};

// Stat points gained per level.
struct StatGain {
    std::int32_t str = 1, dex = 1, int_ = 1;
};

// One palette change for drawing a companion: colours inside the hue, saturation and value ranges
// get a new hue (or a shifted one) and scaled saturation and value.
struct RecolourSpec {
    float hue_min = 0, hue_max = 360;  // degrees; a first bound above the second wraps past 360
    float min_sat = 0.15f, max_sat = 1.01f;
    float min_val = 0, max_val = 1.01f;
    float add_sat = 0;
    float to_hue = -1;  // negative: the hue stays
    bool shift_mode = false;
    float sat = 1.0f, val = 1.0f;
};

// An item a companion is created with; a non-zero qty becomes its quality.
struct StartItem {
    std::int32_t shape = 0, frame = 0, qty = 0;
};

// Lines a companion says on entering one of the maps.
struct AreaBark {
    std::vector<std::int32_t> maps;
    std::vector<std::string> lines;
};

// A spell that companions cast.
struct CompanionSpell {
    std::string id;
    std::string name;
    std::string kind = "bolt";
    std::int32_t mana = 0;
    std::int32_t damage_min = 0, damage_max = 0;
    std::int32_t reach = 0;  // world units: twice the range, the range itself for "raise"
    std::int32_t area = 0;   // likewise from the radius
    std::int32_t range = 448;
    std::int32_t radius = 0;
    std::uint16_t type = 32;  // damage-type bits
    std::int32_t missile_shape = 0, missile_frame = 0;
    std::int32_t effect_shape = 0, effect_first = 0, effect_last = 0;
    std::int32_t sound = -1;
    std::int32_t cast_sound = -1;
    bool combat = true;
    bool outside = false;
    bool flash = false;
    std::string only;  // the one companion id it may be cast on; empty for anyone
};

struct WorldPlace {
    std::int32_t map = 3, x = 0, y = 0, z = 0, dir = 4;
};

// Everything about a recruitable companion that does not change in play.
struct CompanionDef {
    std::string id;
    std::string name;
    std::string sex = "M";
    std::string element;
    std::string school;
    std::string role;
    std::string title;
    StatBlock stats{15, 15, 10, 30, 0};
    std::string level_class;
    StatBlock level_stats{15, 15, 10, 30, 0};
    StatGain level_gain;  // per level of the companion's class
    std::uint32_t shape = 1;
    std::vector<RecolourSpec> recolour;
    std::vector<RecolourSpec> paperdoll_recolour;
    bool own_paperdoll = false;
    std::string portrait;
    std::string head_file;
    std::int32_t head_dx = 0, head_dy = 0;
    std::string sheet_portrait;
    std::string gear;
    std::vector<StartItem> equipment;
    std::vector<StartItem> backpack;
    std::vector<std::string> spells;
    WorldPlace spawn;  // on map 3
    bool has_home = false;
    WorldPlace home;
    std::string home_place;
    bool caster = false;
    bool healer = false;
    bool rogue = false;
    std::vector<TalkTopic> talk;
    std::map<std::string, std::vector<std::string>> barks;
    std::vector<AreaBark> area_barks;
};

}  // namespace vr
