/*
 * Builds the windows that scripts, the menu and the saved game ask for and hands them to the
 * screen's gump list, which owns them from then on. Readers and movies get a notify process first,
 * and its pid goes back to the caller as the handle of the window. An ending played in the game
 * leads through callbacks to the epilogue credits and on to the menu. Those callbacks hold this
 * object, so it must outlive the windows it opened.
 */
#include "gumps/gump_windows.h"

#include <memory>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/world_ids.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/windows.h"
#include "processes/wait_and_service_processes.h"
#include "world/feature_of.h"
#include "world/menu_page.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::int32_t menu_movie_transition = 30;
constexpr std::int32_t epilogue_music_track = 51;

// A notify handle for a window; its pid (0 when the kernel has none left).
std::uint16_t add_window_handle(Kernel& kernel, std::uint16_t item, bool while_paused) {
    auto notify = std::make_unique<NotifyProcess>();
    notify->item = item;
    notify->run_while_paused = while_paused;
    std::unique_ptr<Process> process = std::move(notify);
    return kernel.add_process(process);
}

}  // namespace

GrowthView& growth_view(WorldScreen& world) {
    if (auto* windows = feature_of(world.windows)) return windows->growth;
    // One empty set serves all worlds without these windows, so readers filled in through this
    // reference would show up in each of them.
    static GrowthView none;
    return none;
}

SlotView& slot_view(WorldScreen& world) {
    if (auto* windows = feature_of(world.windows)) return windows->slots;
    static SlotView none;
    return none;
}

std::uint16_t GumpWindows::open_reader(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                       const std::string& text) {
    GumpList& gumps = roles.screen.gumps;
    // Only the first open reader is closed, which is enough while readers are opened through here.
    // The purge comes before the new one is added, so the old reader's handle is ended first.
    for (auto& gump : gumps.gumps)
        if (gump_as<ReaderGump>(gump.get()) && !gump->closed) {
            gump->closed = true;
            break;
        }
    gumps.purge();
    auto reader = std::make_unique<ReaderGump>(roles, kind, item, gump_shape, text);
    reader->notify_pid = add_window_handle(roles.processes.kernel, item, true);
    // The pid is copied out because the reader pointer is empty after the move below.
    const std::uint16_t pid = reader->notify_pid;
    gumps.add(std::move(reader));
    return pid;
}

void GumpWindows::open_container(std::uint16_t id, std::uint16_t gump_shape) {
    const Item* item = roles.objects.objects.find(id);
    if (!item) return;
    // The avatar and party members get the paperdoll, which takes no shape from the caller;
    // gump_shape counts only for other containers.
    const bool paperdoll = id == avatar_id || (item->ext_flags & item_ext_flag::party_member);
    std::unique_ptr<ContainerGump> window = paperdoll
                                                ? std::make_unique<PaperdollGump>(roles, id)
                                                : std::make_unique<ContainerGump>(roles, id, gump_shape);
    window->place_near_item();
    window->scatter_items();
    roles.screen.gumps.add(std::move(window));
}

std::uint16_t GumpWindows::play_movie(bool intro, bool from_menu) {
    const Flex& archive = intro ? roles.objects.game_data.intro : roles.objects.game_data.endgame;
    // With fewer than two entries in the archive no window opens, and the caller gets 0 instead of
    // a pid.
    if (archive.count() < 2) {
        log_line("movie: the %s movie is not in this copy", intro ? "intro" : "ending");
        return 0;
    }
    auto movie = std::make_unique<MovieGump>(roles, archive, intro && !from_menu,
                                             from_menu ? menu_movie_transition : 0);
    // Only the ending reached in play goes on to the epilogue; one replayed from the menu just
    // returns to the menu still open beneath it.
    if (!intro && !from_menu) movie->on_end = [this] { show_epilogue(); };
    movie->notify_pid = add_window_handle(roles.processes.kernel, 0, true);
    const std::uint16_t pid = movie->notify_pid;
    log_line("movie: %s%s", intro ? "intro" : "endgame", from_menu ? " (from the menu)" : "");
    roles.screen.gumps.add(std::move(movie));
    return pid;
}

void GumpWindows::show_epilogue() {
    VirtueHooks* virtues = roles.features.virtues.get();
    if (!virtues || !virtues->enabled) {
        open_menu(MenuPage::menu);
        return;
    }
    std::vector<std::string> lines = virtues->epilogue();
    if (lines.empty()) {
        open_menu(MenuPage::menu);
        return;
    }
    const std::optional<VirtueEnding> ending = virtues->pick_ending();
    // An ending without a title is logged by its id, and no ending at all by an empty name.
    const std::string name = ending ? (ending->title.empty() ? ending->id : ending->title) : "";
    log_line("epilogue: %s (virtue total %d)", name.c_str(), virtues->total());
    auto credits = std::make_unique<CreditsGump>(roles, std::move(lines), epilogue_music_track);
    credits->on_closed = [this] { open_menu(MenuPage::menu); };
    roles.screen.gumps.add(std::move(credits));
}

MenuGump& GumpWindows::open_menu(std::int32_t page) {
    // A menu that is still open is turned to the wanted page instead of stacking a second one,
    // which would suspend the music and save the fade again.
    for (auto& gump : roles.screen.gumps.gumps)
        if (auto* menu = gump_as<MenuGump>(gump.get()); menu && !menu->closed) {
            menu->build(page);
            return *menu;
        }
    return static_cast<MenuGump&>(roles.screen.gumps.add(std::make_unique<MenuGump>(roles, page)));
}

void GumpWindows::save_windows(SaveWriter& out) const {
    std::vector<const Gump*> saved;
    for (const auto& g : roles.screen.gumps.gumps)
        if (!g->closed && !g->modal &&
            (gump_as<ContainerGump>(g.get()) || gump_as<PaperdollGump>(g.get()) ||
             gump_as<MiniStatsGump>(g.get())))
            saved.push_back(g.get());
    // The count goes first because load_windows has no other end mark. Windows follow from the
    // lowest layer up, and since add puts a gump above its equals, loading them in this order
    // restores the stacking.
    out.put_u16(static_cast<std::uint16_t>(saved.size()));
    for (const Gump* g : saved) {
        out.put_string(g->kind());
        out.put_u16(static_cast<std::uint16_t>(g->shape));
        g->save(out);
    }
}

bool GumpWindows::load_windows(SaveReader& in) {
    GumpList& gumps = roles.screen.gumps;
    gumps.gumps.clear();
    const std::uint16_t count = in.read_u16();
    for (std::uint16_t i = 0; i < count && !in.bad(); ++i) {
        const std::string kind = in.read_string();
        // The shape is read for all kinds, though only the container uses it, to keep the reader
        // in step with what save_windows wrote.
        const std::uint16_t shape = in.read_u16();
        std::unique_ptr<Gump> g;
        if (kind == "container")
            g = std::make_unique<ContainerGump>(roles, 0, shape);
        else if (kind == "paperdoll")
            g = std::make_unique<PaperdollGump>(roles, 0);
        else if (kind == "ministats")
            g = std::make_unique<MiniStatsGump>(roles.objects, roles.screen);
        // An unknown kind cannot be skipped, because its length is not stored, so the whole load
        // is marked bad.
        if (!g) {
            in.set_bad();
            return false;
        }
        g->load(in);
        gumps.add(std::move(g));
    }
    return !in.bad();
}

}  // namespace vr
