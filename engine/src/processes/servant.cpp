// The aerial servant's configuration file, its choice of foe and the hook in the spell's script.
#include "processes/servant.h"

#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "gamedata/game_copy.h"
#include "gamedata/log_line.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr::servant {

namespace {

using nlohmann::json;

// The spell's script and the place in it where it asks for the target's weight.
constexpr std::uint16_t spell_class = 1430;
constexpr std::uint16_t weight_check_offset = 0x1093;

// Reads an integer that fits 32 bits; false (value untouched) for anything else.
bool read_int(const json& value, std::int32_t& out) {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (!value.is_number_integer()) return false;
    // Must come before the signed read: 18446744073709551615 taken as a signed 64-bit number would
    // turn into -1 and pass the range test below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) return false;
    const auto wide = value.get<std::int64_t>();
    if (wide < low || wide > high) return false;
    out = static_cast<std::int32_t>(wide);
    return true;
}

// Judges the finished configuration, defaults included, so a file that gives only a bad speed of 0
// is refused as a whole. Shape, dex, hover and the sounds are not checked.
bool out_of_range(const Config& c) {
    return c.strikes < 0 || c.hp < 1 || c.damage_min < 0 || c.damage_max < c.damage_min || c.speed < 1 ||
           c.duration < 1 || c.strike_interval < 1;
}

// Keys taken only when their value is an integer; any other value leaves the default.
struct IntKey {
    const char* key;
    std::int32_t Config::*field;
};
constexpr IntKey int_keys[] = {
    {"hp", &Config::hp},
    {"dex", &Config::dex},
    {"strikes", &Config::strikes},
    {"strike_interval", &Config::strike_interval},
    {"first_strike", &Config::first_strike},
    {"duration", &Config::duration},
    {"speed", &Config::speed},
    {"hover", &Config::hover},
    {"sfx_strike", &Config::sfx_strike},
    {"sfx_appear", &Config::sfx_appear},
    {"sfx_vanish", &Config::sfx_vanish},
};

}  // namespace

// Hands out the one shared instance by reference, built with the defaults on the first call. A
// reference kept across parse_config sees the new values.
Config& config() {
    static Config current;
    return current;
}

bool parse_config(const std::string& text, std::string& error) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // and is caught by the test below.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "servant.json: expected an object";
        return false;
    }
    // Starts from the built-in defaults, not from the configuration in force: a key missing from a
    // second file goes back to its default. Working on a copy keeps a half-read file from taking
    // effect.
    Config c;
    if (const auto it = doc.find("fights"); it != doc.end()) {
        if (!it->is_boolean()) {
            error = "servant.json: \"fights\" is not true or false";
            return false;
        }
        c.fights = it->get<bool>();
    }
    // Unlike the keys in int_keys, a shape that is present but not a 32-bit integer rejects the
    // file.
    if (const auto it = doc.find("shape"); it != doc.end() && !read_int(*it, c.shape)) {
        error = "servant.json: \"shape\" is not a whole number";
        return false;
    }
    if (const auto it = doc.find("name"); it != doc.end()) {
        if (!it->is_string()) {
            error = "servant.json: \"name\" is not a text";
            return false;
        }
        c.name = it->get<std::string>();
    }
    // Anything but a pair is ignored and leaves 2 to 4 standing, while a pair with a non-integer
    // in it, such as [3, "x"], rejects the file.
    if (const auto it = doc.find("damage"); it != doc.end() && it->is_array() && it->size() == 2) {
        if (!read_int((*it)[0], c.damage_min) || !read_int((*it)[1], c.damage_max)) {
            error = "servant.json: \"damage\" holds something other than whole numbers";
            return false;
        }
    }
    for (const IntKey& k : int_keys) {
        // The result is dropped on purpose: read_int leaves the field alone on failure, so "hp":
        // 2.5 keeps the default 2.
        if (const auto it = doc.find(k.key); it != doc.end()) read_int(*it, c.*k.field);
    }
    if (out_of_range(c)) {
        error = "servant.json: a value is out of range";
        return false;
    }
    config() = c;
    return true;
}

bool load_config(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Streaming an empty buffer sets the fail bit, so an empty file is also reported as
    // unreadable.
    if (!in || !(text << in.rdbuf())) {
        error = "cannot read " + path;
        return false;
    }
    return parse_config(text.str(), error);
}

// Exclusions come first, then the tests for hostility. Both the candidate and the Avatar must
// exist as actors, because the last tests compare their alignments.
bool valid_target(WorldObjects& objects, WorldFeatures& features, std::uint16_t id) {
    if (id == avatar_id) return false;
    Item* item = objects.objects.find(id);
    const Actor* actor = item ? item->as_actor() : nullptr;
    Item* avatar_item = objects.objects.avatar_item();
    if (!actor || !avatar_item || !avatar_item->as_actor()) return false;
    if ((actor->actor_flags & actor_flag::dead) || actor->grid_cell < 0) return false;
    if (features.in_same_party(avatar_id, id) || (features.party && features.party->is_unrecruited(id)))
        return false;
    // Another servant has the configured shape and is no foe.
    if (actor->shape == config().shape) return false;

    const bool fights_party =
        (actor->actor_flags & actor_flag::in_combat) && actor->target != 0 &&
        (actor->target == avatar_id || features.in_same_party(avatar_id, actor->target));
    // With the lowest alignment bit set, only actually fighting the party counts; general enmity
    // is not enough. For the rest, turn combat decides alone when it is present, and otherwise a
    // fight with the party or an enemy alignment with a known creature record does.
    if (actor->alignment & 1) return fights_party;
    if (features.turn_combat) return features.turn_combat->hostile_target(id);
    if (fights_party) return true;
    const Actor& avatar = *avatar_item->as_actor();
    if (!(actor->enemy_alignment & avatar.alignment)) return false;
    return features.creatures && features.creatures->record(actor->shape) != nullptr;
}

bool summon(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, UCProcess& caller,
            std::uint16_t target) {
    // All three must match, so the same question asked from another script or another place in
    // this one keeps its usual answer.
    if (caller.entry_class != spell_class || caller.entry_offset != weight_check_offset ||
        caller.code_class != spell_class)
        return false;
    // The checks run left to right: item_powers is tested for null before it is used, and the
    // target is examined last. Any false result leaves the calling script to go on as usual.
    if (!config().fights || !features.item_powers || !features.item_powers->switched_on() ||
        !GameCopy::class_unchanged(spell_class) || !valid_target(objects, features, target))
        return false;
    std::unique_ptr<Process> process = std::make_unique<ServantProcess>(objects, processes, features, target);
    // A pid of 0 means the kernel did not take the process; the caller must then not be ended, or
    // the spell would do nothing at all.
    if (processes.kernel.add_process(process) == 0) return false;
    log_line("aerial servant: cast on hostile %u, the fighting servant instead of the refusal",
             target);
    if (!caller.terminated) caller.terminate_requested = true;
    return true;
}

}  // namespace vr::servant
