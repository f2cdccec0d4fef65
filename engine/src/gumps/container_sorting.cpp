/*
 * Holds the comparison rules the container sort relies on. Merging asks `has_quantity` and
 * `can_stack`; ordering goes through `sort_order_less`, which ranks by category first and then by
 * finer keys. Whether a shape is a pile comes from its type flags, while its category comes from
 * the flags and, where they do not settle it, from the usecode class name. Nothing here changes an
 * item.
 */
#include "gumps/container_sorting.h"

#include <string>
#include <string_view>
#include <tuple>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/item.h"
#include "world/world_objects.h"

namespace vr {

namespace {

constexpr std::uint16_t reagent_shape = 395;
constexpr std::uint16_t bloodmoss_shape = 398;

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

std::uint8_t family_of(const GameData& data, std::uint16_t shape) {
    return data.type_flags.lookup(shape).family();
}

// The frame group of a reagent frame: frames of one group are the same reagent drawn differently.
std::int32_t frame_group(std::uint16_t shape, std::uint16_t frame) {
    // A group is named by its lowest frame, and a frame outside the listed ranges is a group of
    // its own: here 6 and 7 share group 6, while 8, 9 and 13 stand alone.
    if (shape == reagent_shape) {
        if (frame <= 5) return 0;
        if (frame <= 7) return 6;
        if (frame >= 10 && frame <= 12) return 10;
        if (frame == 14 || frame == 15) return 14;
        if (frame >= 16 && frame <= 20) return 16;
        return frame;
    }
    if (shape == bloodmoss_shape) {
        if (frame <= 1) return 0;
        if (frame <= 5) return 2;
        if (frame <= 9) return 6;
        if (frame <= 13) return 10;
        if (frame <= 17) return 14;
        if (frame <= 20) return 18;
        return frame;
    }
    return frame;
}

std::int64_t frame_area(const WorldObjects& world, const Item& item) {
    const Shape* shape = world.game_data.shapes.shape(item.shape);
    const ShapeFrame* frame = shape ? shape->frame(item.frame) : nullptr;
    // The width is widened to 64 bits before multiplying; an item without a frame has area 0 and
    // so sorts behind the drawn ones of its category.
    return frame ? std::int64_t{frame->width} * frame->height : 0;
}

}  // namespace

std::int32_t sort_category(const GameData& data, std::uint16_t shape) {
    using namespace sort_category_id;
    const TypeFlagRecord& record = data.type_flags.lookup(shape);
    const std::uint8_t equip = record.equip_slot();
    const std::uint8_t family = record.family();
    const std::string name = data.usecode.class_name(shape);
    // The order of the tests decides shapes that match several: equipment comes before family, and
    // KEY before the container family, so a container whose class name contains KEY counts as a
    // key.
    if (equip == 6) return weapons;
    if (equip >= 1 && equip <= 5) return armour;
    if (family == item_family::quantity) return money;
    if (family == item_family::reagent) return reagents;
    if (name.size() > 3 && ends_with(name, "REAG")) return reagents;
    if (contains(name, "KEY")) return keys;
    if (family == item_family::container) return containers;
    if (name == "POTION") return potions;
    if (ends_with(name, "FOCUS") || ends_with(name, "ITEM") || name == "GEMOFPRO" || name == "RECALL")
        return magic;
    if (contains(name, "BOOK")) return books;
    if (ends_with(name, "SCRL") || ends_with(name, "SCROL") || name == "GRIMOIRE") return books;
    if (contains(name, "FOOD") || ends_with(name, "FOO") || name == "MOREFISH") return food;
    if (name == "DART" || name == "GRENADE" || name == "FGRENADE" || name == "FIREBOMB") return weapons;
    return misc;
}

bool has_quantity(const WorldObjects& world, const Item& item) {
    const std::uint8_t family = family_of(world.game_data, item.shape);
    return family == item_family::quantity || family == item_family::reagent;
}

bool can_stack(const WorldObjects& world, const Item& a, const Item& b) {
    if (a.shape != b.shape || a.objid == b.objid) return false;
    if ((a.flags & item_flag::held_by_avatar) != (b.flags & item_flag::held_by_avatar)) return false;
    const std::uint8_t family = family_of(world.game_data, a.shape);
    // Frames are ignored for this family; reagents go on to compare them.
    if (family == item_family::quantity) return true;
    if (family != item_family::reagent) return false;
    // The original usecode treats frame 20 of this reagent as a different reagent.
    if (fix_switches().bug_fixes && GameCopy::usecode_unchanged() && a.shape == reagent_shape &&
        ((a.frame == 20) != (b.frame == 20)))
        return false;
    return frame_group(a.shape, a.frame) == frame_group(b.shape, b.frame);
}

bool sort_order_less(const WorldObjects& world, std::uint16_t a, std::uint16_t b) {
    const Item* ia = world.objects.find(a);
    const Item* ib = world.objects.find(b);
    // Missing items go after existing ones, by id among themselves, which keeps this a strict
    // ordering as the sort requires.
    if (!ia || !ib) return ia != nullptr ? true : (ib == nullptr && a < b);
    auto key = [&](const Item& it) {
        // Area and quality are negated so that larger comes first: 20 by 10 gives -200, ahead of 8
        // by 8 at -64. The object id at the end means two different items never compare equal.
        return std::make_tuple(sort_category(world.game_data, it.shape), -frame_area(world, it), it.shape,
                               it.frame, -std::int32_t{it.quality}, it.objid);
    };
    return key(*ia) < key(*ib);
}

}  // namespace vr
