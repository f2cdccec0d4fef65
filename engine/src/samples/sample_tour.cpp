#include "samples/sample_tour.h"

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "gamedata/file_write.h"
#include "gamedata/png_file.h"
#include "samples/sample_creatures.h"
#include "samples/sample_talk.h"

namespace vr::kit {
namespace {

namespace fs = std::filesystem;

// Mira lives in the start room, near where the Avatar stands, and mends the hurt (a heal's "damage" is
// what it heals); Bram lives by the pond and joins when asked there, so that the two talk at the pond.
// Both start beside the Avatar in debug mode (their "spawn"). Their farewell is spelt as the villager's.
constexpr const char* kCompanions = R"(// The tour's companions: who can join the party, how they look, talk and cast.
{
  "spells": [
    {"id": "mend", "name": "Mend", "kind": "heal", "mana": 5, "damage": [8, 12]},
    {"id": "spark", "name": "Spark", "kind": "bolt", "mana": 4, "damage": [2, 6], "range": 200}
  ],
  "companions": [
    {"id": "mira", "name": "Mira", "title": "the Seer", "sex": "F",
     "healer": true,
     "art": {"shape": 2, "recolour": [{"hues": [60, 180], "to_hue": 0}], "sheet_portrait": "mira_sheet.png"},
     "stats": {"str": 10, "dex": 11, "int": 14, "hp": 25, "mana": 30},
     "leveling": {"class": "caster", "hp": 44},
     "spells": ["mend", "spark"],
     "home": {"map": 3, "x": 4672, "y": 4352, "z": 0, "dir": 4},
     "spawn": {"x": 4672, "y": 4352, "z": 0, "dir": 4},
     "talk": [
       {"id": "join", "label": "Join me", "say": "Gladly.", "action": "join", "when": {"in_party": false}},
       {"id": "wait", "label": "Wait here", "action": "wait", "when": {"in_party": true, "waiting": false}},
       {"id": "follow", "label": "Follow me", "action": "follow", "when": {"waiting": true}},
       {"id": "leave", "label": "Leave", "action": "leave", "when": {"in_party": true}},
       {"id": "past", "label": "Your past", "say": "A long story.",
        "topics": [{"id": "youth", "label": "Your youth", "say": ["I grew up here.", "Ask {name:bram}."]}]},
       {"id": "bye", "label": "Bye", "action": "bye"}
     ],
     "barks": {"greet": "Hello, {avatar}.", "join": "Lead on.", "wait": "I will wait.",
               "follow": "Right behind you.", "leave": "Farewell then.", "low_hp": "Help me!",
               "idle": "Nice weather."},
     "area_barks": [{"maps": [4], "say": "Mind the water."}]},
    {"id": "bram", "name": "Bram", "title": "the Boatman",
     "art": {"shape": 2, "recolour": [{"hues": [0, 360], "to_hue": 120}]},
     "stats": {"str": 30, "dex": 15, "int": 8, "hp": 40, "mana": 0},
     "home": {"map": 4, "x": 8448, "y": 8960, "z": 0, "dir": 4},
     "spawn": {"x": 4736, "y": 4160, "z": 0, "dir": 4},
     "talk": [{"id": "join", "label": "Join me", "say": "Aye.", "action": "join", "when": {"in_party": false}},
              {"id": "bye", "label": "Bye", "action": "bye"}],
     "barks": {"greet": "Hm.", "join": "Aye, then.", "map:3": "Back in the room."}}
  ]
}
)";

// A serpent that waits under the pond's water and rises to bite: hard enough that Mira mends the
// Avatar in the fight, weak enough that the party wins it.
constexpr const char* kCreatures = R"({"creatures": [
  {"id": "eel", "name": "pond eel", "kind": "water", "body": 135, "level": 2, "xp": 100,
   "hp": [12, 12], "damage": [6, 8], "attack": {"name": "bite", "reach": 128, "every": 20},
   "surface": {"up_frames": 40, "down_frames": 30, "bait_frames": 200},
   "draw": {"hidden": [135, 48, 49, 8], "rising": [135, 40, 43, 2], "up": "own", "sinking": [135, 44, 47, 2]},
   "places": [{"map": 4, "x": 8704, "y": 8704, "z": 0}]}
]}
)";

// The eel's level and what killing it pays: enough for the Avatar's level 2 (a creature's own entry
// in creatures.json takes the place of this one, so the two say the same).
constexpr const char* kMonsterLevels = R"({"monsters": [
  {"shape": 135, "name": "pond eel", "level": 2, "xp": 100}
]}
)";

// What each story step pays when it is done.
constexpr const char* kQuestXp = R"({"steps": {"lamp": 100, "pond": 150, "key": 200}}
)";

// Three steps, each done when a global flag is set; the first two lead to places in the world.
constexpr const char* kCritPath = R"({"steps": [
  {"id": "lamp", "title": "Light the lamp", "hint": "By the east doorway",
   "done_when": {"global": [40, 1]}, "target": {"map": 3, "x": 4736, "y": 4416, "z": 0}},
  {"id": "pond", "title": "Visit the pond", "hint": "Through the east doorway",
   "done_when": {"global": [41, 1]}, "target": {"map": 4, "x": 8448, "y": 8704, "z": 0}},
  {"id": "key", "title": "Find the key", "hint": "Ask Bram", "done_when": {"global": [42, 1]},
   "target": {"type": "npc", "npc": 1}}
]}
)";

// The way from the start room to the pond, for the guide's route between maps.
constexpr const char* kMapLinks = R"({"links": [
  {"from_map": 3, "x": 4992, "y": 4480, "z": 0, "to_map": 4, "to_x": 8320, "to_y": 8704, "to_z": 0,
   "kind": "teleport", "note": "the porch"}
]}
)";

// What Mira and Bram say to each other near the pond.
constexpr const char* kBanter = R"({"pairs": [{"pair": ["mira", "bram"], "mood": "dry", "exchanges": [
  {"id": "pond_talk", "lines": [{"mira": "Still water, {avatar}."}, {"bram": "Never trust it."},
                                {"mira": "Let us not linger."}]}]}]}
)";
constexpr const char* kBanterPoints = R"({"points": [
  {"id": "pond", "place": "the pond", "map": 4, "x": 8448, "y": 8704, "z": 0, "r": 1024}
]}
)";

// Mira's spells, both from the start, so that she casts them in the fight at the pond.
constexpr const char* kCompanionMagic = R"({"doses": 10, "companions": {
  "mira": {"spells": {"mend": {"unlock": "always"}, "spark": {"unlock": "always"}}}
}}
)";

// The villager trains strength, a tome lies in the room, and an ordeal waits on the pond's shore.
constexpr const char* kStatGrowth = R"({
  "training": {"cap": 25, "price": {"base": 5},
               "trainers": [{"npc": 2, "stats": ["str"], "lines": {"offer": "I can make you stronger."}}]},
  "words": {"tome_read": "The words of {thing} settle in your mind.",
            "tome_spent": "You have learnt all that {thing} can teach."},
  "tomes": {"min_int": 10,
            "items": [{"id": "lore", "name": "the Book of Lore", "stat": "int", "map": 3, "x": 4420, "y": 4600,
                       "text": "Of the lands and the stars above them."}]},
  "ordeals": [{"id": "balance", "name": "the Ordeal of Balance", "stat": "dex", "gain": 2, "map": 4,
               "box": [8320, 8320, 0, 8576, 8576, 40]}]
}
)";

// What the pond step gives: a point to each companion's main stat and two to the Avatar's dexterity.
constexpr const char* kQuestStats = R"({"steps": [{"step": "pond", "companions": 1, "avatar": 2, "avatar_stat": "dex"}],
 "main_stat": {"Mira": "int", "Bram": "str"}}
)";

// New topics for the villager of the start room; the second tells him who the Avatar is.
constexpr const char* kDialogIndex = "{}\n";
constexpr const char* kDialogVillager = R"({"id": "villager", "npc": 2, "menu": {"max_entries": 3},
  "topics": [{"id": "room", "label": "Room", "say": ["I keep this room.", "And its chest."]},
             {"id": "me", "label": "I am the Avatar", "say": "The Avatar! Forgive me.", "mark": "known_avatar"},
             {"id": "pond", "label": "Pond", "say": "Bram fishes there.", "when": {"step_done": "lamp"}}]}
)";

// Once the villager knows him, he greets the Avatar by his title instead of "stranger".
constexpr const char* kAvatarTitle = R"({"title": "Avatar",
  "classes": {"VILLAGER": [{"find": "stranger", "replace": "Avatar"}]}}
)";

// Names for the pieces the Avatar and the companions wear, and what a caster may put on.
constexpr const char* kEquipment = R"({
  "items": {"44:0": {"name": "iron helmet", "grade": "light"},
            "64:0": {"name": "steel helm", "grade": "heavy"},
            "540:0": {"name": "mace", "grade": "light"}},
  "gear": {"caster": {"armour": ["light"], "weapon": ["light"]}}
}
)";

// Three chapters for the debug menu's story page: a new game; one that puts 50 gold coins into the
// Avatar's backpack on top of it; and one that starts from the checkpoint "lamp", a save made with the
// first step done (the run script makes story/checkpoints.vrs from it), at level 2.
constexpr const char* kStoryJump = R"({"chapters": [
  {"id": "start", "title": "A new life"},
  {"id": "richer", "title": "A little later", "pack": [[22, 0, 50]]},
  {"id": "lamp", "title": "The lamp lit", "checkpoint": "lamp", "level": 2}
]}
)";

// The dresser's tile kit: which of the sample game's shapes make floors, water, walls and doors.
constexpr const char* kTileKit = R"({
  "format": "voren-tilekit",
  "version": 1,
  "cell": 128,
  "source": "the tour's sample game shapes",
  "themes": {
    "cave": {"floor": "grass", "water": "pool", "wall": "bricks",
             "shore": {"1": [[30, 0]], "2": [[30, 0]], "3": [[30, 0]], "4": [[30, 0]], "5": [[30, 0]], "6": [[30, 0]], "7": [[30, 0]],
                       "8": [[30, 0]], "9": [[30, 0]], "10": [[30, 0]], "11": [[30, 0]], "12": [[30, 0]], "13": [[30, 0]], "14": [[30, 0]]}},
    "yard": {"floor": "boxes", "water": "pool"},
    "keep": {"floor": "grass", "water": "pool", "wall": "keep", "ledge": "terrace"}
  },
  "floors": [
    {"id": "grass", "tiles": [[10, 0]]},
    {"id": "pool", "kind": "water", "tiles": [[10, 0]]},
    {"id": "boxes", "footprint": 32, "tiles": [[20, 0]]}
  ],
  "walls": [
    {"id": "bricks", "height": 64, "ew": {"4": [[11, 0]]}, "ns": {"4": [[12, 0]]}, "post": [[13, 0]]},
    {"id": "keep", "height": 64, "ew": {"4": [[11, 0]]}, "ns": {"4": [[12, 0]]}, "post": [[13, 0]],
     "door_ew": [69, 0], "door_ns": [68, 0]},
    {"id": "terrace", "height": 40, "ew": {"4": [[11, 0]]}, "ns": {"4": [[12, 0]]}}
  ],
  "prefabs": [
    {"id": "oldchest", "label": "Old chest", "keywords": ["chest"], "theme": "keep", "size": [64, 32, 24],
     "items": [[30, 0, 63, 31, 0]]}
  ],
  "shapes": {
    "10": {"role": "floor", "name": "grass tile", "fp": [128, 128, 0], "tflags": 10},
    "11": {"role": "wall_ew", "fp": [128, 32, 64], "tflags": 2},
    "12": {"role": "wall_ns", "fp": [32, 128, 64], "tflags": 2},
    "13": {"role": "post", "name": "pillar", "fp": [32, 32, 64], "tflags": 2},
    "68": {"role": "door", "name": "door", "fp": [32, 128, 56], "tflags": 2},
    "69": {"role": "door", "name": "door", "fp": [128, 32, 56], "tflags": 2},
    "20": {"role": "clutter", "name": "crate", "fp": [32, 32, 16], "tflags": 2},
    "30": {"role": "container", "name": "chest", "fp": [64, 32, 24], "tflags": 2}
  }
}
)";

// A small walled garden with a pool, painted beside the start room, for the editor and the dresser.
constexpr const char* kGardenArea = R"({
  "format": "voren-area", "version": 1, "id": "garden", "name": "Garden", "theme": "cave", "seed": 1,
  "cell": 128, "base_z": 0, "level_z": 0, "origin": [5120, 4096, 0], "layer": 0, "revision": 1,
  "rows": ["#####", "#...#", "#.~.#", "#...#", "##.##"],
  "pois": []
}
)";

bool write_text(const fs::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return write_file_replacing(path.string(), {bytes, text.size()}, &error);
}

// Mira's paperdoll portrait: a seer in a red robe and hood before a night sky, drawn from a few
// shapes so that it needs no art file.
bool write_mira_sheet(const std::string& path, std::string& error) {
    constexpr int w = 64, h = 80;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2;
            std::uint32_t c = 0x101830 + static_cast<std::uint32_t>(y / 8) * 0x010102;
            const int hood = (dx * dx) * 4 + (y - 22) * (y - 22) * 3;
            const int face = (dx * dx) * 9 + (y - 24) * (y - 24) * 5;
            if (y >= 34 && std::abs(dx) <= 8 + (y - 34) / 2) c = 0x8c2020;       // the robe
            if (y >= 34 && std::abs(dx) <= 2 + (y - 34) / 12) c = 0x6a1818;      // its fold
            if (hood <= 14 * 14 * 4) c = 0x7a1c1c;                               // the hood
            if (face <= 8 * 8 * 5) c = 0xd8b090;                                 // the face
            if ((y == 23) && (dx == -3 || dx == 3)) c = 0x202020;                // the eyes
            if (x % 17 == 3 && y % 13 == 5 && y < 30 && hood > 14 * 14 * 4) c = 0xe0e0ff;  // stars
            pixels[static_cast<std::size_t>(y * w + x)] = c;
        }
    return write_png(path, pixels, w, h, 1, &error);
}

}  // namespace

SampleGameDesc sample_tour_game() {
    SampleGameDesc g = sample_creatures();
    std::erase_if(g.npcs, [](const NpcDesc& npc) { return npc.number == fight::ghoul_npc; });
    g.usecode.classes.erase(1024 + fight::ghoul_npc);
    // The villager's own conversation, to which his new topics are added.
    add_villager_talk(g);
    // The Avatar's kit, and the porch leading to the pond; an egg at the pond's north-west corner back.
    add_start_kit(g);
    add_porch(g, creatures::pond_map, tour::pond_arrival);
    auto& pond = g.fixed[creatures::pond_map];
    MapItemDesc arrival = map_item_at(sample::teleport_egg, tour::pond_arrival_x, tour::pond_arrival_y);
    arrival.npcnum = 0x11;
    arrival.quality = tour::pond_arrival;
    arrival.mapnum = creatures::pond_map;
    arrival.frame = 1;
    pond.push_back(arrival);
    MapItemDesc back = map_item_at(sample::teleport_egg, creatures::pond_x + 64, creatures::pond_y + 128);
    back.npcnum = 0x11;
    back.quality = 1;  // the room's doorway
    back.mapnum = sample::start_map;
    pond.push_back(back);
    // A pouch on the floor beside the gold, with a key in it.
    auto& movable = g.nonfixed[sample::start_map];
    movable.push_back(map_item_at(sample::pouch, tour::pouch_x, tour::pouch_y));
    movable.push_back(map_item_at(sample::key, 1, 0));  // x is the nesting depth of a contained item
    return g;
}

bool write_tour_data(const std::string& folder, std::string& error) {
    const std::vector<std::pair<const char*, const char*>> files = {
        {"companions.json", kCompanions}, {"creatures.json", kCreatures},   {"monster_levels.json", kMonsterLevels},
        {"quest_xp.json", kQuestXp},      {"critpath.json", kCritPath},     {"map_links.json", kMapLinks},
        {"banter.json", kBanter},         {"banter_points.json", kBanterPoints},
        {"companion_magic.json", kCompanionMagic},
        {"stat_growth.json", kStatGrowth},
        {"quest_stats.json", kQuestStats},
        {"dialog/index.json", kDialogIndex},
        {"dialog/villager.json", kDialogVillager},
        {"avatar_title.json", kAvatarTitle},
        {"items/equipment.json", kEquipment},
        {"story_jump.json", kStoryJump},
        {"tilekit.json", kTileKit},
        {"areas/garden.json", kGardenArea},
    };
    for (const auto& [name, text] : files)
        if (!write_text(fs::path(folder) / name, text, error)) return false;
    return write_mira_sheet((fs::path(folder) / "mira_sheet.png").string(), error);
}

}  // namespace vr::kit
