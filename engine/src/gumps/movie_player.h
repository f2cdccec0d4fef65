#pragma once
// The player of the game's movies: a list of timed events and a run of objects (palettes, delta
// frames, sounds and subtitles) in a Flex archive. It keeps the picture, the palette and the fade;
// the window around it plays the sounds through the hooks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gamedata/surface8.h"

namespace vr {

class Flex;
struct Sample;

struct MovieEvent {
    std::uint16_t frame = 0;
    std::uint16_t code = 0;
    std::uint16_t parameter = 0;
};

class MoviePlayer {
public:
    static constexpr std::uint16_t palette_object = 1;
    static constexpr std::uint16_t frame_object = 2;
    static constexpr std::uint16_t sound_object = 13;
    static constexpr std::uint16_t subtitle_object = 17;
    static constexpr std::int32_t max_fade = 16;

    explicit MoviePlayer(const Flex& movie);

    // One tick of the movie; false once it has ended.
    bool advance();
    // Draws a frame object onto the picture; false (the picture perhaps half drawn) when rejected.
    bool draw_frame_object(std::span<const std::uint8_t> entry);
    // The palette entry as faded now, 8-bit channels.
    std::array<std::uint8_t, 3> faded(std::uint8_t index) const;

    std::function<void(std::int32_t)> play_music;
    std::function<void()> fade_out_music;
    std::function<void(std::int32_t)> play_sfx;
    std::function<void(std::int32_t)> stop_sfx;
    std::function<void(std::shared_ptr<const Sample>)> play_sample;

    const Flex& movie;
    std::vector<MovieEvent> events;
    std::size_t next_event = 0;
    std::uint32_t next_object = 1;
    std::int32_t frames_shown = 0;
    std::int32_t ticks = 0;
    std::int32_t wait = 0;
    std::int32_t hold = 0;
    std::int32_t fade_level = 0;
    std::int32_t fade_dir = 0;
    bool fade_white = false;
    bool ended = false;
    Surface8 picture{320, 200};
    std::array<std::uint8_t, 768> palette{};
    std::string subtitle;
    std::int32_t subtitle_y = 20;
    std::int32_t last_event_frame = 0;

private:
    void run_event(const MovieEvent& e);
    void apply_palette(std::span<const std::uint8_t> entry);
};

// A sound object as an unsigned 8-bit mono sample; null when it does not decode.
std::shared_ptr<Sample> decode_movie_sound(std::span<const std::uint8_t> entry);

}  // namespace vr
