// The stitched world's side of the World: switching the world mode, the option row, and the step
// that crosses seams on foot and streams the neighbouring maps.
#include <cstdlib>

#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/store_setting.h"
#include "world/actor.h"
#include "world/neighbour_cache.h"
#include "world/option_registry.h"
#include "world/stitched_world.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_roles.h"
#include "world/world_screen.h"
#include "world/world_stitch.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// How far the Avatar may be from where it last stood on its own map's ground for a step off that
// ground to count as walking across a seam (a long fall does not).
constexpr std::int32_t near_inside_xy = 256;
// Both limits are inclusive: after a drop of 64 the Avatar still counts as near, after 65 it does
// not.
constexpr std::int32_t near_inside_z = 64;

// The grid runs from 0 to 32767 on both axes. A point moved from one map's coordinates to
// another's can be negative or past the end, so this is asked before the cells of a map are looked
// up.
bool on_map_grid(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x <= 0x7FFF && y <= 0x7FFF;
}

// Model and cache go together, because the cache is only ever updated from the model; last_inside
// and layout_path stay.
void drop_stitched(WorldStitch& world) {
    world.stitched.reset();
    world.neighbour_cache.reset();
}

// The row's callbacks hold the WorldStitch by reference, so it has to outlive the row.
OptionRow world_row(const WorldRoles& roles) {
    WorldStitch& world = roles.stitch;
    OptionRow row;
    row.label = "World:";
    row.section = "Game";
    row.kind = 1;
    row.value = [&world] {
        if (!GameCopy::maps_unchanged()) return std::string("Original");
        return std::string(world.stitched ? "Stitched" : "Original maps");
    };
    row.change = [&world](std::int32_t) {
        // The direction argument is ignored, since two modes only need a toggle. The mode stored
        // is the one that resulted: when the layout fails to load, `stitched` is null and
        // "original" is written.
        world.load_world_layout(!world.stitched, world.layout_path);
        store_setting("world_mode", world.stitched ? "stitched" : "original");
    };
    return row;
}

}  // namespace

WorldStitch::WorldStitch(WorldObjects& objects, WorldMap& map, const WorldMotion& motion,
                         WorldProcesses& processes, WorldFeatures& features, const WorldScreen& screen,
                         const WorldTalk& talk)
    : m_objects(objects),
      m_map(map),
      m_motion(motion),
      m_processes(processes),
      m_features(features),
      m_screen(screen),
      m_talk(talk) {}

// Out of line, where the stitched model and the neighbour cache are complete types.
WorldStitch::~WorldStitch() = default;

// The new model is built aside and installed only once it has loaded. Any failure drops the old
// model too, so a failed reload ends on the original maps, not on the previous layout.
bool WorldStitch::load_world_layout(bool stitched_mode, const std::string& path) {
    // A waiting seam teleport was asked for under the old mode, so it is forgotten on every path,
    // failures included.
    pending_seam_teleport = {};
    if (!stitched_mode) {
        if (stitched) log_line("world: original maps");
        drop_stitched(*this);
        return true;
    }
    // The player asked for the stitched world: a fall back to the original maps is said on screen too.
    const auto say_original = [this](const std::string& why) {
        if (m_screen.toast_hook) m_screen.toast_hook("No stitched world (" + why + "): the original maps are shown.");
    };
    if (!GameCopy::maps_unchanged()) {
        GameCopy::switch_off("the stitched world",
                             "this copy's maps differ from the ones its layout was made for");
        say_original("this copy's maps differ from its layout's");
        drop_stitched(*this);
        return false;
    }
    const std::string file = path.empty() ? layout_path : path;
    auto model = std::make_unique<StitchedWorld>(m_objects.game_data);
    std::string error;
    if (file.empty()) error = "no world_layout.json";
    // The file name is put in front unless the message already has it. A failed load with an empty
    // message thus still yields a non-empty `error`, which is what the next test takes for
    // failure.
    if (!file.empty() && !model->load(file, error) && error.find(file) == std::string::npos)
        error = file + ": " + error;
    if (!error.empty()) {
        log_line("world: no stitched layout (%s); original maps", error.c_str());
        say_original(error);
        drop_stitched(*this);
        return false;
    }
    // Remembered only after a successful load, so a bad path never replaces the one the option row
    // uses.
    layout_path = file;
    const WorldLayoutFile& layout = model->layout();
    log_line("world: stitched (%s: %zu groups, %zu seams, %zu teleport links)", file.c_str(),
             layout.groups.size(), layout.seams.size(), layout.links.size());
    stitched = std::move(model);
    neighbour_cache = std::make_unique<NeighbourCache>();
    return true;
}

void WorldStitch::register_world_options() {
    static bool registered = false;
    register_options_once(registered, {world_row});
}

bool WorldStitch::is_seam_teleport(const Item& egg) const {
    return stitched && stitched->has_seam(m_map.map.map_number, egg.mapnum);
}

WorldPoint WorldStitch::avatar_world_position() const {
    const Item* avatar = m_objects.objects.avatar_item();
    if (!avatar) return {};
    const WorldPoint p{avatar->x, avatar->y, avatar->z};
    return stitched ? stitched->to_world(m_map.map.map_number, p) : p;
}

// Order matters: a waiting teleport goes first, then the step on foot, then the streaming, which
// thus works from the map the Avatar ended on. The streaming also runs while the Avatar is dead,
// held or paused.
void WorldStitch::stitch_frame() {
    if (!stitched) return;
    if (pending_seam_teleport.map >= 0) {
        const PendingSeamTeleport pending = pending_seam_teleport;
        // Cleared before the crossing is tried, so a request is handled once and one made during
        // the crossing is not wiped.
        pending_seam_teleport = {};
        if (!cross_seam(pending.map, pending.egg)) {
            // A refused crossing becomes an ordinary teleport process; an egg number of -1 is
            // raised to 0 for it.
            std::unique_ptr<Process> teleport =
                m_processes.processes ? m_processes.processes->teleport(pending.map, std::max(pending.egg, 0))
                                      : nullptr;
            m_processes.kernel.add_process(teleport);
        }
    }

    const Item* item = m_objects.objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    if (avatar && avatar->grid_cell >= 0 && !m_talk.avatar_stasis &&
        !(avatar->actor_flags & actor_flag::dead) && m_processes.kernel.pause_count == 0) {
        const std::uint32_t m = m_map.map.map_number;
        const Footprint fp = m_objects.item_footprint(avatar_id);
        // An item's x and y are the high corner of its footprint, so half the size is taken off to
        // test its centre: at x 1000 with a footprint 32 wide, the cell looked up is the one at
        // 984.
        const std::int32_t cx = avatar->x - fp.x / 2;
        const std::int32_t cy = avatar->y - fp.y / 2;
        const bool inside = on_map_grid(cx, cy) && (stitched->map_cells(m).at(cx, cy) & MapCells::covered);
        // Measured from the last covered position on this same map: from x 1000, a step to 1256 is
        // still near and 1257 is not. A position noted on another map never counts.
        const bool near = last_inside.map == static_cast<std::int32_t>(m) &&
                          std::abs(avatar->x - last_inside.x) <= near_inside_xy &&
                          std::abs(avatar->y - last_inside.y) <= near_inside_xy &&
                          std::abs(avatar->z - last_inside.z) <= near_inside_z;
        if (inside) {
            last_inside = {avatar->x, avatar->y, avatar->z, static_cast<std::int32_t>(m)};
        } else if (near) {
            const WorldPoint w = stitched->to_world(m, {cx, cy, avatar->z});
            const std::vector<std::uint32_t> neighbours = stitched->neighbours(m);
            // The centre goes through world coordinates into each neighbour's own; the first
            // neighbour with ground there is taken, so their order decides where several overlap.
            for (std::uint32_t n : neighbours) {
                const WorldPoint p = stitched->to_map(n, w);
                if (on_map_grid(p.x, p.y) && (stitched->map_cells(n).at(p.x, p.y) & MapCells::ground)) {
                    cross_seam(static_cast<std::int32_t>(n), -1);
                    // Stops even when the crossing was refused: after a successful one, `m` and
                    // `w` describe the map left behind. A refusal can be tried again on a later
                    // step.
                    break;
                }
            }
        }
    }

    if (neighbour_cache && stitched) {
        const auto saved = [this](std::uint32_t n) -> const std::vector<NestedRecord>* {
            // Hands out a pointer into the saved lists, not a copy; a map number past their end
            // gives null.
            return n < m_map.saved_items.size() ? &m_map.saved_items[n] : nullptr;
        };
        neighbour_cache->update(*stitched, m_map.map.map_number, m_screen.view_center(), m_screen.view_width,
                                m_screen.view_height, saved);
    }
}

}  // namespace vr
