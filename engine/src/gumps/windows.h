#pragma once
// The windows the world opens for scripts and the menu. The credits, movie and menu windows keep
// what their openers set; their drawing and input belong to their own modules.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gumps/container_gump.h"
#include "gumps/menu_gump.h"
#include "gumps/ministats_gump.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/quit_gump.h"
#include "gumps/reader_gump.h"
#include "gumps/slider_gump.h"
#include "world/gump.h"
#include "world/option_registry.h"

namespace vr {

class Flex;
class World;

// The scrolling credits or epilogue, with its music track. `on_closed` runs when the window closes.
class CreditsGump : public Gump {
public:
    CreditsGump(World& world, std::vector<std::string> lines, std::int32_t music_track);
    // The game's credits (quotes 0) or quotes (1), after a black lead-in of that many steps.
    CreditsGump(World& world, std::int32_t quotes, std::int32_t lead_in);
    const char* kind() const override { return "credits"; }
    void on_close() override;

    std::vector<std::string> lines;
    std::int32_t music_track;
    std::function<void()> on_closed;
};

// A movie from its archive; the intro of a new game is flagged, and a start from the menu has a
// transition of 30 steps. `on_end` runs when the window closes.
class MovieGump : public Gump {
public:
    MovieGump(World& world, const Flex& movie, bool new_game_intro, std::int32_t transition);
    const char* kind() const override { return "movie"; }
    void on_close() override;

    const Flex& movie;
    bool new_game_intro;
    std::int32_t transition;
    std::function<void()> on_end;
};

}  // namespace vr
