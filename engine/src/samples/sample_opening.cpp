#include "samples/sample_opening.h"

#include "gamedata/world_ids.h"
#include "samples/sample_art.h"
#include "samples/usecode_script.h"

namespace vr::kit {

namespace {

using namespace sample;

constexpr std::uint32_t hatch_event = 7;
// An egg of the usecode family runs the class its quality names, counted from this one.
constexpr std::uint32_t egg_class_base = 1151;
// Where the camera comes to rest: above the Avatar's start in the room, where it follows him from.
constexpr std::uint16_t avatar_x = room_x + 384, avatar_y = room_y + 448, view_z = 20;

constexpr std::uint8_t facing_north = 0;
constexpr std::uint16_t camera_scroll_to = 0xB5, camera_follow_item = 0xBE, avatar_set_stasis = 0xD0,
                        item_bark = 0x49;

}  // namespace

void add_sample_opening(SampleGameDesc& g) {
    g.intro_movie = true;

    // An egg as the room's eggs are: shown only among the editor's items.
    g.shapes.set(first_egg, *g.shapes.shapes.at(egg));
    TypeFlagDesc egg_flags;
    egg_flags.family = item_family::egg;
    egg_flags.editor = true;
    egg_flags.footprint_x = egg_flags.footprint_y = egg_flags.footprint_z = 1;
    g.type_flags.set(first_egg, egg_flags);
    MapItemDesc first = map_item_at(first_egg, first_egg_x, first_egg_y);
    first.quality = first_egg_quality;
    g.fixed[start_map].push_back(first);

    UsecodeScript s;
    s.push_word(view_z).push_word(avatar_y).push_word(avatar_x).call(camera_scroll_to, 6).wait_for_result();
    s.push_word(avatar_id).call(camera_follow_item, 2);
    s.push_string(opening_words).as_pointer().push_word(avatar_id).as_pointer().call(item_bark, 8);
    s.push_word(0).call(avatar_set_stasis, 2);
    s.ret();
    g.usecode.classes[egg_class_base + first_egg_quality] = s.take_class("FIRST", hatch_event);

    // He comes to facing into the room, so that his first steps forward stay in sight.
    for (NpcDesc& npc : g.npcs)
        if (npc.number == avatar_id) {
            npc.direction = facing_north;
            npc.frame = static_cast<std::uint16_t>(facing_north * kCharacterFramesPerDir);
        }
}

}  // namespace vr::kit
