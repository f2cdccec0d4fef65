// Windows and screen effects the world opens for scripts and the menu: readers, container windows,
// palette fades, movies, the menu, and whether the player may act.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "gumps/windows.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr std::uint16_t avatar_id = 1;
constexpr std::int32_t menu_movie_transition = 30;
constexpr std::int32_t epilogue_music_track = 51;

// A notify handle for a window; its pid (0 without the processes or when the kernel has none left).
std::uint16_t add_window_handle(World& world, std::uint16_t item, bool while_paused) {
    std::unique_ptr<Process> notify = world.processes ? world.processes->notify(item) : nullptr;
    if (notify) notify->run_while_paused = while_paused;
    return world.kernel.add_process(notify);
}

}  // namespace

std::uint16_t World::open_reader_gump(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                      const std::string& text) {
    for (auto& gump : gumps.gumps)
        if (dynamic_cast<ReaderGump*>(gump.get()) && !gump->closed) {
            gump->closed = true;
            break;
        }
    gumps.purge();
    auto reader = std::make_unique<ReaderGump>(*this, kind, item, gump_shape, text);
    reader->notify_pid = add_window_handle(*this, item, true);
    const std::uint16_t pid = reader->notify_pid;
    gumps.add(std::move(reader));
    return pid;
}

std::uint16_t World::start_fade(const PaletteTransform& target, std::int32_t duration, std::int32_t strength,
                                const PaletteTransform* start) {
    if (Process* running = kernel.get_process(fade.fade_pid); running && running->live()) {
        if (strength < fade.fade_strength) return 0;
        running->terminate();
    }
    std::unique_ptr<Process> process =
        processes ? processes->fade(start ? *start : fade.current, target, duration) : nullptr;
    const std::uint16_t pid = kernel.add_process(process);
    fade.fade_pid = pid;
    fade.fade_strength = strength;
    return pid;
}

void World::open_container_gump(std::uint16_t id, std::uint16_t gump_shape) {
    Item* item = objects.find(id);
    if (!item || gumps.container_gump_for(id)) return;
    const bool paperdoll = id == avatar_id || (item->ext_flags & item_ext_flag::party_member);
    std::unique_ptr<ContainerGump> window = paperdoll
                                                ? std::make_unique<PaperdollGump>(*this, id)
                                                : std::make_unique<ContainerGump>(*this, id, gump_shape);
    window->place_near_item();
    window->scatter_items();
    gumps.add(std::move(window));
    item->flags |= item_flag::gump_open;
    const std::vector<std::uint16_t> inside = item->contents;
    for (std::uint16_t content : inside) {
        Item* c = objects.find(content);
        if (!c || (c->flags & item_flag::fast_area)) continue;
        on_enter_fast_area(*c);
        if (Item* still = objects.find(content)) still->flags |= item_flag::fast_area;
    }
}

void World::close_item_gump(std::uint16_t id) {
    if (ContainerGump* window = gumps.container_gump_for(id)) window->closed = true;
    gumps.purge();
    if (Item* item = objects.find(id)) item->flags &= static_cast<std::uint16_t>(~item_flag::gump_open);
}

std::uint16_t World::play_movie(MovieKind kind, bool from_menu) {
    const Flex& archive = kind == movie_intro ? game_data.intro : game_data.endgame;
    if (archive.count() < 2) {
        std::fprintf(stderr, "movie: the %s movie is not in this copy\n",
                     kind == movie_intro ? "intro" : "ending");
        return 0;
    }
    auto movie = std::make_unique<MovieGump>(*this, archive, kind == movie_intro && !from_menu,
                                             from_menu ? menu_movie_transition : 0);
    if (kind != movie_intro && !from_menu) {
        movie->on_end = [this] {
            if (!virtues || !virtues->enabled) {
                open_menu(0);
                return;
            }
            std::vector<std::string> lines = virtues->epilogue();
            if (lines.empty()) {
                open_menu(0);
                return;
            }
            const std::optional<VirtueEnding> ending = virtues->pick_ending();
            const std::string name = ending ? (ending->title.empty() ? ending->id : ending->title) : "";
            std::fprintf(stderr, "epilogue: %s (virtue total %d)\n", name.c_str(), virtues->total());
            auto credits = std::make_unique<CreditsGump>(*this, std::move(lines), epilogue_music_track);
            credits->on_closed = [this] { open_menu(0); };
            gumps.add(std::move(credits));
        };
    }
    movie->notify_pid = add_window_handle(*this, 0, true);
    const std::uint16_t pid = movie->notify_pid;
    std::fprintf(stderr, "movie: %s%s\n", kind == movie_intro ? "intro" : "endgame",
                 from_menu ? " (from the menu)" : "");
    gumps.add(std::move(movie));
    return pid;
}

MenuGump& World::open_menu(std::int32_t page) {
    for (auto& gump : gumps.gumps)
        if (auto* menu = dynamic_cast<MenuGump*>(gump.get()); menu && !menu->closed) {
            menu->build(page);
            return *menu;
        }
    return static_cast<MenuGump&>(gumps.add(std::make_unique<MenuGump>(*this, page)));
}

bool World::may_act(const Gump* asking) const {
    if (npc_dialog && npc_dialog->conversation >= 0) return false;
    for (const auto& gump : gumps.gumps)
        if (!gump->closed && gump.get() != asking && gump->modal) return false;
    if (startup_done == 0 && !skip_opening) return false;
    if (const Item* avatar = objects.find(avatar_id))
        if (const Actor* a = avatar->as_actor(); a && (a->actor_flags & actor_flag::dead)) return false;
    for (const auto& p : kernel.run_list)
        if (p->live() && p->blocks_player) return false;
    return true;
}

}  // namespace vr
