/*
 * Holds the fixed numbers for creatures, weapons and armour and looks them up by shape, with
 * armour also matched by frame. Creatures have two sources, a built-in table and a list that other
 * code can fill while the program runs; the built-in one is searched first. Searches are linear
 * and stop at the first match. Creature lookups return a pointer into the tables, while weapon and
 * armour lookups return copies.
 */
#include "combat/combat_tables.h"

#include <array>

namespace vr {

namespace {

// Takes a row's values by position, so swapping two neighbours of the same type compiles without
// complaint. The trailing arguments default to no loot and zeros; to set a later one, those before
// it must be written out, as the row of shape 509 does to reach its body part shape 458.
CreatureRecord kind(std::uint16_t shape, std::uint8_t hp_min, std::uint8_t hp_max, std::uint8_t dex_min,
                    std::uint8_t dex_max, std::uint8_t dmg_min, std::uint8_t dmg_max, std::uint8_t armour,
                    std::uint8_t alignment, std::uint8_t enemies, std::uint16_t damage_type,
                    std::uint16_t resistance, const char* loot = "", std::uint8_t ranged = 0,
                    std::uint8_t resurrects = 0, std::uint16_t pieces = 0) {
    CreatureRecord r;
    r.shape = shape;
    r.hit_points_min = hp_min;
    r.hit_points_max = hp_max;
    r.dexterity_min = dex_min;
    r.dexterity_max = dex_max;
    r.damage_min = dmg_min;
    r.damage_max = dmg_max;
    r.armour = armour;
    // Both masks share one byte, enemies in the high four bits and own alignment in the low four:
    // alignment 4 with enemies 0xA is stored as 0xA4.
    r.alignment_byte = static_cast<std::uint8_t>((enemies << 4) | (alignment & 0x0F));
    r.damage_type = damage_type;
    r.resistance = resistance;
    r.ranged = ranged;
    r.resurrects = resurrects;
    r.body_part_shape = pieces;
    r.loot = loot;
    return r;
}

const std::vector<CreatureRecord>& built_in_kinds() {
    // Built on the first call and constant afterwards, so pointers to its records stay good while
    // the program runs. In the row of shape 76, hit points are 85 to 105, dexterity 14 to 18,
    // damage 12 to 16 and armour 17, followed by alignment 8, enemies 0x2, damage type 0x0004 and
    // resistance 0x0080.
    static const std::vector<CreatureRecord> kinds = {
        kind(1, 1, 1, 5, 10, 7, 15, 15, 4, 0x2, 0x0001, 0x0000),
        kind(76, 85, 105, 14, 18, 12, 16, 17, 8, 0x2, 0x0004, 0x0080),
        kind(83, 150, 225, 7, 10, 10, 28, 18, 8, 0xE, 0x0004, 0x0080,
             "potion;weapon;obsidian*30-75;firegem*1-8;oilflask*1-8"),
        kind(96, 80, 100, 14, 21, 12, 18, 19, 4, 0xA, 0x0029, 0x0088, "demon1;demon2;demon3"),
        kind(119, 35, 45, 15, 20, 7, 13, 17, 8, 0x6, 0x0002, 0x0050,
             "potion;weapon;obsidian*7-15;firegem*1-4;oilflask*1-4", 0, 1),
        kind(120, 40, 55, 8, 12, 7, 14, 28, 4, 0x2, 0x0001, 0x0082, "meat"),
        kind(142, 35, 50, 14, 16, 6, 12, 15, 8, 0x6, 0x0001, 0x0050),
        kind(144, 1, 1, 5, 10, 9, 15, 10, 1, 0x2, 0x0002, 0x0000),
        kind(187, 17, 24, 12, 16, 5, 10, 12, 4, 0x2, 0x0001, 0x0000, "potion;sorcreag1;sorcreag2"),
        kind(200, 17, 24, 12, 16, 5, 10, 12, 4, 0x2, 0x0001, 0x0000, "potion;sorcreag1;sorcreag2"),
        kind(214, 150, 175, 7, 8, 15, 25, 18, 4, 0x2, 0x0004, 0x008A, "obsidian*30-75;firegem*1-8"),
        kind(269, 17, 24, 12, 16, 5, 10, 12, 4, 0x2, 0x0001, 0x0000, "potion;obsidian*5-10"),
        kind(357, 30, 45, 12, 16, 7, 10, 11, 4, 0x2, 0x0001, 0x0000,
             "obsidian*7-15;firegem*1-3;oilflask*1-3"),
        kind(377, 40, 60, 15, 22, 6, 12, 5, 4, 0x2, 0x0001, 0x0020),
        kind(401, 1, 1, 5, 10, 6, 10, 13, 1, 0x2, 0x0002, 0x0000),
        kind(405, 1, 1, 5, 10, 6, 10, 13, 1, 0x2, 0x0002, 0x0000),
        kind(411, 80, 95, 15, 21, 0, 0, 16, 8, 0x6, 0x0201, 0x0070, "potion;obsidian*20-40;firegem*1-5", 1),
        kind(413, 2, 5, 12, 15, 1, 3, 0, 4, 0xA, 0x0081, 0x0010),
        kind(509, 75, 100, 17, 25, 12, 16, 14, 8, 0x6, 0x0001, 0x0000, "", 0, 0, 458),
        kind(574, 35, 65, 15, 25, 8, 15, 25, 1, 0xE, 0x0002, 0x0000,
             "weapon;obsidian*10-20;firegem*1-4;oilflask*1-4"),
        kind(707, 10, 20, 10, 15, 2, 5, 10, 1, 0x2, 0x0001, 0x0000),
        kind(708, 7, 14, 10, 15, 1, 1, 5, 1, 0x2, 0x0001, 0x0000),
        kind(806, 2, 7, 8, 12, 1, 2, 0, 4, 0x2, 0x0002, 0x0000),
        kind(807, 2, 6, 8, 12, 1, 1, 0, 4, 0x2, 0x0002, 0x0000),
        kind(808, 15, 25, 8, 12, 4, 6, 5, 4, 0x2, 0x0001, 0x0000),
        kind(824, 18, 22, 15, 23, 3, 5, 3, 4, 0x2, 0x0002, 0x0000),
        kind(835, 15, 25, 10, 15, 2, 5, 10, 1, 0x2, 0x0001, 0x0000),
        kind(836, 15, 25, 10, 15, 2, 5, 10, 1, 0x2, 0x0001, 0x0000),
    };
    return kinds;
}

// Shape, base damage, damage range, attack, defence and armour bonus, damage type, loot chance, overlay.
constexpr std::array<WeaponRecord, 15> weapons = {{
    {540, 4, 9, 0, 0, 0, 0x0004, 7, 0},
    {541, 5, 12, 0, 0, 0, 0x0002, 5, 1},
    {542, 5, 12, 0, 0, 0, 0x0002, 3, 1},
    {420, 5, 13, 0, 0, 0, 0x0002, 2, 1},
    {419, 6, 14, 0, 0, 0, 0x0006, 1, 2},
    {418, 3, 7, 0, 0, 0, 0x0002, 15, 3},
    {417, 4, 11, 0, 0, 0, 0x0004, 9, 0},
    {815, 11, 9, 0, 0, 0, 0x0024, 0, 0},
    {816, 4, 11, 0, 0, 0, 0x0064, 0, 0},
    {817, 5, 12, 1, 0, 0, 0x002A, 0, 1},
    {818, 5, 13, 0, 4, 5, 0x0022, 0, 1},
    {819, 5, 13, 7, 0, 0, 0x0022, 0, 1},
    {820, 7, 7, 4, 0, 1, 0x0022, 0, 3},
    {821, 5, 12, 1, 0, 0, 0x0032, 0, 1},
    {822, 8, 14, 2, 2, 2, 0x0026, 0, 2},
}};

constexpr std::uint16_t shared_armour_shape = 823;
// One past the highest frame, so the valid ones are the even frames 0 to 24.
constexpr std::uint16_t shared_armour_frames = 25;

// Shape, frame, armour, defence type, kick bonus.
// clang-format off
constexpr std::array<ArmourRecord, 23> armours = {{
    {64, 0, 6, 0, 0},
    {523, 0, 4, 0, 0}, {523, 2, 3, 0, 0}, {523, 4, 2, 0, 0},
    {530, 0, 2, 0, 0}, {530, 2, 2, 0, 0}, {530, 4, 1, 0, 0}, {530, 6, 3, 0, 0},
    {531, 0, 4, 0, 0}, {531, 2, 2, 0, 0}, {531, 4, 2, 0, 0}, {531, 6, 3, 0, 0}, {531, 8, 3, 0, 0},
    {532, 0, 2, 0, 0}, {532, 2, 3, 0, 0},
    {539, 0, 4, 0, 0}, {539, 2, 3, 0, 0},
    {shared_armour_shape, 0, 1, 0, 0},
    {841, 0, 8, 0, 0},
    {842, 0, 5, 0x0008, 0},
    {843, 0, 5, 0, 0},
    {844, 0, 4, 0, 0},
    {845, 0, 4, 0, 3},
}};
// clang-format on

}  // namespace

// Callers get the list itself and can change it. Being created on first use, it is ready even for
// code that runs during static initialisation.
std::vector<CreatureRecord>& added_creature_records() {
    static std::vector<CreatureRecord> added;
    return added;
}

// A record added under a built-in shape is never found, because the built-in table answers first.
// A pointer to an added record can dangle once that list grows or is changed; null means the shape
// is in neither.
const CreatureRecord* creature_record(std::uint16_t shape) {
    for (const CreatureRecord& r : built_in_kinds())
        if (r.shape == shape) return &r;
    for (const CreatureRecord& r : added_creature_records())
        if (r.shape == shape) return &r;
    return nullptr;
}

// The frame plays no part, so all frames of a shape are the same weapon. Shape 818, for example,
// gives base damage 5, range 13, defence bonus 4 and armour bonus 5.
std::optional<WeaponRecord> weapon_record(std::uint16_t shape) {
    for (const WeaponRecord& w : weapons)
        if (w.shape == shape) return w;
    return std::nullopt;
}

std::optional<ArmourRecord> armour_entry(std::uint16_t shape, std::uint16_t frame) {
    // Every even frame of the shared shape wears as its frame 0.
    const bool shared = shape == shared_armour_shape;
    // Odd frames and those from 25 up are no armour at all; without this test they would be
    // treated as frame 0 below.
    if (shared && (frame % 2 != 0 || frame >= shared_armour_frames)) return std::nullopt;
    const std::uint16_t looked_up = shared ? 0 : frame;
    // Taken by copy because the frame is overwritten before returning while the table is constant.
    // Shape 823 frame 6 is looked up as frame 0, finds armour 1 and comes back with frame 6. Other
    // shapes need their exact frame: 523 has rows for 0, 2 and 4, so frame 1 gives nothing.
    for (ArmourRecord a : armours)
        if (a.shape == shape && a.frame == looked_up) {
            a.frame = frame;
            return a;
        }
    return std::nullopt;
}

}  // namespace vr
