/*
 * Turns a fixed list of spell rows into the records the rest of the engine reads, and answers
 * small lookups beside it. The records are built once, on the first call for the table, and the
 * key lookup scans that same table, so the pointers it gives out point into shared, unchanging
 * data. The school and reagent lookups do not touch the table: they work from constant arrays and
 * report an unknown number with an empty string or -1.
 */
#include "world/spell_table.h"

#include <array>

namespace vr {

namespace {

// The literal form of a spell, in the column order of the rows below: the high cost stands before
// the low one, and each reagent pair is a group followed by a count. The item shape and frame are
// absent because build_table derives them from the school.
struct Row {
    std::int32_t school;
    std::int32_t index;
    const char* name;
    const char* words;
    std::int32_t high;
    std::int32_t low;
    std::vector<SpellReagent> reagents;
};

std::vector<SpellRecord> build_table() {
    using namespace spell_school;
    // Row order becomes table order. Indexes may have gaps (theurgy runs 8 to 15, then 17) but
    // must be unique within a school and stay below 1000, or two spells would share a key and the
    // lookup would find only the first. Conflagration is school 2, index 12, so its key is 2012;
    // its last pair {5, 3} asks for three units of group 5.
    const std::vector<Row> rows = {
        {necromancy, 0, "Death Speak", "Kal Wis Corp", 1, 1, {{0, 1}, {1, 1}}},
        {necromancy, 1, "Mask of Death", "Quas Corp", 1, 1, {{2, 1}, {4, 1}}},
        {necromancy, 2, "Rock Flesh", "Rel Sanct Ylem", 2, 2, {{2, 1}, {3, 1}}},
        {necromancy, 3, "Summon Dead", "Kal Corp Xen", 2, 2, {{0, 1}, {1, 1}, {2, 1}}},
        {necromancy, 4, "Open Ground", "Des Por Ylem", 3, 3, {{0, 1}, {5, 1}}},
        {necromancy, 5, "Create Golem", "In Ort Ylem Xen", 3, 3, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}}},
        {necromancy, 6, "Withstand Death", "Vas An Corp", 4, 4, {{2, 1}, {3, 1}, {5, 1}}},
        {necromancy, 7, "Grant Peace", "In Vas Corp", 5, 5, {{4, 1}, {5, 1}}},
        {necromancy, 8, "Call Quake", "Vas Por Ylem", 5, 5, {{1, 1}, {2, 1}, {3, 1}, {5, 1}}},
        {theurgy, 8, "Divination", "In Wis", 3, 3, {}},
        {theurgy, 9, "Healing Touch", "In Mani", 5, 5, {}},
        {theurgy, 10, "Aerial Servant", "Kal Ort Xen", 5, 5, {}},
        {theurgy, 11, "Restoration", "Vas In Mani", 15, 15, {}},
        {theurgy, 12, "Fade From Sight", "Quas An Lor", 5, 5, {}},
        {theurgy, 13, "Air Walk", "", 15, 15, {}},
        {theurgy, 14, "Hear Truth", "An Quas Lor", 3, 3, {}},
        {theurgy, 15, "Intervention", "", 15, 15, {}},
        {theurgy, 17, "Reveal", "Ort Lor", 5, 5, {}},
        {sorcery, 1, "Ignite", "In Flam", 3, 2, {{0, 1}, {1, 2}}},
        {sorcery, 2, "Extinguish", "An Flam", 3, 2, {{1, 3}}},
        {sorcery, 3, "Flash", "Flam Por", 5, 3, {{0, 2}, {1, 1}}},
        {sorcery, 4, "Flame Bolt", "In Ort Flam", 6, 4, {{0, 1}, {1, 1}, {3, 1}}},
        {sorcery, 5, "Endure Heat", "Sanct Flam", 5, 3, {{2, 2}, {3, 1}}},
        {sorcery, 6, "Fire Shield", "In Flam An Por", 6, 4, {{0, 1}, {2, 2}, {3, 1}}},
        {sorcery, 7, "Armor of Flames", "Vas Sanct Flam", 8, 5, {{0, 1}, {2, 2}, {3, 1}, {4, 1}}},
        {sorcery, 8, "Create Fire", "In Flam Ylem", 9, 6, {{0, 2}, {1, 1}, {2, 1}}},
        {sorcery, 9, "Explosion", "Vas Ort Flam", 10, 7, {{0, 1}, {1, 1}, {3, 1}, {4, 1}}},
        {sorcery, 10, "Summon Daemon", "Kal Flam Corp Xen", 13, 8, {{0, 1}, {1, 1}, {2, 2}, {5, 1}}},
        {sorcery, 11, "Banish Daemon", "An Flam Corp Xen", 13, 8, {{0, 1}, {1, 1}, {3, 2}, {5, 1}}},
        {sorcery, 12, "Conflagration", "Kal Vas Flam Corp Xen", 15, 10,
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 3}}},
        {thaumaturgy, 81, "Confusion Blast", "", 0, 0, {}},
        {thaumaturgy, 82, "Meteor Shower", "Kal Des Flam Ylem", 0, 0, {}},
        {thaumaturgy, 83, "Summon Creature", "", 0, 0, {}},
        {thaumaturgy, 84, "Call Destruction", "", 0, 0, {}},
        {thaumaturgy, 85, "Devastation", "", 0, 0, {}},
        {thaumaturgy, 86, "Ethereal Travel", "", 0, 0, {}},
        {scrolls, 1, "Dispel Magic Portals", "", 0, 0, {}},
        {scrolls, 50, "Detect Trapped Chests", "", 0, 0, {}},
        {scrolls, 51, "Destroy Chest Traps", "", 0, 0, {}},
    };
    std::vector<SpellRecord> table;
    table.reserve(rows.size());
    for (const Row& row : rows) {
        SpellRecord s;
        s.school = row.school;
        s.index = row.index;
        s.name = row.name;
        s.words = row.words;
        s.high_cost = row.high;
        s.low_cost = row.low;
        s.reagents = row.reagents;
        // The school alone picks the item's shape. For necromancy and theurgy the frame is the
        // spell's index, so a new row there also needs a matching frame in that shape.
        switch (row.school) {
            case necromancy:
                s.item_shape = spell_shape::necromancy_charm;
                s.item_frame = row.index;
                break;
            case theurgy:
                s.item_shape = spell_shape::theurgy_focus;
                s.item_frame = row.index;
                break;
            case sorcery:
                s.item_shape = spell_shape::sorcery_focus;
                // The sorcery spells share one shape and frame, so these two values alone cannot
                // tell which of them an item stands for.
                s.item_frame = 12;
                break;
            case thaumaturgy:
                s.item_shape = spell_shape::thaumaturgy_item;
                s.item_frame = 11;
                break;
            // Scrolls land here, and so would any school number without a case of its own.
            default:
                s.item_shape = spell_shape::scroll;
                s.item_frame = 0;
                break;
        }
        table.push_back(std::move(s));
    }
    return table;
}

}  // namespace

const std::vector<SpellRecord>& spell_table() {
    // A function-local static is initialised by the first caller, and C++ makes concurrent first
    // callers wait for it. The vector is const afterwards, so references and pointers into it hold
    // until the program's statics are destroyed.
    static const std::vector<SpellRecord> table = build_table();
    return table;
}

// Compares the computed key of each record in turn: 2004 matches school 2, index 4, "Flame Bolt".
// The result belongs to the table, so the caller must not delete it.
const SpellRecord* spell_by_key(std::int32_t key) {
    for (const SpellRecord& s : spell_table())
        if (s.key() == key) return &s;
    return nullptr;
}

std::string spell_school_name(std::int32_t school) {
    // Indexed by school number. A larger count without a further name here would leave a null
    // pointer in the array, which must not be turned into a std::string.
    static constexpr std::array<const char*, spell_school::count> names = {
        "Necromancy", "Theurgy", "Sorcery", "Thaumaturgy", "Tempest", "Scrolls"};
    return school >= 0 && school < spell_school::count ? names[static_cast<std::size_t>(school)] : "";
}

std::int32_t reagent_group(std::uint16_t shape, std::uint32_t frame) {
    // The last frame of each group, groups 0 to 5; frames past the last group belong to none.
    static constexpr std::array<std::uint32_t, 6> necromancy_last = {5, 7, 8, 9, 12, 15};
    static constexpr std::array<std::uint32_t, 6> sorcery_last = {1, 5, 9, 13, 17, 20};
    // Must come before the scan, which would otherwise put frame 13 in group 5, since 13 is at
    // most 15. The test is tied to the shape because frame 13 of the sorcery reagents does belong
    // to a group, number 3.
    if (shape == spell_shape::necromancy_reagent && frame == 13) return -1;  // between groups 4 and 5
    const std::array<std::uint32_t, 6>* last = shape == spell_shape::necromancy_reagent ? &necromancy_last
                                               : shape == spell_shape::sorcery_reagent  ? &sorcery_last
                                                                                        : nullptr;
    if (!last) return -1;
    // The first bound that is not below the frame wins, so the bounds must ascend. Necromancy
    // frame 6 passes 5 and stops at 7, giving group 1; sorcery frame 21 passes all six bounds and
    // gives -1.
    for (std::size_t g = 0; g < last->size(); ++g)
        if (frame <= (*last)[g]) return static_cast<std::int32_t>(g);
    return -1;
}

}  // namespace vr
