#pragma once
#include <cstdint>
#include <string>

namespace vr {

class MenuGump;
class SaveReader;
class SaveWriter;

// What the world asks of its windows where the kind of window matters: the gumps library implements
// it and builds the windows into the World's gump list. The World owns the one object and may have
// none; it then opens no window.
class GumpWindows;
class WindowHooks {
public:
    // The engine's own GumpWindows behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual GumpWindows* implementation() { return nullptr; }
    virtual ~WindowHooks() = default;

    // Opens a reading window (0 book, 1 scroll, 2 grave stone, 3 plaque), closing an open one; the pid
    // that ends when it closes.
    virtual std::uint16_t open_reader(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                      const std::string& text) = 0;
    // Adds the item's window, a paperdoll for the Avatar and party members, near the item with every
    // item inside given a place. The caller has checked that none is open.
    virtual void open_container(std::uint16_t item, std::uint16_t gump_shape) = 0;
    // Plays the intro or the endgame in a movie window; the endgame not started from the menu ends in
    // the epilogue credits, then the menu. The pid that ends with the movie, 0 when it is missing.
    virtual std::uint16_t play_movie(bool intro, bool from_menu) = 0;
    // Opens the menu on a page, or turns the open one to it.
    virtual MenuGump& open_menu(std::int32_t page) = 0;
    // Writes the open container, paperdoll and stats windows that are not modal (the GUMP section).
    virtual void save_windows(SaveWriter& out) const = 0;
    // Deletes every window (no close handlers, no pause count, no processes), then rebuilds the saved
    // ones. False when the data runs out or names an unknown kind; windows built so far stay.
    virtual bool load_windows(SaveReader& in) = 0;
};

}  // namespace vr
