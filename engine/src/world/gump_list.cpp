/*
 * Keeps the open windows in one list sorted by layer, bottom first, which serves as paint order
 * and, read backwards, as the order in which the pointer finds them. Closing takes two steps: a
 * window is flagged closed, which hides it from painting and lookups, and a later purge takes it
 * out, undoes its pause and notifies its process. The tick ends with such a purge.
 */
#include "world/gump_list.h"

#include <algorithm>
#include <cstring>

#include "gamedata/surface8.h"
#include "gamedata/text_draw_log.h"
#include "usecode/kernel.h"
#include "world/world_processes.h"

namespace vr {
namespace {

// Where a gump of this layer goes: after the last gump of its layer or a lower one.
std::size_t insert_index(const std::vector<std::unique_ptr<Gump>>& gumps, std::int32_t layer) {
    // With layers 0, 0, 12 listed, a new layer 0 window gets index 2 and a new layer 12 one index
    // 3.
    std::size_t i = gumps.size();
    while (i > 0 && gumps[i - 1]->layer > layer) --i;
    return i;
}

}  // namespace

Gump& GumpList::add(std::unique_ptr<Gump> gump) {
    // Paired with the decrement in purge, so `blocking` must not change while the window is
    // listed.
    if (gump->blocking) ++world.kernel.pause_count;
    gump->serial = static_cast<std::int32_t>(++serial_counter);
    const std::size_t at = insert_index(gumps, gump->layer);
    // Taken before the move empties `gump`; the reference stays good when the vector shifts, since
    // only the pointers move.
    Gump& added = *gump;
    gumps.insert(gumps.begin() + static_cast<std::ptrdiff_t>(at), std::move(gump));
    return added;
}

void GumpList::raise(Gump& gump) {
    for (std::size_t i = 0; i < gumps.size(); ++i) {
        if (gumps[i].get() != &gump) continue;
        // Held outside the list first, because erasing the slot would otherwise destroy the
        // window. The serial is left alone, so raising does not alter what latest_window returns.
        std::unique_ptr<Gump> held = std::move(gumps[i]);
        gumps.erase(gumps.begin() + static_cast<std::ptrdiff_t>(i));
        const std::size_t at = insert_index(gumps, held->layer);
        gumps.insert(gumps.begin() + static_cast<std::ptrdiff_t>(at), std::move(held));
        return;
    }
}

bool GumpList::is_open(const Gump* gump) const {
    for (const auto& g : gumps)
        if (g.get() == gump) return !g->closed;
    return false;
}

void GumpList::purge() {
    // Closing one window may close others through on_close or the notified process, so the list is
    // searched again, up to a fixed number of rounds.
    for (int round = 0; round < max_purge_rounds && !gumps.empty(); ++round) {
        // Most steps close nothing: the list stays as it is, without being made again.
        if (std::none_of(gumps.begin(), gumps.end(), [](const std::unique_ptr<Gump>& g) { return g->closed; }))
            return;
        std::vector<std::unique_ptr<Gump>> removed;
        std::vector<std::unique_ptr<Gump>> kept;
        // Both lists keep the relative order, so the kept windows remain sorted by layer.
        for (auto& g : gumps) (g->closed ? removed : kept).push_back(std::move(g));
        if (removed.empty()) {
            gumps = std::move(kept);
            return;
        }
        // The list is whole again before any on_close runs, so a handler can search it or add to
        // it without meeting moved-out entries.
        gumps = std::move(kept);
        for (auto& g : removed) {
            g->on_close();
            if (g->blocking && world.kernel.pause_count > 0) --world.kernel.pause_count;
            if (Process* notify = world.kernel.get_process(g->notify_pid); notify && notify->live()) {
                // Stored before terminate, so the result is in place when the process ends.
                notify->result = static_cast<std::uint32_t>(g->result);
                notify->terminate();
            }
        }
    }
}

void GumpList::close_transient() {
    for (auto& g : gumps)
        if (g->close_on_reset) g->closed = true;
    purge();
}

void GumpList::tick() {
    // By index: a tick may open windows, which moves the list's storage.
    for (std::size_t i = 0; i < gumps.size(); ++i)
        if (!gumps[i]->closed) gumps[i]->tick();
    // Runs after the loop, so a window that flags itself closed is not destroyed here in the
    // middle of its own tick.
    purge();
}

void GumpList::paint(Surface8& surface, std::int32_t lo, std::int32_t hi) {
    for (std::size_t i = 0; i < gumps.size(); ++i) {
        Gump& g = *gumps[i];
        // Both layer bounds are inclusive: lo 0 and hi 11 leave out the modal windows on layer 12.
        if (g.closed || g.layer < lo || g.layer > hi) continue;
        // Undoes any narrower clip the previous window left behind.
        surface.set_clip(0, 0, surface.width(), surface.height());
        // The window hides the texts of the windows under it, for the check of texts drawn on each other.
        if (g.w > 0 && g.h > 0) report_cover(&surface, ClipRect{g.x, g.y, g.x + g.w, g.y + g.h});
        g.paint(surface);
    }
    surface.set_clip(0, 0, surface.width(), surface.height());
}

Gump* GumpList::gump_at(std::int32_t sx, std::int32_t sy) const {
    for (auto it = gumps.rbegin(); it != gumps.rend(); ++it) {
        Gump& g = **it;
        if (g.closed) continue;
        if (g.modal) return &g;
        // The rectangle is tested first, then the window itself in local coordinates: for a window
        // at (100, 50), screen point (110, 55) becomes (10, 5). A miss, as on a transparent pixel,
        // falls through to the window below.
        if (sx >= g.x && sx < g.x + g.w && sy >= g.y && sy < g.y + g.h && g.hit_test(sx - g.x, sy - g.y))
            return &g;
    }
    return nullptr;
}

Gump* GumpList::top_modal() const {
    for (auto it = gumps.rbegin(); it != gumps.rend(); ++it)
        if (!(*it)->closed && (*it)->modal) return it->get();
    return nullptr;
}

ContainerGump* GumpList::container_gump_for(std::uint16_t id) const {
    Gump* window = container_window_for(id);
    return window ? window->as_container() : nullptr;
}

Gump* GumpList::container_window_for(std::uint16_t id) const {
    for (const auto& g : gumps)
        if (!g->closed && g->owner == id && g->as_container()) return g.get();
    return nullptr;
}

Gump* GumpList::latest_window() const {
    Gump* latest = nullptr;
    for (const auto& g : gumps) {
        if (g->closed || g->modal) continue;
        if (std::strcmp(g->kind(), "partybar") == 0 || std::strcmp(g->kind(), "levelprompt") == 0) continue;
        // Compares serials, not list positions, because layers and raise make the order differ
        // from the order of opening.
        if (!latest || g->serial > latest->serial) latest = g.get();
    }
    return latest;
}

Gump* GumpList::first_open(std::string_view kind) const {
    for (const auto& g : gumps)
        if (!g->closed && kind == g->kind()) return g.get();
    return nullptr;
}

}  // namespace vr
