#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "world/gump.h"

namespace vr {

class ContainerGump;
class Surface8;
class WorldProcesses;

// The World's open windows in stacking order: ordered by layer, bottom first; within a layer the
// latest added or raised is last. Owns its gumps; a closed gump is deleted only by `purge`, so holders
// of a gump pointer ask `is_open` after anything that may have purged. The kinds of window, and so the
// saving and rebuilding of the list, belong to the windows library (world/window_hooks.h).
class GumpList {
public:
    // Rounds of the purge: close handlers may close further windows, but a chain is cut off here
    // so that two windows closing each other cannot hang the frame.
    static constexpr int max_purge_rounds = 8;

    explicit GumpList(WorldProcesses& world) : world(world) {}
    GumpList(const GumpList&) = delete;
    GumpList& operator=(const GumpList&) = delete;

    // Takes the gump and puts it in front of every gump of its layer or lower, behind the higher
    // layers; gives it the next serial (the first is 1); a blocking gump raises the pause count.
    Gump& add(std::unique_ptr<Gump> gump);
    // Brings the gump to the front of its layer; nothing when it is not listed.
    void raise(Gump& gump);
    // Listed and not closed.
    bool is_open(const Gump* gump) const;
    // Removes the closed gumps: calls their close handler, lowers the pause count for a blocking one
    // (never below 0), hands `result` to a live notify process and terminates it, then deletes them.
    void purge();
    // Closes every gump marked to close on reset, then purges.
    void close_transient();
    // Ticks every open gump (also those a tick adds), then purges.
    void tick();
    // Paints the open gumps of layers lo..hi bottom first, each with the clip reset to the surface.
    void paint(Surface8& surface, std::int32_t lo, std::int32_t hi);
    // The window under a screen point: the topmost modal one wherever the point lies, else the
    // topmost whose rectangle and hit test take the point; null for none.
    Gump* gump_at(std::int32_t sx, std::int32_t sy) const;
    Gump* top_modal() const;
    // The open container (or paperdoll) window of an item, or null.
    ContainerGump* container_gump_for(std::uint16_t owner) const;
    // The same window seen as a plain window, for callers that only close or test it.
    Gump* container_window_for(std::uint16_t owner) const;
    // The first open reading window (book, scroll, sign) and movie window; null for none.
    Gump* open_reader() const { return first_open("reader"); }
    Gump* open_movie() const { return first_open("movie"); }
    // The most recently opened open window that is neither modal nor a party bar or level prompt.
    Gump* latest_window() const;

    std::size_t size() const { return gumps.size(); }
    // The first open window of the kind (`Gump::kind`); null for none.
    Gump* first_open(std::string_view kind) const;

    WorldProcesses& world;
    std::vector<std::unique_ptr<Gump>> gumps;
    std::uint32_t serial_counter = 0;
};

}  // namespace vr
