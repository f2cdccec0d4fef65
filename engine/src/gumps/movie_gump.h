#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "gumps/movie_player.h"
#include "gumps/skip_prompt.h"
#include "world/gump.h"

namespace vr {

class Flex;

// A movie from its archive, full screen, with its music, sounds and subtitles; a key or a click asks
// whether to skip it. The window only blacks out the 8-bit picture; `render_rgb` draws the movie into
// the finished frame, which may be a whole number of times the game's size. `on_end` runs when the window closes.
class MovieGump : public Gump {
public:
    // The intro of a new game keeps its last music playing into the game; a start from the menu has a
    // lead-in of that many steps in which the picture darkens.
    MovieGump(const WorldRoles& world, const Flex& movie, bool keep_music, std::int32_t lead_in);
    static constexpr char kind_name[] = "movie";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_move(std::int32_t lx, std::int32_t ly) override;
    bool key_down(std::int32_t key, std::int32_t modifiers) override;
    void on_close() override;

    // Draws the movie, its subtitle and the question into a 320 × 200 frame of 0xAARRGGBB pixels.
    void render_rgb(std::vector<std::uint32_t>& frame, std::int32_t scale = 1) const;

    MoviePlayer player;
    std::function<void()> on_end;
    bool keep_music = false;
    std::int32_t lead_in = 0;
    std::int32_t lead_in_total = 0;
    SkipPrompt prompt;
    bool skipped = false;
    std::int32_t sound_tag = 0;
    WorldFeatures& features;

private:
    void answer(std::int32_t answer, std::int32_t key);
    // Draws the subtitle and the question onto a surface cleared to `clear`.
    void paint_overlay(Surface8& surface) const;
};

}  // namespace vr
