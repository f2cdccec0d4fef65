// How creatures are named, looked at and drawn, and their particles.
#include <algorithm>
#include <limits>

#include "combat/creatures.h"
#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/process_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::uint32_t stand_action = 2;
// A dead creature drawn as its own body (or translucent) shows for this many steps, then hides.
constexpr std::int32_t dead_shown_ticks = 11;
// Palette indices the dark remap never chooses: the game's cycling colours.
constexpr std::int32_t first_cycling = 8, last_cycling = 15;

// Turns a class name into readable words: GREY_WOLF becomes grey wolf. Just ASCII capitals are
// lowered.
std::string class_words(std::string name) {
    for (char& c : name) c = c == '_' ? ' ' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

}  // namespace

// An empty result means there is no special name, and look then answers false. The prefix is
// joined without a space, so it has to bring its own.
std::string Creatures::display_name(std::uint16_t id) const {
    if (const CreatureKind* kind = kind_of(id)) return kind->name;
    const Actor* a = actor(id);
    if (!a || !features.leveling) return {};
    const std::string prefix = features.leveling->monster_name_prefix(id);
    if (prefix.empty()) return {};
    return prefix + class_words(objects.game_data.usecode.class_name(a->shape));
}

bool Creatures::look(std::uint16_t id) {
    if (const CreatureKind* kind = kind_of(id)) {
        talk.item_bark(id, kind->look);
        return true;
    }
    const std::string name = display_name(id);
    if (name.empty()) return false;
    talk.item_bark(id, name);
    return true;
}

// Falls back when the file gave no spec for the mode: sinking goes to hidden and then up, rising
// and hidden go to up. The result can still be unset, which draw_tint checks.
const CreatureDrawSpec& Creatures::draw_spec_for(const CreatureState& state, const CreatureKind& kind) const {
    switch (state.mode) {
        case CreatureMode::sinking:
            if (kind.draw_sinking.set) return kind.draw_sinking;
            return kind.draw_hidden.set ? kind.draw_hidden : kind.draw_up;
        case CreatureMode::rising:
            return kind.draw_rising.set ? kind.draw_rising : kind.draw_up;
        case CreatureMode::hidden:
            return kind.draw_hidden.set ? kind.draw_hidden : kind.draw_up;
        case CreatureMode::up:
            break;
    }
    return kind.draw_up;
}

// Fills out and returns true when the creature isn't drawn the usual way; false leaves out
// untouched. Dead creatures run once through the sinking or up frames, living ones follow their
// mode.
bool Creatures::draw_tint(std::uint16_t id, CreatureDrawOverride& out) {
    const auto it = states.find(id);
    if (it == states.end()) return false;
    const CreatureState& state = it->second;
    const CreatureKind* kind = kind_at(state.kind);
    const Actor* a = actor(id);
    if (!kind || !a) return false;
    if (a->actor_flags & actor_flag::dead) {
        // A kind that draws itself in no mode leaves its dead body to the usual drawing.
        if (!kind->draw_sinking.set && !kind->draw_up.set) return false;
        const CreatureDrawSpec& spec = kind->draw_sinking.set ? kind->draw_sinking : kind->draw_up;
        out.ghost = kind->ghost;
        if (kind->tint == "dark" && !dark_table.empty()) out.remap = &dark_remap;
        const std::int64_t span =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(spec.last) - spec.first);
        // With frames 10 to 13 at 4 ticks each, span is 3: after 9 dead ticks t is 2 and frame 12
        // shows; from 16 on t is past the span.
        const std::int64_t t = state.dead_ticks / std::max(1, spec.ticks);
        // A sprite that has run out is hidden at once, while a kind drawn as its own body lingers
        // as a ghost until dead_shown_ticks.
        if (t > span || spec.own) {
            if (state.dead_ticks >= dead_shown_ticks) {
                out.hide = true;
            } else {
                out.hide = !spec.own;
                if (spec.own) out.ghost = true;
            }
            return true;
        }
        out.shape = static_cast<std::uint16_t>(spec.shape);
        out.frame = static_cast<std::uint16_t>(spec.first + t);
        return true;
    }
    const CreatureDrawSpec& spec = draw_spec_for(state, *kind);
    if (!spec.set) return false;
    out.ghost = kind->ghost;
    if (kind->tint == "dark" && !dark_table.empty()) out.remap = &dark_remap;
    if (spec.own) {
        out.shape = static_cast<std::uint16_t>(kind->body);
        // Shows the first standing frame for the creature's direction; when there is none, the
        // frame already in out stays.
        if (const ActionRecord* stand = objects.game_data.anim.action(out.shape, stand_action))
            if (const ActionFrame* f = stand->frame_at(a->direction % 8u, 0)) out.frame = f->frame;
        return true;
    }
    const std::int64_t span = std::max<std::int64_t>(0, static_cast<std::int64_t>(spec.last) - spec.first);
    const std::int64_t ticks = std::max(1, spec.ticks);
    std::int64_t step = 0;
    if (state.mode == CreatureMode::rising || state.mode == CreatureMode::sinking) {
        // The less phase_timer has left, the later the frame. With span 3 and 4 ticks a frame the
        // run is 16 long: 16 left gives step 0, 9 left gives 1, and 0 left gives 4, which the
        // clamp brings back to 3.
        step = std::clamp<std::int64_t>(((span + 1) * ticks - state.phase_timer) / ticks, 0, span);
    } else {
        const auto clock = static_cast<std::uint64_t>(processes.game_time());
        // Loops on the game clock, shifted by the id so that creatures of one kind needn't move in
        // step: at clock 100 with 4 ticks and span 3, id 3 gives (25 + 21) % 4 = 2.
        step =
            static_cast<std::int64_t>((clock / static_cast<std::uint64_t>(ticks) + std::uint64_t{id} * 7u) %
                                      static_cast<std::uint64_t>(span + 1));
    }
    out.shape = static_cast<std::uint16_t>(spec.shape);
    out.frame = static_cast<std::uint16_t>(spec.first + step);
    return true;
}

// Maps each palette colour to the entry nearest to a dark, bluish shade of its brightness, so
// palette8 must be filled beforehand. draw_tint hands out the address of dark_remap and takes an
// empty dark_table to mean that it isn't built.
void Creatures::build_dark_table() {
    dark_table.assign(256, 0);
    const PaletteColours& palette = objects.game_data.palette8;
    for (std::int32_t i = 0; i < 256; ++i) {
        const Rgb& c = palette[static_cast<std::size_t>(i)];
        const std::int64_t f = (3 * c.r + 4 * c.g + 2 * c.b) / 9;
        // White at 255 has brightness 255 and aims at 85, 71, 113; black aims at 14, 10, 22.
        const std::int64_t r = 28 * f / 100 + 14, g = 24 * f / 100 + 10, b = 36 * f / 100 + 22;
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        std::int32_t chosen = 0;
        for (std::int32_t j = 0; j < 256; ++j) {
            if (j >= first_cycling && j <= last_cycling) continue;
            const Rgb& o = palette[static_cast<std::size_t>(j)];
            const std::int64_t dr = o.r - r, dg = o.g - g, db = o.b - b;
            const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < best) {
                best = d;
                chosen = j;
            }
        }
        dark_table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(chosen);
    }
    // Index 0 maps to itself whatever the search found.
    dark_table[0] = 0;
    std::copy(dark_table.begin(), dark_table.end(), dark_remap.begin());
}

// Adds one particle near the creature when the first roll comes out 0. The offsets are rolled
// before the test for a sprite maker, so the same count of random numbers is used with or without
// one; moving them would shift later rolls.
void Creatures::particle_burst(const CreatureState& state, const Actor& a, const CreatureKind& kind) {
    if (!kind.draw_particle.set || kind.particle_every < 1) return;
    if (processes.random(kind.particle_every) != 0) return;
    if (kind.kind == "water" && state.mode != CreatureMode::up) return;
    const std::int32_t dx = processes.random(32);
    const std::int32_t dy = processes.random(32);
    const std::int32_t dz = processes.random(24);
    if (!processes.processes) return;
    const CreatureDrawSpec& p = kind.draw_particle;
    std::unique_ptr<Process> sprite =
        processes.processes->sprite(static_cast<std::uint16_t>(p.shape), p.first, p.last, 1,
                                    std::max(1, p.ticks / 2), a.x + dx - 16, a.y + dy - 16, a.z + dz + 8);
    if (sprite) processes.kernel.add_process(sprite);
}

}  // namespace vr
