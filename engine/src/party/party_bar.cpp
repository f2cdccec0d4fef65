// The Party's side of the party bar: who is on it, when it shows, and what a click on a cell opens.
#include <memory>
#include <string_view>

#include "gamedata/world_ids.h"
#include "party/party.h"
#include "party/party_bar_gump.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {

namespace {
constexpr std::uint32_t use_event = 1;
}  // namespace

std::vector<std::uint16_t> Party::bar_actors() const {
    std::vector<std::uint16_t> out;
    bar_actors(out);
    return out;
}

void Party::bar_actors(std::vector<std::uint16_t>& out) const {
    out.assign(1, avatar_id);
    for (const std::uint32_t index : joined)
        if (index < records.size()) out.push_back(records[index].actor);
}

bool Party::bar_visible() const {
    return enabled && bar_enabled && spawned && !joined.empty() && !bar_hidden;
}

void Party::sync_party_bar() {
    Gump* bar = screen.gumps.first_open("partybar");
    // Windows over a modal one would take its input; the bar waits until it has gone.
    if (screen.gumps.top_modal()) return;
    if (bar_visible()) {
        if (!bar) screen.gumps.add(std::make_unique<PartyBarGump>(objects, screen, features));
    } else if (bar) {
        bar->closed = true;
        screen.gumps.purge();
    }
}

void Party::bar_click(std::int32_t cell) {
    const std::vector<std::uint16_t> actors = bar_actors();
    if (cell < 0 || static_cast<std::size_t>(cell) >= actors.size()) return;
    const std::uint16_t id = actors[static_cast<std::size_t>(cell)];
    if (id == avatar_id) {
        if (!screen.gumps.container_gump_for(avatar_id)) objects.call_usecode_event(avatar_id, use_event);
        return;
    }
    if (const std::int32_t index = member_index(id); index >= 0) open_inventory(index);
}

}  // namespace vr
