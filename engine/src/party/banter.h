#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "world/world_roles.h"

namespace vr {

class Party;
class SaveReader;
class SaveWriter;

// One line of an exchange: the companion id of the speaker and the text ("{avatar}" stands for the
// Avatar's name).
struct BanterLine {
    std::string speaker;
    std::string text;
};

// A short talk between the two companions of a pair, possible once the story steps allow it.
struct BanterExchange {
    std::string id;
    std::vector<BanterLine> lines;
    std::vector<std::string> step_done;
    std::vector<std::string> step_not_done;
    bool repeatable = false;  // only a pair's repeat exchange
};

// Two companions who talk to each other, their exchanges in file order and the one they may repeat.
struct BanterPair {
    std::string first, second;
    std::string mood;
    std::vector<BanterExchange> exchanges;
    BanterExchange repeat;  // no lines when the file gave none
};

// A place where the party's companions may start talking, in world units.
struct BanterPoint {
    std::string id;
    std::string place;
    std::int32_t map = 0, x = 0, y = 0, z = 0;
    std::int32_t r = 192;
};

// The companions' talk with each other: the pairs and points read from banter.json and
// banter_points.json, which exchanges were heard to the end and when each point may fire again (both
// saved), and the exchange being spoken now (not saved). Owned by the Party.
class Banter {
public:
    // Saved counts above this cannot come from an image this engine wrote.
    static constexpr std::uint32_t max_saved_entries = 100000;
    // World steps before a point that fired may fire again: five minutes.
    static constexpr std::uint32_t point_cooldown = 9000;

    Banter(WorldObjects& objects, WorldMap& world_map, WorldProcesses& processes, WorldFeatures& features,
           WorldSave& world_save, WorldTalk& world_talk, Party& party)
        : objects(objects),
          world_map(world_map),
          processes(processes),
          features(features),
          world_save(world_save),
          world_talk(world_talk),
          party(party) {}
    Banter(const Banter&) = delete;
    Banter& operator=(const Banter&) = delete;

    // ---- Data (banter_data.cpp) ----
    // Reads both files of the folder; logs the counts on success. False with the reason in `error`.
    bool load(const std::string& folder, std::string& error);
    // Replaces pairs and points only when both texts read completely.
    bool parse(const std::string& banter_text, const std::string& points_text, std::string& error);
    static bool parse_exchange(const nlohmann::json& value, BanterExchange& out, std::string& error);

    // ---- Running (banter.cpp) ----
    // Once per world step from the party's step.
    void tick();
    void try_start(std::size_t point);
    void run_exchange();
    void log_start(std::int32_t pair, const BanterExchange& exchange);
    void stop();
    // Forgets the heard exchanges, the cooldowns and the running exchange; the data stays.
    void reset();
    bool running() const { return current.has_value(); }
    // Member indices of the joined companions close enough to the Avatar to take part, in join order.
    std::vector<std::int32_t> present_companions() const;
    bool speaker_present(const std::string& companion) const;
    std::size_t fresh_count(const BanterPair& pair);
    std::size_t done_count(const BanterPair& pair) const;
    // Whether banter may start or go on now.
    bool calm() const;
    // A fight is on: a turn-based one, or the Avatar or a joined companion in combat mode. A running
    // exchange waits through it.
    bool fight_on() const;
    bool ready(const BanterExchange& exchange);

    // ---- The "BNTR" section (banter_save.cpp) ----
    bool has_state() const { return !done.empty() || !cooldowns.empty(); }
    void save(SaveWriter& out) const;
    // Resets, then reads the section; false on a damaged or cut one.
    bool load_state(SaveReader& in);

    std::vector<BanterPair> pairs;
    std::vector<BanterPoint> points;
    std::set<std::string> done;
    std::map<std::string, std::uint32_t> cooldowns;
    std::optional<BanterExchange> current;
    std::int32_t pair_index = -1;
    std::uint64_t next_line = 0;
    std::uint16_t last_speaker = 0;
    std::uint32_t line_due = 0;
    std::uint32_t check_due = 0;
    WorldObjects& objects;
    WorldMap& world_map;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& world_save;
    WorldTalk& world_talk;
    Party& party;

private:
    std::uint32_t now() const;
};

}  // namespace vr
