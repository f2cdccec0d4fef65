/*
 * Turns the sample game into one with combat: the Avatar, villager, ghoul and wolf shapes get a
 * shared set of actions and flags, two items become wearable, and one hostile ghoul is placed.
 * sample_fight() starts from sample_game(), lets add_fighters() change that description, and then
 * appends the ghoul's NPC record. The actions are frame lists made by frames_of(), while the
 * ghoul's readiness to fight comes from a few bytes of usecode.
 */
#include "samples/sample_fight.h"

#include "samples/sample_art.h"

namespace vr::kit {

namespace {

using namespace fight;

constexpr std::uint8_t on_ground = 0x02;
constexpr std::uint8_t reach_64 = 0x08;  // frame flag bits 0x1C times 8: the reach of a blow
// Shares its value with on_ground but belongs to another field: this and looping go into an
// action's flags, on_ground and reach_64 into a frame's. In a frame's flags, looping's 0x04 would
// count as a reach of 32.
constexpr std::uint8_t attack_flag = 0x02;
constexpr std::uint8_t looping = 0x04;

// An action showing character frames (stand 0, walking 1 to 4) in every direction.
AnimActionDesc frames_of(std::initializer_list<std::uint32_t> frames, std::int8_t distance,
                         std::uint8_t flags, std::uint32_t hit = ~0u) {
    AnimActionDesc a;
    a.flags = flags;
    for (std::uint32_t dir = 0; dir < 8; ++dir) {
        std::uint32_t index = 0;
        for (std::uint32_t f : frames) {
            AnimFrameDesc frame;
            // Entries are stored one direction after another, so {1, 2, 3, 4} gives 32 of them,
            // and frame 3 of direction 2 becomes 2 × 5 + 3 = 13. A listed frame above 4 would run
            // into the next direction's pictures.
            frame.frame = static_cast<std::uint16_t>(dir * kCharacterFramesPerDir + f);
            frame.distance = distance;
            frame.frame_flags = on_ground;
            // The hit is a position in the list, counted from 0, not a character frame. The
            // default ~0u matches no position, so such an action carries no reach.
            if (index == hit) frame.frame_flags |= reach_64;
            a.frames.push_back(frame);
            ++index;
        }
    }
    return a;
}

AnimShapeDesc fighter_actions() {
    AnimShapeDesc s;
    s.actions[walk] = frames_of({1, 2, 3, 4}, 8, looping);
    s.actions[run] = frames_of({1, 2, 3, 4}, 12, looping);
    s.actions[advance] = frames_of({1, 2, 3, 4}, 8, looping);
    s.actions[stand] = frames_of({0}, 0, 0);
    s.actions[stand_up] = frames_of({2, 0}, 0, 0);
    // Combat mode's moves start from the weapon drawn (5) and end by putting it away (6): without them
    // the Avatar could neither strike nor advance nor take his stance.
    s.actions[ready_weapon] = frames_of({1, 0}, 0, 0);
    s.actions[put_away] = frames_of({1, 0}, 0, 0);
    // Both the frame order and the sign of the distance are reversed from walk.
    s.actions[retreat] = frames_of({4, 3, 2, 1}, -8, looping);
    s.actions[attack] = frames_of({0, 1, 3, 0}, 0, attack_flag, hit_frame);
    s.actions[recoil] = frames_of({2, 0}, 0, 0);
    s.actions[die] = character_death();
    s.actions[combat_stance] = frames_of({0}, 0, 0);
    s.actions[knocked_down] = frames_of({3, 4}, 0, 0);
    s.actions[block] = frames_of({1}, 0, 0);
    s.actions[block_hit] = frames_of({2}, 0, 0);
    s.actions[kick] = frames_of({0, 2, 4, 0}, 0, attack_flag, hit_frame);
    return s;
}

TypeFlagDesc fighter_flags() {
    TypeFlagDesc d;
    d.solid = true;
    d.footprint_x = d.footprint_y = 2;
    d.footprint_z = sample::body_height;
    d.weight = 60;
    return d;
}

TypeFlagDesc wearable(std::uint8_t slot) {
    TypeFlagDesc d;
    d.equip_slot = slot;
    d.footprint_x = d.footprint_y = d.footprint_z = 1;
    d.weight = 2;
    d.volume = 2;
    return d;
}

// npc_set_in_combat(this) on entering the fast area (event 0x0F).
UsecodeClassDesc fights_on_sight() {
    constexpr std::uint32_t enter_fast_area = 0x0F;
    constexpr std::uint8_t push_dword_local = 0x40, call_intrinsic = 0x0F, move_sp = 0x6E, ret = 0x50;
    constexpr std::uint8_t this_local = 6;
    constexpr std::uint16_t npc_set_in_combat = 0x83;
    constexpr std::uint8_t arg_bytes = 4;
    UsecodeClassDesc c;
    c.name = "GHOUL";
    c.events[enter_fast_area] = kUsecodeEventTableSize;
    // Pushes the 4-byte this, calls the intrinsic with its number low byte first (0x83, 0x00),
    // then moves the stack pointer by -4, stored as 0xFC. Push and clean-up must agree, so both
    // operands come from arg_bytes.
    c.code = {push_dword_local,
              this_local,
              call_intrinsic,
              arg_bytes,
              static_cast<std::uint8_t>(npc_set_in_combat),
              static_cast<std::uint8_t>(npc_set_in_combat >> 8),
              move_sp,
              static_cast<std::uint8_t>(-arg_bytes),
              ret};
    return c;
}

}  // namespace

void add_fighters(SampleGameDesc& g) {
    CharacterLook ghoul_look;
    ghoul_look.skin = colour(Ramp::grey, 12);
    ghoul_look.hair = colour(Ramp::grey, 4);
    ghoul_look.tunic = colour(Ramp::purple, 6);
    ghoul_look.legs = colour(Ramp::stone, 5);
    g.shapes.set(ghoul, character_shape(ghoul_look));
    CharacterLook wolf_look;
    wolf_look.skin = colour(Ramp::leather, 8);
    wolf_look.hair = colour(Ramp::leather, 4);
    wolf_look.tunic = colour(Ramp::leather, 6);
    g.shapes.set(wolf, character_shape(wolf_look));

    for (std::uint16_t shape : {sample::avatar_shape, sample::villager, ghoul, wolf}) {
        g.anim.shapes[shape] = fighter_actions();
        g.type_flags.set(shape, fighter_flags());
    }
    // Has to follow the loop, which gives all four shapes a weight of 60; the wolf's lunge
    // likewise comes after its whole action set is assigned.
    g.type_flags.records[sample::avatar_shape].weight = sample::avatar_weight;
    g.anim.shapes[wolf].actions[lunge] = frames_of({1, 2, 3, 0}, 0, attack_flag, hit_frame);
    g.type_flags.set(mace, wearable(6));
    g.type_flags.set(helm, wearable(1));

    for (NpcDesc& npc : g.npcs)
        if (npc.number == 1) npc.alignment = avatar_alignment;
    g.usecode.classes[ghoul] = fights_on_sight();
}

SampleGameDesc sample_fight() {
    SampleGameDesc g = sample_game();
    add_fighters(g);
    NpcDesc ghoul_npc_desc;
    ghoul_npc_desc.number = ghoul_npc;
    ghoul_npc_desc.shape = ghoul;
    ghoul_npc_desc.x = ghoul_x;
    ghoul_npc_desc.y = ghoul_y;
    ghoul_npc_desc.map_num = sample::start_map;
    ghoul_npc_desc.direction = 7;
    // Frame 7 × 5 = 35 is the standing picture of direction 7, so it must change together with the
    // direction above.
    ghoul_npc_desc.frame = static_cast<std::uint16_t>(7 * kCharacterFramesPerDir);
    // A slow, frail ghoul that a new Avatar beats with his fists when he keeps striking: its kind's
    // armour takes half of every blow, and a quick one (DEX 20) would fell him in three seconds.
    ghoul_npc_desc.strength = 0;
    ghoul_npc_desc.dexterity = 3;
    ghoul_npc_desc.intelligence = 5;
    ghoul_npc_desc.hit_points = ghoul_hit_points;
    ghoul_npc_desc.last_anim = stand;
    // The low four bits hold 8, the high four hold 6, which is 2 + 4.
    ghoul_npc_desc.alignment = 0x68;  // alignment 8, fights alignments 2 and 4
    g.npcs.push_back(ghoul_npc_desc);

    g.usecode.classes[1024 + ghoul_npc] = fights_on_sight();
    return g;
}

}  // namespace vr::kit
