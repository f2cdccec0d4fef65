/*
 * Corrects the fixed item records of six maps and adds the items of the map patches.
 * check_fixed_dat picks a fix by map number and runs it only on an entry that is unchanged, then
 * passes the list to named_spots_add_items whatever the outcome. The fixes work directly on the
 * caller's list, either moving matching records with shift or appending new ones with add_items.
 */
#include <string>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "world/current_map.h"
#include "world/map_patches.h"

namespace vr {

namespace {

struct Spot {
    std::uint16_t x;
    std::uint16_t y;
};

// Appends one record per spot with shape, frame and height shared. It does not look for an item
// already there, so running a fix twice on one list would double its items.
void add_items(std::vector<MapRecord>& records, std::uint16_t shape, std::uint8_t frame, std::uint8_t z,
               std::initializer_list<Spot> spots) {
    for (const Spot& s : spots) records.push_back(map_item(s.x, s.y, z, shape, frame));
}

bool at_spot(const MapRecord& r, std::initializer_list<Spot> spots) {
    for (const Spot& s : spots)
        if (r.x == s.x && r.y == s.y) return true;
    return false;
}

// dx and dy are offsets, but z is the new height itself. For example, x 23007 with dx -224 becomes
// 22783.
void shift(MapRecord& r, int dx, int dy, std::uint8_t z) {
    r.x = static_cast<std::uint16_t>(r.x + dx);
    r.y = static_cast<std::uint16_t>(r.y + dy);
    r.z = z;
}

// Map 5: seven items lie 192 units off their place and 48 too low.
void fix_map_5(std::vector<MapRecord>& records) {
    // Shape, frame, height and position must all match, which leaves other items alone. A moved
    // record has z 48 and no longer matches; 9151, 24127 ends at 9343, 24319.
    for (MapRecord& r : records)
        if (r.shape == 71 && r.frame == 8 && r.z == 0 &&
            at_spot(r, {{9151, 24127},
                        {9151, 23487},
                        {9279, 23999},
                        {9535, 23615},
                        {9919, 23487},
                        {10303, 23487},
                        {10559, 23487}}))
            shift(r, 192, 192, 48);
}

// Map 7: three items the data lacks.
void fix_map_7(std::vector<MapRecord>& records) {
    // The switch moves only the second item, by 38 units in y.
    const std::uint16_t second_y = fix_switches().bug_fixes ? 21119 : 21157;
    add_items(records, 301, 1, 8, {{2815, 25727}, {9983, second_y}, {13183, 16511}});
}

// Map 21: items 32 units off their place and 8 too low.
void fix_map_21(std::vector<MapRecord>& records) {
    // Each of the three shapes is accepted at any pairing of the two x and two y values: 6783,
    // 15743 goes to 6815, 15775 at height 16.
    for (MapRecord& r : records)
        if ((r.shape == 31 || r.shape == 32 || r.shape == 301) && r.z == 8 && (r.x == 6783 || r.x == 6655) &&
            (r.y == 15743 || r.y == 15615))
            shift(r, 32, 32, 16);
}

// Map 49: three items 224 units off their place and too high.
void fix_map_49(std::vector<MapRecord>& records) {
    // The frame is not compared, so any frame of the shape at these spots moves down from 96 to
    // 40.
    for (MapRecord& r : records)
        if (r.shape == 347 && r.z == 96 && at_spot(r, {{23007, 21343}, {23135, 21471}, {23135, 21343}}))
            shift(r, -224, -224, 40);
}

// Map 50: one item is added, whatever the bug-fix switch says.
void fix_map_50(std::vector<MapRecord>& records) {
    add_items(records, 34, 7, 0, {{16127, 6143}});
}

// Map 62: items the data lacks; some only with the bug fixes on.
void fix_map_62(std::vector<MapRecord>& records) {
    add_items(records, 301, 1, 48,
              {{16255, 6143}, {16639, 6143}, {16511, 6143}, {15999, 6143}, {15871, 6143}, {15743, 6143},
               {15615, 6143}, {15999, 6015}, {15871, 6015}, {15743, 6015}, {15615, 6015}, {20095, 6911},
               {20223, 6911}, {20095, 6783}, {20223, 6783}, {19839, 6655}, {19967, 6655}, {19839, 6527},
               {19967, 6527}, {20095, 6527}, {19967, 6399}, {19839, 6399}, {19711, 6399}});
    add_items(records, 497, 0, 48, {{15487, 6271}, {15359, 6271}});
    add_items(records, 409, 32, 0, {{14975, 6399}, {14975, 6015}, {15103, 6015}});
    if (!fix_switches().bug_fixes) return;
    add_items(records, 301, 1, 48, {{16127, 6143}, {16767, 6143}, {16895, 6143}});
    add_items(records, 301, 3, 48, {{19071, 6143}, {20095, 7167}});
    add_items(records, 409, 32, 0, {{14975, 6527}});
}

}  // namespace

void check_fixed_dat(std::uint32_t map, std::vector<MapRecord>& records) {
    // Stays null for a map without a fix, which then skips the check of the entry as well.
    void (*fix)(std::vector<MapRecord>&) = nullptr;
    switch (map) {
        case 5:
            fix = fix_map_5;
            break;
        case 7:
            fix = fix_map_7;
            break;
        case 21:
            fix = fix_map_21;
            break;
        case 49:
            fix = fix_map_49;
            break;
        case 50:
            fix = fix_map_50;
            break;
        case 62:
            fix = fix_map_62;
            break;
        default:
            break;
    }
    if (fix) {
        // The fixes rely on exact positions, so in a differing entry they could miss their items
        // or add some twice.
        if (GameCopy::fixed_map_unchanged(map))
            fix(records);
        else
            GameCopy::switch_off("the map fixes of map " + std::to_string(map),
                                 "its FIXED.DAT entry differs in this copy");
    }
    // Stands outside the check above because each patch tests the map data itself in
    // MapPatch::enabled.
    named_spots_add_items(map, records);
}

}  // namespace vr
