#pragma once
// The windows the world opens for scripts and the menu. For now each keeps what its opener sets;
// drawing and input join with the gump family.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gumps/gump.h"
#include "world/option_registry.h"

namespace vr {

class Flex;
class World;

// A modal slider; when it closes it hands the chosen value to the usecode process that asked.
class SliderGump : public Gump {
public:
    SliderGump(World& world, std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t value);
    // Stores the value in the asking script's return value and wakes it, unless that script has
    // ended or been asked to end.
    void on_close() override;

    World& world;
    std::int16_t min;
    std::int16_t max;
    std::int16_t step;
    std::int16_t value;
    std::uint16_t answer_pid = 0;  // the usecode process to answer; 0 for none
};

// A modal reading window: 0 book, 1 scroll, 2 grave stone, 3 plaque.
class ReaderGump : public Gump {
public:
    ReaderGump(World& world, std::int32_t kind, std::uint16_t item, std::uint16_t shape, std::string text);

    World& world;
    std::int32_t kind;
    std::uint16_t item;
    std::uint16_t shape;
    std::string text;
};

// The scrolling credits or epilogue, with its music track.
class CreditsGump : public Gump {
public:
    CreditsGump(World& world, std::vector<std::string> lines, std::int32_t music_track);

    World& world;
    std::vector<std::string> lines;
    std::int32_t music_track;
    std::function<void()> on_closed;
};

// A movie from its archive; the intro of a new game is flagged, and a start from the menu has a
// transition of 30 steps.
class MovieGump : public Gump {
public:
    MovieGump(World& world, const Flex& movie, bool new_game_intro, std::int32_t transition);

    World& world;
    const Flex& movie;
    bool new_game_intro;
    std::int32_t transition;
    std::function<void()> on_end;
};

// The menu window on one of its pages.
class MenuGump : public Gump {
public:
    MenuGump(World& world, std::int32_t page);
    // Rebuilds the open menu on another page.
    void build(std::int32_t new_page);
    // The options page's rows: the built-in rows (none yet) and then every registered row, a row
    // without a section placed under "Extras".
    std::vector<OptionRow> option_rows();

    World& world;
    std::int32_t page;
};

}  // namespace vr
