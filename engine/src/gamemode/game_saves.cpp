// Saving and loading games through the save slots.
#include <cstdio>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamemode/game_mode.h"
#include "gumps/menu_gump.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kQuickSlot = SaveSlots::quick_slot;
// Steps of the game clock in a minute, an hour and a day.
// A failed save's line stays long enough to read its path.
constexpr std::int32_t kWriteFailureTicks = 240;
constexpr std::uint32_t kStepsPerMinute = 450, kStepsPerHour = 27000, kStepsPerDay = 648000;

}  // namespace

void GameMode::forget_pending_input() {
    drag.cancel();
    walk_act.pending = PendingAct{};
    for (ButtonPress& b : mouse.buttons) b.gump = nullptr;
}

std::int32_t GameMode::start(bool allow_menu) {
    m_steps = 0;
    world->new_game();
    debug_tools.restart_watch();
    save_slots.scan();
    if (!allow_menu) return 0;
    const std::int32_t on_start = on_start_choice();
    if (on_start == kStartIntro) return 0;
    const std::int32_t slot = save_slots.latest_save();
    if (slot == 0) {
        log_line("start: no saves, a new game");
        return 0;
    }
    if (!load_slot(slot)) return 0;
    if (on_start == kStartContinue) {
        log_line("start: continued slot %d", slot);
        toast("Continued: " + save_slots.label(slot), 120);
    } else {
        log_line("start: start menu over slot %d \"%s\"", slot, save_slots.label(slot).c_str());
        MenuGump& menu = world->open_menu(MenuPage::menu);
        menu.start_menu = true;
        menu.build(0);  // again, for the start menu's own entries and its default choice
    }
    return slot;
}

void GameMode::serve_world_request() {
    const World::MenuRequest request = world->menu_request;
    world->menu_request = {};
    switch (request.kind) {
        case 1:
            // Only the menu's own new-game entry plays the opening; "The Beginning..." goes without.
            world->intro_now = request.argument == -1 && world->intro_later;
            forget_pending_input();
            // The new game deletes every window without its close handling; the menu that asked for
            // it must still end the music pause and give back the picture's colours first.
            for (auto& gump : world->gumps.gumps)
                if (gump_as<MenuGump>(gump.get())) gump->closed = true;
            world->gumps.purge();
            world->fade.current = PaletteTransform{};
            world->new_game();
            debug_tools.restart_watch();
            break;
        case 2:
            load_slot(request.argument);
            break;
        case 3:
            world->gumps.purge();
            if (world->may_act(nullptr))
                save_slot(request.argument, request.text);
            else
                log_line("save refused: not allowed now");
            break;
        case World::menu_request_quit:
            quit_requested = true;
            break;
        default:
            break;
    }
}

void GameMode::report_write_failure(const std::string& line) {
    toast(line, kWriteFailureTicks);
    ++failed_writes;
}

bool GameMode::save_to_slot(std::int32_t slot, const std::string& description) {
    return save_slot(slot, description);
}

bool GameMode::load_image(const std::vector<std::uint8_t>& bytes, const std::string& label) {
    return load_bytes(bytes, label);
}

bool GameMode::save_slot(std::int32_t slot, const std::string& description) {
    SaveWriter out;
    // A game that cannot be written whole leaves the slot's old file alone.
    const bool ok = world->save_game(out, description) && save_slots.write_slot(slot, out.bytes());
    log_line("save: slot %d \"%s\" (%zu bytes) %s", slot, description.c_str(), out.bytes().size(),
             ok ? "ok" : "FAILED");
    if (!ok && !save_slots.last_error.empty()) toast(save_slots.last_error, kWriteFailureTicks);
    return ok;
}

bool GameMode::load_slot(std::int32_t slot) {
    std::vector<std::uint8_t> bytes;
    SaveHeader header;
    if (!save_slots.read_slot(slot, bytes) || !parse_save_header(bytes, header)) {
        log_line("load: slot %d is empty or not a savegame", slot);
        return false;
    }
    if (const std::string refused = save_slots.refusal(header); !refused.empty()) {
        log_line("load: slot %d refused: %s", slot, refused.c_str());
        toast("Slot " + std::to_string(slot) + " holds another game's save", kWriteFailureTicks);
        return false;
    }
    // A save that does not record its game may be another game's: one on a map this game lacks is
    // refused before anything changes, and one whose Avatar stands over nothing of this game once
    // it is read. Either would put the Avatar on black.
    if (!world->map.game_data.has_map(header.map)) {
        refuse_other_games_save(slot, "its map " + std::to_string(header.map) + " is not in this one");
        return false;
    }
    if (!load_bytes(bytes, "slot " + std::to_string(slot))) return false;
    if (header.game_identity.empty() && world->upkeep.over_nothing(avatar_id)) {
        refuse_other_games_save(slot, "its Avatar stands on nothing this one has");
        world->new_game();
        debug_tools.restart_watch();
        return false;
    }
    save_slots.current_slot = slot;
    log_line("load: slot %d \"%s\"", slot, header.description.c_str());
    return true;
}

void GameMode::refuse_other_games_save(std::int32_t slot, const std::string& why) {
    const std::string line = "save " + std::to_string(slot) + " belongs to another game: " + why;
    log_line("load: %s", line.c_str());
    toast("S" + line.substr(1), kWriteFailureTicks);
}

bool GameMode::load_bytes(const std::vector<std::uint8_t>& bytes, const std::string& label) {
    forget_pending_input();
    SaveReader in(bytes);
    const bool ok = world->load_game(in);
    if (!ok) {
        // The loader may have emptied the world before it failed; a new game leaves nothing half-made.
        log_line("load: %s failed; starting a new game", label.c_str());
        world->new_game();
    }
    debug_tools.restart_watch();
    return ok;
}

bool GameMode::quick_save() {
    world->gumps.purge();
    const Item* avatar = world->objects.avatar_item();
    const bool stasis = world->talk.avatar_stasis;
    const bool dead = avatar && avatar->as_actor() && (avatar->as_actor()->actor_flags & actor_flag::dead) != 0;
    const bool may_act = world->may_act(nullptr);
    if (!avatar || !avatar->as_actor() || stasis || dead || !may_act) {
        world->refusal_cursor_time = World::refusal_cursor_steps;
        toast("Cannot quick-save now", 45);
        log_line("quick-save refused (%s)",
                 stasis ? "stasis" : may_act ? "no Avatar" : "saving not allowed");
        return false;
    }
    const auto t = static_cast<std::uint32_t>(world->game_time());
    char description[96];
    std::snprintf(description, sizeof description, "Quick save, day %u %02u:%02u", t / kStepsPerDay + 1,
                  (t / kStepsPerHour) % 24, (t / kStepsPerMinute) % 60);
    const bool ok = save_slot(kQuickSlot, description);
    if (!ok) world->refusal_cursor_time = World::refusal_cursor_steps;
    if (ok) toast("Quick-saved (F8 loads it)", 60);
    if (!ok && save_slots.last_error.empty()) toast("Quick-save failed", 60);
    return ok;
}

bool GameMode::quick_load() {
    save_slots.scan();
    if (save_slots.label(kQuickSlot).empty()) {
        world->refusal_cursor_time = World::refusal_cursor_steps;
        toast("No quick-save yet (F7 saves)", 60);
        return false;
    }
    if (!load_slot(kQuickSlot)) return false;
    toast("Quick-loaded", 60);
    return true;
}

}  // namespace vr
