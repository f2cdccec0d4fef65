// The servant's life from its summoning over the Avatar to its vanishing beside the foe.
#include <algorithm>
#include <cstdlib>

#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "processes/servant.h"
#include "processes/sprite_start.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr::servant {

namespace {

// The Avatar's actions: the summoning gesture and letting go once the servant is at the foe.
constexpr std::int32_t action_summon = 29;
constexpr std::int32_t action_release = 28;
// The servant's frames: a loop while it lives, then the vanishing frames up to the last.
constexpr std::int32_t first_frame = 13;
// Frames 13 to 24 repeat while the servant lives, and 25 to 34 play once as it vanishes.
constexpr std::int32_t last_loop_frame = 24;
constexpr std::int32_t last_frame = 34;
// It appears this far above the Avatar, or at the top of the world when that is too high.
constexpr std::int32_t appear_height = 45;
// At 209 the servant appears at 209 + 45 = 254; from 210 on the sum would reach or pass 255, so
// top_z is used instead.
constexpr std::int32_t appear_limit = 210;
constexpr std::int32_t top_z = 255;
// Its footprint before it exists, and how far it stands into the foe's box.
constexpr std::int32_t default_footprint = 64;
constexpr std::int32_t overlap = 8;
// The strike's hit and sparkle, and the puff it leaves.
constexpr std::uint16_t strike_damage_type = 160;
constexpr std::uint16_t effect_shape = 587;
constexpr std::int32_t strike_frame = 20, strike_delay = 8;
constexpr std::int32_t vanish_frame = 0, vanish_delay = 20;
// Flags that leave a foe unharmed by the servant: immortal and the stone or vanished mark.
constexpr std::uint32_t unharmed_flags = actor_flag::immortal | 0x1;
// The same bit as in unharmed_flags, set on the servant itself when it starts to vanish.
constexpr std::uint32_t vanished_flag = 0x1;
constexpr std::int32_t sound_priority = 96;
constexpr std::int32_t sound_volume = 128;

// A foe worth flying to: alive and on the map.
Actor* live_foe(WorldObjects& world, std::uint16_t id) {
    // Gives null for a missing, dead or off-map foe. run() asks this before each flight or strike,
    // since those use the foe without checking it.
    Actor* foe = actor_of(world, id);
    return foe && !(foe->actor_flags & actor_flag::dead) && foe->grid_cell >= 0 ? foe : nullptr;
}

void play(WorldFeatures& world, std::int32_t sound, std::uint16_t item) {
    if (world.sound)
        world.sound->play_sfx(sound, sound_priority, item, 0, sound_volume, SoundHooks::pitch_normal, 0);
}

}  // namespace

ServantProcess::ServantProcess(WorldObjects& o, WorldProcesses& p, WorldFeatures& f, std::uint16_t foe)
    : objects(o), processes(p), features(f), target(foe) {
    type = process_type;
}

// One run checks that the Avatar and the servant still exist, advances the frame, then does the
// work of the current state. The order matters: summon_servant and strike dereference the actors
// that the first checks have found.
void ServantProcess::run() {
    if (!actor_of(objects, avatar_id)) {
        terminate();
        return;
    }
    Actor* self = actor_of(objects, servant);
    // Before summoning there is no servant to find; in a later state its absence means something
    // else removed it, and nothing is left to do.
    if (!self && state != summoning) {
        terminate();
        return;
    }
    // A killed servant plays its vanishing instead of staying dead: the flag is cleared, and
    // vanish() changes the state so that the frame step below already takes the vanishing branch.
    if (self && state != vanishing && (self->actor_flags & actor_flag::dead)) {
        log_line("aerial servant: dispelled by a blow");
        self->actor_flags &= ~actor_flag::dead;
        self->hit_points = 0;
        vanish();
    }
    if (state != vanishing)
        frame_counter = frame_counter >= last_loop_frame ? first_frame : frame_counter + 1;
    else
        frame_counter = std::min(frame_counter + 1, last_frame);
    if (self) self->frame = static_cast<std::uint16_t>(frame_counter);

    switch (state) {
        case summoning:
            summon_servant();
            return;
        case flying:
            if (!live_foe(objects, target)) {
                vanish();
            } else if (fly_to_foe()) {
                // The countdowns start only on arrival, so a long flight uses up none of the
                // fighting time.
                state = fighting;
                strike_countdown = config().first_strike;
                duration_countdown = config().duration;
                processes.start_actor_anim(avatar_id, action_release, -1, 0);
            }
            return;
        case fighting:
            // The countdown is last in the test and drops only while the foe lives and strikes
            // remain. A duration of 600 ends the fight on the 600th fighting run. With the default
            // values the strikes fall on runs 15, 60, 105 and 150, and run 151 finds the count of
            // 4 reached and vanishes.
            if (!live_foe(objects, target) || strikes_done >= config().strikes || duration_countdown-- <= 1) {
                vanish();
                return;
            }
            // Keeps the servant beside a moving foe. The result is not used, as the countdown
            // alone decides when to strike.
            fly_to_foe();
            if (strike_countdown-- <= 1) {
                strike();
                strike_countdown = config().strike_interval;
            }
            return;
        default:
            // The counter is capped at 34, so this holds once the last frame is reached, ten steps
            // after frame 24.
            if (frame_counter > last_frame - 1) terminate();
    }
}

void ServantProcess::summon_servant() {
    const Config& c = config();
    const Actor& avatar = *actor_of(objects, avatar_id);
    processes.start_actor_anim(avatar_id, action_summon, -1, 0);
    play(features, c.sfx_appear, avatar_id);
    servant = objects.create_monster(static_cast<std::uint16_t>(c.shape), first_frame);
    Actor* self = actor_of(objects, servant);
    // Without an actor the id is reset and the process ends, leaving the state at summoning. The
    // state moves on only at the end, once the servant is placed.
    if (!self) {
        servant = 0;
        terminate();
        return;
    }
    self->name = c.name;
    // The clamps keep the values within the actor's 16-bit fields and at least 1 here: hp 2 gives
    // strength 1, and hp 1, whose half is 0, also gives 1.
    self->hit_points = static_cast<std::uint16_t>(std::clamp(c.hp, 1, 0xFFFF));
    self->strength = static_cast<std::uint16_t>(std::clamp(c.hp / 2, 1, 0xFFFF));
    self->dexterity = static_cast<std::uint16_t>(std::clamp(c.dex, 0, 0xFFFF));
    self->intelligence = 1;
    // Taking over both alignments puts the servant on the Avatar's side, with the same enemies.
    self->alignment = avatar.alignment;
    self->enemy_alignment = avatar.enemy_alignment;
    self->direction = avatar.direction;
    const std::int32_t z = avatar.z >= appear_limit ? top_z : avatar.z + appear_height;
    objects.move_item(servant, avatar.x, avatar.y, z, true);
    log_line("aerial servant: summoned (actor %u) against %u", servant, target);
    state = flying;
}

bool ServantProcess::fly_to_foe() {
    const Item& foe = *objects.objects.find(target);
    const Footprint foe_box = objects.item_footprint(target);
    const Footprint own_box = servant ? objects.item_footprint(servant) : Footprint{};
    const std::int32_t sx = servant ? own_box.x : default_footprint;
    const std::int32_t sy = servant ? own_box.y : default_footprint;
    // An item's x and y lie at the high corner of its footprint, so half the size is taken off to
    // get the centre and added again below for the servant's own corner.
    const std::int32_t cx = foe.x - foe_box.x / 2, cy = foe.y - foe_box.y / 2;
    const Item* avatar = objects.objects.avatar_item();
    const std::int32_t side = avatar ? direction_of(avatar->x - 32 - cx, avatar->y - 32 - cy) : direction_of(1, 0);
    const WorldPoint step = direction_step(side);
    // With both footprints 64 wide and a step of 1, the corner lies at cx + 32 + 56 = cx + 88. The
    // servant then covers cx + 24 to cx + 88 and reaches 8 units into the foe, which ends at cx +
    // 32.
    const std::int32_t px = cx + sx / 2 + (foe_box.x / 2 + sx / 2 - overlap) * step.x;
    const std::int32_t py = cy + sy / 2 + (foe_box.y / 2 + sy / 2 - overlap) * step.y;
    const std::int32_t pz = foe.z + config().hover;

    Item* self = objects.objects.find(servant);
    if (!self) return false;
    const std::int64_t dx = px - self->x, dy = py - self->y;
    // The longer axis sets the pace and the other keeps in proportion: at speed 10, a distance of
    // 100 by 40 moves 10 by 4. Within one step the exact point is taken, so the servant does not
    // overshoot.
    const std::int64_t m = std::max(std::llabs(dx), std::llabs(dy));
    const std::int64_t s = std::max(1, config().speed);
    std::int64_t x = px, y = py;
    if (m > s) {
        x = self->x + dx * s / m;
        y = self->y + dy * s / m;
    }
    const std::int32_t dz = pz - self->z;
    // Height closes faster when far off: a gap of 60 moves 60 / 20 + 1 = 4 units, a gap of 2 moves
    // 1, and a gap of 1 is closed at once.
    const std::int32_t rise = std::abs(dz) / 20 + 1;
    std::int32_t z = rise < std::abs(dz) ? self->z + (dz < 0 ? -rise : rise) : pz;
    z = std::clamp(z, 0, top_z);
    objects.move_item(servant, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), z, true);
    // Arrival needs both the sideways point reached in this run and a height within 1 of the goal.
    return m <= s && std::abs(z - pz) <= 1;
}

void ServantProcess::strike() {
    const Config& c = config();
    Actor& self = *actor_of(objects, servant);
    Actor& foe = *actor_of(objects, target);
    const std::int32_t facing = direction_of(foe.x - self.x, foe.y - self.y);
    self.direction = static_cast<std::uint8_t>(facing);
    // The default 2 to 4 draws with random(3); equal bounds skip the draw. The outer maximum makes
    // even a configured 0 count as 1.
    const std::int32_t rolled = std::max(
        1, c.damage_max == c.damage_min ? c.damage_min
                                        : c.damage_min + processes.random(c.damage_max - c.damage_min + 1));
    play(features, c.sfx_strike, servant);
    start_sprite(objects, processes, effect_shape, strike_frame, strike_frame, 1, strike_delay, foe.x - 16,
                 foe.y - 16, foe.z + 24);
    // Armour and resistances are the combat rules' to apply; those spare only the unharmable yet.
    const std::int32_t dealt = (foe.actor_flags & unharmed_flags) ? 0 : rolled;
    // A blow the foe survives is subtracted here; one that would use up its hit points goes
    // through receive_hit instead. With 5 hit points a roll of 3 leaves 2, with 3 it takes the
    // other branch. An unharmable foe with hit points left loses none but still turns on the
    // servant.
    if (dealt < foe.hit_points) {
        foe.hit_points = static_cast<std::uint16_t>(foe.hit_points - dealt);
        if (!(foe.actor_flags & actor_flag::in_combat)) processes.set_in_combat(target);
        // Written after set_in_combat, so the foe's target is the servant whatever that call
        // chose.
        foe.target = servant;
    } else {
        // The roll is capped at 32767 because the hit is passed as a signed 16-bit number.
        features.receive_hit(target, servant, facing, static_cast<std::int16_t>(std::min(rolled, 0x7FFF)),
                             strike_damage_type);
    }
    ++strikes_done;
    log_line("aerial servant: strike %d on %u for %d", strikes_done, target, rolled);
}

void ServantProcess::vanish() {
    // A second call must not repeat the sound and the puff or set the frame back.
    if (state == vanishing) return;
    state = vanishing;
    if (Actor* self = actor_of(objects, servant)) {
        play(features, config().sfx_vanish, servant);
        start_sprite(objects, processes, effect_shape, vanish_frame, vanish_frame, 1, vanish_delay, self->x,
                     self->y, self->z + 10);
        self->actor_flags |= vanished_flag;
    }
    // Lifts the counter to the end of the loop, so the next step shows frame 25 wherever the loop
    // stood.
    frame_counter = std::max(frame_counter, last_loop_frame);
}

void ServantProcess::on_terminate() {
    // Removes the servant however the process ends, if it still exists, so none is left behind in
    // the world.
    if (actor_of(objects, servant)) objects.destroy_item_keep_contents(servant, false);
    servant = 0;
}

// The field order and widths are the save format, and load must match them: the ids take 16 bits,
// the rest 32. The world references are not written, as the constructor supplies them.
void ServantProcess::save(SaveWriter& out) const {
    out.put_i32(state);
    out.put_u16(target);
    out.put_u16(servant);
    out.put_i32(strike_countdown);
    out.put_i32(duration_countdown);
    out.put_i32(strikes_done);
    out.put_i32(frame_counter);
}

void ServantProcess::load(SaveReader& in) {
    state = static_cast<std::int32_t>(in.read_u32());
    target = in.read_u16();
    servant = in.read_u16();
    strike_countdown = static_cast<std::int32_t>(in.read_u32());
    duration_countdown = static_cast<std::int32_t>(in.read_u32());
    strikes_done = static_cast<std::int32_t>(in.read_u32());
    frame_counter = static_cast<std::int32_t>(in.read_u32());
    // A state or frame the process never has can only come from damage.
    if (state < summoning || state > vanishing || frame_counter < first_frame || frame_counter > last_frame)
        in.set_bad();
}

}  // namespace vr::servant
