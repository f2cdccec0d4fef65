#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/combat_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Item;
class SaveReader;
class SaveWriter;
class UCProcess;

// Powers that items carry: using such an item shakes the earth, hurts every foe in a cylinder around
// the Avatar and leaves the item quiet for a while. The table is process-wide (the built-in Skull of
// Quakes, or items/abilities.json); the state of a game (cooldowns, a pending trigger, the power's
// shake) lives in the World.
namespace item_powers {

// One power.
struct ItemPower {
    std::string id;
    std::string effect = "quake";
    std::string name;
    std::string log_name;
    std::string log_text;
    std::string quiet_text = "It is still quiet.";
    std::int32_t shape = 0;
    std::int32_t frame = -1;    // -1: any frame
    std::int32_t cooldown = 0;  // world steps; 0 none
    std::int32_t radius = 512;  // horizontal reach in world units
    std::int32_t height = 160;  // vertical reach, up and down
    std::int32_t damage_min = 10;
    std::int32_t damage_max = 25;
    std::int32_t quake_strength = 5;
    std::int32_t quake_frames = 60;
    std::vector<std::int32_t> sfx;
    std::int32_t sfx_priority = 100;
    std::int32_t game_use_quality = -1;  // an item of this quality keeps the game's own use; -1 none
    std::int32_t game_use_target_shape = -1;
};

// World steps in a minute of cooldown.
inline constexpr std::int64_t steps_per_minute = 1800;
// Highest number of cooldown entries an "ITPW" section may hold: one per power of the table, and a
// table holds a handful.
inline constexpr std::uint32_t max_saved_cooldowns = 1000;

// The built-in record.
ItemPower skull_of_quakes();
// The table, created with the Skull of Quakes on first use.
std::vector<ItemPower>& table();
// Reads the file and hands it to `parse`; false with "cannot open <path>" or parse's error.
bool read_file(const std::string& path, std::string& error);
// Parses a whole abilities file (comments allowed); on success the table is replaced as a whole,
// on failure it is left as it was and `error` says why.
bool parse(std::string_view text, std::string& error);

// The power the item carries: the first record of its shape and frame, when that one passes the
// game-copy check; null while switched off.
const ItemPower* find_for_item(const Item& item);
// Whether items of the shape carry a power (the first record of the shape decides).
bool shape_has_power(std::int32_t shape);
// Whether the user's copy of the game allows the power; switches it off with a log line if not.
bool class_check(const ItemPower& power);

// The use hook: true when the power took the use and the item's usecode must not run.
bool on_use(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
            WorldScreen& screen, std::uint16_t id);
// The target-pick intrinsic hands over the process that asked and the notify process it waits on.
void on_target_pick(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                    UCProcess& script, std::uint16_t pid);
// Sets the power off now; false when it was still cooling down (the Avatar then says so).
bool trigger(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
             WorldScreen& screen, const ItemPower& power);
// Once per world step.
void tick(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
          WorldScreen& screen);
// The power's name with its cooldown, for turn-combat lists; "" when the item carries none.
std::string describe(const WorldFeatures& world, const Item& item);
// True with the refusal in `text` while the item's power cools down.
bool cooling_text(const WorldObjects& objects, const WorldFeatures& features, std::uint16_t id,
                  std::string& text);
// Appends the cooldown to a look bark of a quiet item, in place.
void status_text(const WorldObjects& objects, const WorldFeatures& features, UCProcess& script,
                 std::string& text);
// The world steps left of the power's cooldown; 0 when it is ready.
std::uint32_t cooldown_left(const WorldFeatures& world, const std::string& id);
// "less than a minute", or the whole minutes rounded up ("2 minutes").
std::string minutes_text(std::uint32_t ticks);

// The switch, on at program start.
bool& enabled_flag();
// Reads "item_powers" (default on) into the switch.
void load_setting();
// Appends the "Item powers:" row to the option registry, once per process.
void register_options();
// Empties the World's power state.
void reset(WorldFeatures& world);
// Writes "ITPW" when a power cools down or shakes.
void save(const WorldFeatures& world, SaveWriter& out);
// Empties the power state, then reads "ITPW" when its tag is next; damage sets the reader's bad flag
// (a count above `max_saved_cooldowns` counts as damage).
void load(WorldFeatures& world, SaveReader& in);

}  // namespace item_powers

// The World's item powers: its calls go to the functions above.
class ItemPowers : public ItemPowerHooks {
public:
    ItemPowers(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
               WorldScreen& screen)
        : objects(objects), processes(processes), features(features), talk(talk), screen(screen) {}
    ItemPowers(const ItemPowers&) = delete;
    ItemPowers& operator=(const ItemPowers&) = delete;

    void load_setting() override;
    bool on_use(std::uint16_t id) override;
    bool switched_on() const override { return item_powers::enabled_flag(); }
    void tick() override;
    void reset() override;
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldTalk& talk;
    WorldScreen& screen;
};

}  // namespace vr
