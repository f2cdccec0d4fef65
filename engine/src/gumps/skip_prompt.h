#pragma once
#include <cstdint>

namespace vr {

class Surface8;
class WorldFeatures;
class WorldObjects;
class WorldScreen;

// The yes/no question "skip this?" of the movie and credits windows, centred on the screen.
class SkipPrompt {
public:
    static constexpr std::uint32_t box_shape = 17;
    static constexpr std::uint32_t yes_shape = 47;
    static constexpr std::uint32_t no_shape = 50;
    static constexpr std::int32_t yes = 0;
    static constexpr std::int32_t no = 1;
    static constexpr std::int32_t none = -1;
    // Keys are ignored until the question has shown this many ticks.
    static constexpr std::int32_t key_delay = 7;

    // Shows the question with "no" selected and pauses the music.
    void open(WorldFeatures& world);
    // Hides it and lets the music play on.
    void close(WorldFeatures& world);
    static bool is_skip_key(std::int32_t key);
    // The answer a key gives (yes, no or none).
    std::int32_t key(std::int32_t key);
    void button_down(const WorldObjects& world, std::int32_t button, std::int32_t sx, std::int32_t sy);
    // The answer of a release on the button that was pressed.
    std::int32_t button_up(const WorldObjects& world, std::int32_t sx, std::int32_t sy);
    void pointer_move(const WorldObjects& world, std::int32_t sx, std::int32_t sy);
    // yes, no or none under a screen point.
    std::int32_t hit(const WorldObjects& world, std::int32_t sx, std::int32_t sy) const;
    void paint(const WorldObjects& objects, const WorldScreen& screen, Surface8& surface) const;

    bool showing = false;
    std::int32_t selected = no;
    std::int32_t ticks = 0;
    std::int32_t pressed = none;
};

}  // namespace vr
