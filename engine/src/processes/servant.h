#pragma once
#include <cstdint>
#include <string>

#include "usecode/process.h"

namespace vr {

class UCProcess;
class WorldFeatures;
class WorldObjects;
class WorldProcesses;

// The aerial servant: where the game's spell refuses a hostile target, a flying servant is summoned
// above the Avatar that flies to the foe, strikes it a few times and vanishes.
namespace servant {

// The servant's make and manner, from items/servant.json.
struct Config {
    bool fights = true;  // the feature is on
    std::int32_t shape = 481;
    std::int32_t hp = 2;  // strength is half of it
    std::int32_t dex = 20;
    std::int32_t strikes = 4;  // the most strikes before it vanishes
    std::int32_t damage_min = 2, damage_max = 4;
    std::int32_t strike_interval = 45;  // runs between strikes
    std::int32_t first_strike = 15;     // runs from arriving to the first strike
    std::int32_t duration = 600;        // runs of fighting before it vanishes
    std::int32_t speed = 10;            // units flown per run
    std::int32_t hover = 8;             // height over the foe
    std::int32_t sfx_strike = 57, sfx_appear = 54, sfx_vanish = 116;
    std::string name = "Aerial Servant";
    friend bool operator==(const Config&, const Config&) = default;
};

// The configuration in force: the built-in one until a file loads.
Config& config();
// Reads a configuration file; on success it replaces the one in force, on failure (the error text
// says why) the one in force stays.
bool load_config(const std::string& path, std::string& error);
// The same from the file's text.
bool parse_config(const std::string& text, std::string& error);

// Whether the object is a foe the servant may fight: a living actor on the map, not of the party or
// a companion yet to join, that fights the party or is its enemy.
bool valid_target(WorldObjects& objects, WorldFeatures& features, std::uint16_t id);
// Starts a fighting servant against a hostile target when the calling script is the servant spell's
// weight check; true when it did (the script is then ended and the weight not computed).
bool summon(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, UCProcess& caller,
            std::uint16_t target);

// The servant's life: summoned, flying to the foe, fighting, vanishing. Saved, so that a load does not
// leave the servant standing in the world for good.
class ServantProcess : public Process {
public:
    static constexpr std::uint16_t process_type = 0x26A;
    enum State : std::int32_t { summoning = 0, flying = 1, fighting = 2, vanishing = 3 };

    ServantProcess(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                   std::uint16_t target);
    void run() override;
    void on_terminate() override;
    const char* name() const override { return "aerial servant"; }
    static constexpr char tag[] = "servant";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    std::int32_t state = summoning;
    std::uint16_t target;
    std::uint16_t servant = 0;  // the servant actor, 0 before it exists
    std::int32_t strike_countdown = 0;
    std::int32_t duration_countdown = 0;
    std::int32_t strikes_done = 0;
    std::int32_t frame_counter = 13;  // the servant's frame

private:
    void summon_servant();
    // The point beside the foe on the Avatar's side, and one run's flight toward it; true on arrival.
    bool fly_to_foe();
    void strike();
    void vanish();
};

}  // namespace servant
}  // namespace vr
