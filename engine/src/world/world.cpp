/*
 * Builds the world from its roles and parts, runs one world step, and answers queries that span
 * several of them. A step lets party and turn combat prepare, runs the kernel's processes, then
 * ticks the features, so these see what the processes did. Only then is the view centre taken for
 * the fast area, with barks, gumps and sound last. Features are optional and tested before use,
 * and steps name themselves to the trace before running.
 */
#include "world/world.h"

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "usecode/story_patches.h"
#include "world/stitched_world.h"
#include "world/world_trace.h"

namespace vr {

namespace {

constexpr std::int32_t view_height_above_feet = 20;
// Where the view rests when there is neither a camera nor an Avatar on the map.
constexpr WorldPoint default_view_center{8192, 8192, 64};

void note(const char* step) {
    if (const WorldTrace& trace = world_trace()) trace(step);
}

// The camera process while it runs; null without one or without the processes to ask about it.
const Process* live_camera(const WorldProcesses& world) {
    // A process already terminated but still found in the kernel counts as no camera.
    const Process* camera = world.processes ? world.kernel.get_process(world.camera_pid) : nullptr;
    return camera && !camera->terminated ? camera : nullptr;
}

}  // namespace

WorldProcesses::WorldProcesses(const GameData& data) : usecode(&data.usecode, kernel, &StoryPatches::instance()) {}

// Parts receive references to others that may not be built yet: the motion base binds upkeep, a
// member constructed after every base, so its constructor must not use it. Talk, stitch and upkeep
// are declared in the order they depend on one another.
World::World(const GameData& data)
    : WorldScreen(static_cast<WorldProcesses&>(*this)),
      WorldProcesses(data),
      WorldObjects(data),
      WorldMap(data, objects),
      WorldMotion(*this, *this, map, *this, upkeep, *this),
      talk(*this, *this, *this, *this, *this, *this),
      stitch(*this, *this, *this, *this, *this, *this, talk),
      upkeep(*this, *this, collision, *this, *this, *this, talk, stitch) {
    note("members");
    map.hooks = this;
    usecode.host = this;
    note("hooks");
    fonts = data.decoded_fonts;
}

World::~World() {
    kernel.reset();
    // Hooks that features installed into the usecode machine point into the features; the machine is
    // destroyed first of the two, but nothing may call a hook once destruction has begun.
    usecode.text_hook = nullptr;
    note("kernel reset");
}

void World::tick() {
    if (party) {
        note("party pre_tick");
        party->pre_tick();
    }
    if (turn_combat) {
        note("turn_combat pre_tick");
        turn_combat->pre_tick();
    }
    note("kernel pass");
    // With two passes a step, 30 steps a second give 60 process passes.
    kernel.run_pass();
    note("kernel pass");
    kernel.run_pass();
    if (stitch.stitched) {
        note("stitch_frame");
        stitch.stitch_frame();
    }
    note("void_rescue");
    upkeep.void_rescue();
    note("invasion");
    if (story_services) story_services->invasion_tick();
    note("item_powers");
    if (item_powers) item_powers->tick();
    if (party) {
        note("party tick");
        party->tick();
    }
    if (leveling) {
        note("leveling tick");
        leveling->tick();
    }
    if (creatures) {
        note("creatures tick");
        creatures->tick();
    }
    note("rock_flesh");
    if (processes) processes->rock_flesh_tick();
    if (spells) {
        note("spells tick");
        spells->tick();
    }
    if (virtues) {
        note("virtues tick");
        virtues->tick();
    }
    if (stages) {
        note("stages tick");
        stages->tick();
    }
    if (npc_dialog) {
        note("npc_dialog check_end");
        npc_dialog->check_end();
    }
    if (turn_combat) {
        note("turn_combat tick");
        turn_combat->tick();
    }
    const WorldPoint center = view_center();
    // Without an earlier centre, the first update gets the same point as old and new.
    if (!fast_center_valid) {
        fast_center = center;
        fast_center_valid = true;
    }
    note("fast area");
    map.update_fast_area(fast_center, center, view_width, view_height);
    if (controls_responsive && movement_assist) {
        note("doors");
        upkeep.close_doors_on_actors();
    }
    // Stored only after the update above, which needs the previous step's centre beside the new
    // one.
    fast_center = center;
    if (kernel.pause_count == 0) {
        note("animate");
        upkeep.animate_items();
    }
    note("barks");
    talk.update_barks();
    note("gumps");
    gumps.tick();
    if (sound) {
        note("sound");
        sound->tick();
    }
}

// A live camera with a point wins, then an Avatar on the map grid, then the default; an Avatar at
// z 40 gives 60. Shake is added in all three cases, so it also shifts the centre that tick hands
// to the fast area.
WorldPoint World::view_center() const {
    WorldPoint center = default_view_center;
    const Process* camera = live_camera(*this);
    if (const std::optional<WorldPoint> point = camera ? processes->camera_point(*camera) : std::nullopt) {
        center = *point;
    } else if (const Item* avatar = objects.avatar_item();
               avatar && avatar->as_actor() && avatar->grid_cell >= 0) {
        center = {avatar->x, avatar->y, avatar->z + view_height_above_feet};
    }
    center.x += shake_x;
    center.y += shake_y;
    return center;
}

std::uint16_t WorldProcesses::camera_position() const {
    const Process* camera = live_camera(*this);
    return camera ? processes->camera_followed(*camera) : 0;
}

std::int32_t WorldProcesses::random(std::int32_t n) {
    if (n < 2) return 0;
    // Folds any scripted value into 0 to n - 1, negatives included: -1 with n = 6 gives -1 + 6 =
    // 5.
    if (scripted_random) return ((scripted_random(n) % n) + n) % n;
    return static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n));
}

const Font& WorldScreen::font(std::int32_t index) const {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const Font default_font;
    if (index < 0 || static_cast<std::size_t>(index) >= fonts.size()) return default_font;
    return fonts[static_cast<std::size_t>(index)];
}

bool WorldFeatures::in_same_party(std::uint16_t a, std::uint16_t b) const {
    // Unqualified, the name would find this member and hide the free function.
    return vr::in_same_party(party.get(), a, b);
}

bool WorldFeatures::party_lets_pass(std::uint16_t mover, std::uint16_t other) const {
    return party && party->enabled && party->pass_through(mover, other);
}

}  // namespace vr
