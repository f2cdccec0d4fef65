// The commands of the input script: acts on the game that no key or button makes.
#include <algorithm>
#include <string_view>

#include "gamedata/log_line.h"
#include "gamemode/game_mode.h"
#include "gamemode/scripted_input.h"
#include "world/actor.h"
#include "world/menu_page.h"
#include "world/world.h"

namespace vr {

namespace {

// Flags a scripted monster gets, as one placed by the game would have.
constexpr std::uint16_t kSpawnFlags = 0x80 | 0x02;
// Save descriptions are held to what the slot label shows.
constexpr std::size_t kMaxDescription = 127;

// `text` without `prefix`, or nothing when it does not start so.
bool strip(std::string_view& text, std::string_view prefix) {
    // substr cuts at the end of the text, so a text shorter than the prefix simply compares
    // unequal, and `text` is changed only on a match.
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

// Each refusal logs one line that begins with `who` and returns false. The bounds and Avatar
// checks come before the move; the last check reads the Avatar's map after it.
bool GameMode::warp_avatar(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t map,
                           std::string_view who) {
    const auto refuse = [&](const char* why) {
        // A string_view need not end in a zero, so its length is passed along with its pointer.
        log_line("%.*s %d,%d,%d,%d refused: %s", static_cast<int>(who.size()), who.data(), x, y,
                 z, map, why);
        return false;
    };
    if (!World::in_bounds(x, y, z, map))
        return refuse("outside the world (x and y 0 to 32767, z 0 to 255, map 0 to 255)");
    if (!world->objects.avatar_item()) return refuse("no Avatar");
    world->teleport_npc(avatar_id, x, y, z, static_cast<std::uint32_t>(map));
    // The Avatar is looked up anew after the teleport, and its map number tells whether it
    // arrived. On any other map the camera is not set to follow.
    const Item* avatar = world->objects.avatar_item();
    if (!avatar || avatar->mapnum != map) return refuse("the map has no items");
    world->camera_follow(avatar_id);
    return true;
}

// Tries the prefixes in turn. strip has already shortened `arg` when a number list then fails to
// parse, so each branch starts again from the whole text. Without an Avatar actor nothing is run
// or logged. Only warp, save and load add to failed_requests.
void ScriptedInput::run_command(const std::string& text) {
    const Item* avatar = m_game.world->objects.avatar_item();
    if (!avatar || !avatar->as_actor()) return;
    std::int32_t n[4];
    std::string_view arg = text;
    if (strip(arg, "warp:") && parse_int_list(arg, 4, n)) {
        if (!m_game.warp_avatar(n[0], n[1], n[2], n[3], "warp")) ++m_game.failed_requests;
    } else if (arg = text; strip(arg, "spawn:") && parse_int_list(arg, 3, n)) {
        // The first number is the shape and the other two are offsets from the Avatar: with the
        // Avatar at 1000,1000, "spawn:S,64,-32" puts the monster at 1064,968, at the Avatar's
        // height. An id of 0 means none was made.
        const std::uint16_t id = m_game.world->create_monster(static_cast<std::uint16_t>(n[0]), 0);
        if (Item* monster = id ? m_game.world->objects.find(id) : nullptr) {
            monster->flags |= kSpawnFlags;
            m_game.world->move_item(id, avatar->x + n[1], avatar->y + n[2], avatar->z, true);
            m_game.world->set_activity(id, 1);
        }
    } else if (arg = text; strip(arg, "equip:") && parse_int_list(arg, 1, n)) {
        const std::uint16_t id = m_game.world->create_item(static_cast<std::uint16_t>(n[0]), 0);
        // An item that cannot be worn is destroyed, so a failed command leaves no stray object.
        if (id && !m_game.world->equip_item(avatar_id, id)) m_game.world->destroy_item(id);
    } else if (arg = text; strip(arg, "give:") && (parse_int_list(arg, 2, n) || parse_int_list(arg, 1, n))) {
        // The two-number form is tried first, then the single one. The comma tells which one
        // matched, since n[1] holds no count after the short form: "give:S,25" sets quality 25,
        // while "give:S" or a count of 0 keeps the quality the item was made with.
        const bool counted = arg.find(',') != std::string_view::npos;
        const std::uint16_t id = m_game.world->create_item(static_cast<std::uint16_t>(n[0]), 0);
        if (Item* item = id ? m_game.world->objects.find(id) : nullptr) {
            if (counted && n[1] > 0) item->quality = static_cast<std::uint16_t>(n[1]);
            if (!m_game.world->put_in_backpack(id)) m_game.world->destroy_item(id);
        }
    } else if (arg = text; strip(arg, "save:")) {
        const std::size_t comma = arg.find(',');
        // Without a comma, find gives npos and substr takes the whole argument as the slot number.
        if (parse_int_list(arg.substr(0, comma), 1, n)) {
            std::string description = "Script save";
            // After a comma the description runs to the first newline or 127 bytes, whichever
            // comes first, and may be empty; "Script save" stands only when there is no comma.
            if (comma != std::string_view::npos)
                description = std::string(arg.substr(comma + 1).substr(0, arg.substr(comma + 1).find('\n')).substr(0, kMaxDescription));
            if (!m_game.save_slot(n[0], description)) ++m_game.failed_requests;
        }
    } else if (arg = text; strip(arg, "load:") && parse_int_list(arg, 1, n)) {
        if (!m_game.load_slot(n[0])) ++m_game.failed_requests;
    } else if (arg = text; strip(arg, "shot:")) {
        shot_requests.emplace_back(arg);
    } else if (arg = text; strip(arg, "global:") && parse_int_list(arg, 3, n)) {
        // The value has 16 bits; more bits than that would only write zeros.
        if (n[0] >= 0 && n[1] >= 0)
            m_game.world->usecode.set_globals(static_cast<std::uint32_t>(n[0]),
                                              static_cast<std::uint32_t>(std::min(n[1], 16)),
                                              static_cast<std::uint16_t>(n[2]));
    } else if (arg = text; strip(arg, "debug:")) {
        m_game.debug_tools.command(arg);
    } else if (arg = text; strip(arg, "menu:") && parse_int_list(arg, 1, n)) {
        // The menu book on a page (0 the menu, 2 and 3 the diaries, 4 the options).
        if (n[0] >= 0 && n[0] <= 4) m_game.world->open_menu(n[0]);
    }
    // Reached whether or not a branch matched, so the line shows what was asked, not that it
    // worked.
    log_line("script: %s", text.c_str());
}

}  // namespace vr
