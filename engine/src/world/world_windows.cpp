// Windows and screen effects the world opens for scripts and the menu: readers, container windows,
// palette fades, movies, the menu, and whether the player may act.
#include <cstdlib>
#include <memory>
#include <vector>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/window_hooks.h"
#include "world/world.h"

namespace vr {
// Gives 0 when no windows are attached, so a script can call it in a world without a display.
std::uint16_t World::open_reader_gump(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                      const std::string& text) {
    return windows ? windows->open_reader(kind, item, gump_shape, text) : 0;
}

// A fade that is still live gives way only to one of equal or greater strength. With 5 running, a
// request of 4 returns 0 and changes nothing, while another 5 terminates the running one and takes
// over. A null start fades from the current palette transform.
std::uint16_t World::start_fade(const PaletteTransform& target, std::int32_t duration, std::int32_t strength,
                                const PaletteTransform* start) {
    if (Process* running = kernel.get_process(fade.fade_pid); running && running->live()) {
        if (strength < fade.fade_strength) return 0;
        running->terminate();
    }
    std::unique_ptr<Process> process =
        processes ? processes->fade(start ? *start : fade.current, target, duration) : nullptr;
    const std::uint16_t pid = kernel.add_process(process);
    // The pid and strength are kept together because the next call judges its request against
    // them.
    fade.fade_pid = pid;
    fade.fade_strength = strength;
    return pid;
}

// Does nothing for an unknown item, without windows, or when the container already has a window.
void World::open_container_gump(std::uint16_t id, std::uint16_t gump_shape) {
    Item* item = objects.find(id);
    if (!item || !windows || gumps.container_gump_for(id)) return;
    windows->open_container(id, gump_shape);
    item->flags |= item_flag::gump_open;
    // The loop walks a copy, so it does not depend on the item or its list staying unchanged while
    // on_enter_fast_area runs.
    const std::vector<std::uint16_t> inside = item->contents;
    for (std::uint16_t content : inside) {
        Item* c = objects.find(content);
        if (!c || (c->flags & item_flag::fast_area)) continue;
        on_enter_fast_area(*c);
        // Looked up afresh because the call above may have removed the object, which would leave
        // the earlier pointer dangling.
        if (Item* still = objects.find(content)) still->flags |= item_flag::fast_area;
    }
}

void World::close_item_gump(std::uint16_t id) {
    // Marking the window closed comes before the purge. The item's open flag is cleared even when
    // no window was found.
    if (Gump* window = gumps.container_window_for(id)) window->closed = true;
    gumps.purge();
    if (Item* item = objects.find(id)) item->flags &= static_cast<std::uint16_t>(~item_flag::gump_open);
}

std::uint16_t World::play_movie(MovieKind kind, bool from_menu) {
    return windows ? windows->play_movie(kind == movie_intro, from_menu) : 0;
}

MenuGump& World::open_menu(std::int32_t page) {
    // A world without windows is a tool's or a test's; only a built game reaches the menu.
    if (!windows) {
        log_line("menu: this world has no windows");
        std::abort();
    }
    return windows->open_menu(page);
}

// The asking window is left out of the modal check, so a modal window does not block its own
// request.
bool World::may_act(const Gump* asking) const {
    if (npc_dialog && npc_dialog->in_conversation()) return false;
    for (const auto& gump : gumps.gumps)
        if (!gump->closed && gump.get() != asking && gump->modal) return false;
    if (startup_done == 0 && !skip_opening) return false;
    if (const Item* avatar = objects.avatar_item())
        if (const Actor* a = avatar->as_actor(); a && (a->actor_flags & actor_flag::dead)) return false;
    // Processes that have ended but still stand in the run list do not hold the player back.
    for (const auto& p : kernel.run_list)
        if (p->live() && p->blocks_player) return false;
    return true;
}

}  // namespace vr
