#include "samples/sample_magic.h"

#include "samples/sample_art.h"

namespace vr::kit {

namespace {

using namespace magic;

constexpr std::uint32_t use_event = 1;
constexpr std::uint8_t push_dword_local = 0x40, call_intrinsic = 0x0F, move_sp = 0x6E, ret = 0x50;
constexpr std::uint8_t this_local = 6;  // bp + 6 holds the item the event is for

// A small sprite standing on the middle of a 32 × 32 footprint, as the sample game's items do.
FrameDesc item_art(const std::vector<std::string>& rows, char ink, Ramp ramp, int shade) {
    const std::map<char, std::uint8_t> legend = {{'k', colour(Ramp::system, 2)}, {ink, colour(ramp, shade)}};
    const auto w = static_cast<std::int32_t>(rows.at(0).size());
    const auto h = static_cast<std::int32_t>(rows.size());
    return art_frame(rows, legend, w / 2, h - 1 + 4);
}

// A shape of `count` frames, the frames' colour stepping through the ramp so that they differ.
ShapeDesc frames_of(const std::vector<std::string>& rows, char ink, Ramp ramp, std::uint32_t count) {
    ShapeDesc s;
    for (std::uint32_t f = 0; f < count; ++f)
        s.frames.push_back(item_art(rows, ink, ramp, 6 + static_cast<int>(f % 9)));
    return s;
}

TypeFlagDesc small_item(std::uint8_t family, std::uint8_t volume) {
    TypeFlagDesc d;
    d.family = family;
    d.footprint_x = d.footprint_y = d.footprint_z = 1;
    d.weight = 1;
    d.volume = volume;
    return d;
}

UsecodeClassDesc use_class(const char* name, std::vector<std::uint8_t> code) {
    UsecodeClassDesc c;
    c.name = name;
    c.events[use_event] = kUsecodeEventTableSize;
    c.code = std::move(code);
    c.code.push_back(ret);
    return c;
}

// item_destroy(this): the focus is used up.
std::vector<std::uint8_t> destroy_this() {
    constexpr std::uint16_t item_destroy = 0x3A;
    constexpr std::uint8_t arg_bytes = 4;
    return {push_dword_local,
            this_local,
            call_intrinsic,
            arg_bytes,
            static_cast<std::uint8_t>(item_destroy),
            static_cast<std::uint8_t>(item_destroy >> 8),
            move_sp,
            static_cast<std::uint8_t>(-arg_bytes)};
}

// An item record inside a container; x holds the nesting depth.
MapItemDesc inside(std::uint16_t shape, std::uint8_t frame, std::uint16_t quality, std::uint16_t depth) {
    MapItemDesc m = map_item_at(shape, depth, 0);
    m.frame = frame;
    m.quality = quality;
    return m;
}

void add_art(SampleGameDesc& g) {
    const std::vector<std::string> pile = {".xx.", "xxxx", "kxxk"};
    const std::vector<std::string> rod = {"..x", ".x.", "x.."};
    const std::vector<std::string> orb = {".xx.", "xkkx", ".xx."};
    g.shapes.set(necromancy_reagent, frames_of(pile, 'x', Ramp::grey, 16));
    g.shapes.set(sorcery_reagent, frames_of(pile, 'x', Ramp::orange, 21));
    g.shapes.set(theurgy_focus, frames_of(orb, 'x', Ramp::cyan, 18));
    g.shapes.set(sorcery_focus, frames_of(rod, 'x', Ramp::red, 21));
    g.shapes.set(thaumaturgy_item, frames_of(orb, 'x', Ramp::purple, 12));
    g.shapes.set(necromancy_charm, frames_of({"xkx", "kxk", "xkx"}, 'x', Ramp::green, 9));
    g.shapes.set(scroll, frames_of({"xxxxx", "xkkkx", "xxxxx"}, 'x', Ramp::gold, 1));
    g.shapes.set(skull, frames_of({".xxx.", "xkxkx", "xxxxx", ".x.x."}, 'x', Ramp::stone, 1));
    // The spellbook's pages.
    FrameDesc book = panel_frame(280, 140, Ramp::leather);
    g.gumps.set(6, [&] {
        ShapeDesc s;
        s.frames.push_back(std::move(book));
        return s;
    }());
}

void add_type_flags(SampleGameDesc& g) {
    for (std::uint16_t shape : {necromancy_reagent, sorcery_reagent, theurgy_focus, sorcery_focus,
                                thaumaturgy_item, necromancy_charm, scroll, skull})
        g.type_flags.set(shape, small_item(0, 1));
}

void add_items(SampleGameDesc& g) {
    auto& movable = g.nonfixed[sample::start_map];
    movable.push_back(map_item_at(pouch, pouch_x, pouch_y));
    movable.push_back(inside(sorcery_reagent, 0, 6, 1));     // group 0, six units
    movable.push_back(inside(sorcery_reagent, 2, 3, 1));     // group 1, three units
    movable.push_back(inside(thaumaturgy_item, 11, 82, 1));  // charged: "Meteor Shower"
    movable.push_back(inside(scroll, 0, 1, 1));              // "Dispel Magic Portals"
    movable.push_back(inside(pouch, 0, 0, 1));
    movable.push_back(inside(necromancy_reagent, 0, 2, 2));  // group 0
    movable.push_back(inside(necromancy_reagent, 6, 2, 2));  // group 1
    movable.push_back(inside(scroll, 0, 50, 2));             // "Detect Trapped Chests"
    MapItemDesc focus = map_item_at(sorcery_focus, focus_x, focus_y);
    focus.frame = 12;
    focus.quality = flash_focus_quality;
    movable.push_back(focus);
    MapItemDesc quake = map_item_at(skull, skull_x, skull_y);
    quake.quality = 1;  // its power, not the game's own use
    movable.push_back(quake);
}

}  // namespace

void add_spell_item_art(SampleGameDesc& g) {
    add_art(g);
    add_type_flags(g);
}

SampleGameDesc sample_magic() {
    SampleGameDesc g = sample_fight();
    add_spell_item_art(g);
    add_items(g);
    for (NpcDesc& npc : g.npcs)
        if (npc.number == 1) npc.mana = avatar_mana;
    // No ghoul in the room: the foes come when a script asks for them.
    std::erase_if(g.npcs, [](const NpcDesc& npc) { return npc.number == fight::ghoul_npc; });
    g.usecode.classes.erase(1024 + fight::ghoul_npc);
    // A light body, so that the weak Avatar of a levelled game can carry the pouch.
    TypeFlagDesc body;
    body.solid = true;
    body.footprint_x = body.footprint_y = 2;
    body.footprint_z = sample::body_height;
    body.weight = 25;
    g.type_flags.set(sample::avatar_shape, body);
    g.usecode.classes[sorcery_focus] = use_class("SFOCUS", destroy_this());
    g.usecode.classes[thaumaturgy_item] = use_class("THAUM", {});
    g.usecode.classes[scroll] = use_class("SCROLL", {});
    // The pouch has no script; its class only names it.
    g.usecode.classes[pouch].name = "POUCH";
    return g;
}

}  // namespace vr::kit
