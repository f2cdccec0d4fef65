/*
 * Plays a movie in a modal window the size of the screen. It first counts down a lead-in that
 * darkens the frame and ignores input, then each tick advances the player, except while the skip
 * prompt is showing. The player's sounds reach the game through callbacks set in the constructor,
 * and its picture goes straight into the true-colour frame. The window closes when the player has
 * no more to show or the prompt is answered yes, and on_close() then settles the sound before
 * calling on_end.
 */
#include "gumps/movie_gump.h"

#include <algorithm>

#include "audio/sound_player.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/surface8.h"
#include "gamedata/text_layout.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::int32_t sample_priority = 96;
constexpr std::int32_t full_volume = 255;
constexpr std::int32_t subtitle_font = 6;
constexpr std::int32_t subtitle_width = 200;

// Each window takes a fresh tag, so on_close() can stop the samples of its own movie by it.
std::int32_t next_sound_tag() {
    static std::int32_t counter = 200000;
    return counter++;
}

}  // namespace

MovieGump::MovieGump(const WorldRoles& world, const Flex& movie, bool keep, std::int32_t lead)
    : Gump(world),
      player(movie),
      keep_music(keep),
      lead_in(lead),
      lead_in_total(lead),
      sound_tag(next_sound_tag()),
      features(world.features) {
    layer = 12;
    modal = true;
    blocking = true;
    cursor = -2;
    this->w = 320;
    h = 200;
    SoundHooks* sound = features.sound.get();
    if (sound) {
        // These callbacks hold the bare pointer, so the sound object must outlive any call the
        // player makes through them.
        player.play_music = [sound](std::int32_t track) { sound->play_music_now(track); };
        player.fade_out_music = [sound] { sound->fade_out_music(); };
        player.play_sfx = [sound](std::int32_t n) {
            sound->play_sfx(n, sample_priority, 0, 0, full_volume, SoundHooks::pitch_normal, 0);
        };
        player.stop_sfx = [sound](std::int32_t n) { sound->stop_sound(n); };
        // Samples need the full sound player; where there is none, play_sample is not set here.
        if (auto* full = sound_player_of(features)) {
            // Copied to a local so that the callback holds the tag itself and not a pointer to
            // this window.
            const std::int32_t tag = sound_tag;
            player.play_sample = [full, tag](std::shared_ptr<const Sample> s) {
                full->play_sample(std::move(s), sample_priority, full_volume, tag);
            };
        }
        sound->stop_all(false);
        sound->play_music_now(0);
        // The window blocks the world, but its own sounds play on.
        if (auto* full = sound_player_of(features)) full->movie_mode = true;
    }
}

void MovieGump::paint(Surface8& surface) {
    // The 8-bit surface gets only index 0; the movie's picture is written later, by render_rgb().
    surface.fill_rect(x, y, w, h, 0);
}

void MovieGump::tick() {
    // The player does not move during the lead-in: with a lead of 3, the fourth tick is the first
    // to advance it.
    if (lead_in > 0) {
        --lead_in;
        return;
    }
    // The movie stands still behind the prompt, and only the prompt's own counter runs.
    if (prompt.showing) {
        ++prompt.ticks;
        return;
    }
    if (!player.advance()) closed = true;
}

// A key of -1 means the answer came from the mouse and is not logged. Answering no just closes the
// prompt, so the next tick carries the movie on.
void MovieGump::answer(std::int32_t a, std::int32_t key) {
    if (a == SkipPrompt::none) return;
    if (key >= 0) log_line("movie: prompt answered %s (key %d)", a == SkipPrompt::yes ? "yes" : "no", key);
    prompt.close(features);
    if (a == SkipPrompt::yes) {
        skipped = true;
        closed = true;
    }
}

bool MovieGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (lead_in > 0) return true;
    if (prompt.showing) {
        prompt.button_down(objects, button, lx, ly);
    } else {
        log_line("movie: skip asked (mouse button %d at %d,%d)", button, lx + x, ly + y);
        prompt.open(features);
    }
    return true;
}

void MovieGump::mouse_up(std::int32_t, std::int32_t lx, std::int32_t ly) {
    // The release of the click that opened the prompt arrives here too, as showing is already set
    // by then.
    if (lead_in > 0 || !prompt.showing) return;
    answer(prompt.button_up(objects, lx, ly), -1);
}

void MovieGump::mouse_move(std::int32_t lx, std::int32_t ly) {
    if (lead_in <= 0 && prompt.showing) prompt.pointer_move(objects, lx, ly);
}

bool MovieGump::key_down(std::int32_t key, std::int32_t) {
    if (lead_in > 0) return true;
    if (prompt.showing) {
        answer(prompt.key(key), key);
    } else if (SkipPrompt::is_skip_key(key)) {
        log_line("movie: skip asked (key %d)", key);
        prompt.open(features);
    }
    return true;
}

void MovieGump::on_close() {
    prompt.close(features);
    auto* full = sound_player_of(features);
    // Done ahead of on_end, as is all the sound work here, so that whatever on_end starts is not
    // cut off.
    if (full) full->stop_tagged(sound_tag);
    if (features.sound) {
        features.sound->stop_all(true);
        if (full) full->movie_mode = false;
        // The music is left alone only when keep_music is set and the movie ran without being
        // skipped.
        if (!keep_music || skipped) features.sound->play_music_now(0);
    }
    if (on_end) on_end();
}

void MovieGump::paint_overlay(Surface8& surface) const {
    if (!player.subtitle.empty() && lead_in <= 0) {
        const Font& font = screen.font(subtitle_font);
        std::int32_t line_y = player.subtitle_y;
        const std::vector<TextPage> pages = layout_text(font, player.subtitle, subtitle_width, 0, false);
        // Only the first page of the layout is drawn. Each line is centred in a column starting at
        // 60: one 120 pixels wide starts at 100.
        for (const std::string& line : pages.front().lines) {
            font.draw_text(surface, 60 + (subtitle_width - font.text_width(line)) / 2, line_y, line);
            line_y += font.line_spacing();
        }
    }
    prompt.paint(objects, screen, surface);
}

void MovieGump::render_rgb(std::vector<std::uint32_t>& frame, std::int32_t scale) const {
    constexpr std::size_t pixels = 320 * 200;
    const std::size_t k = static_cast<std::size_t>(std::max(scale, 1));
    // A frame too small for the scale is left as it is; a scale of 2 needs 640 × 400 = 256000
    // pixels.
    if (frame.size() < pixels * k * k) return;
    if (lead_in > 0) {
        // Darkens what the frame already holds, from 256 (unchanged) towards 0. With 5 of 10 ticks
        // left c is 128, and a channel of 200 becomes 100.
        const std::uint32_t c = lead_in_total < 1 ? 0 : static_cast<std::uint32_t>(lead_in * 256 / lead_in_total);
        for (std::uint32_t& p : frame) {
            const std::uint32_t r = ((p >> 16) & 0xFF) * c / 256;
            const std::uint32_t g = ((p >> 8) & 0xFF) * c / 256;
            const std::uint32_t b = (p & 0xFF) * c / 256;
            p = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        return;
    }
    // Each picture pixel covers a k × k block of a frame k times the game's size.
    const std::size_t width = 320 * k;
    const auto put = [&](std::size_t i, std::uint32_t colour) {
        // At k = 2, picture pixel 321 (row 1, column 1) starts at 1 * 2 * 640 + 1 * 2 = 1282.
        std::uint32_t* row = frame.data() + (i / 320) * k * width + (i % 320) * k;
        for (std::size_t y = 0; y < k; ++y) std::fill_n(row + y * width, k, colour);
    };
    const std::span<const std::uint8_t> picture = player.picture.pixels();
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto c = player.faded(picture[i]);
        put(i, 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2]);
    }
    if (player.subtitle.empty() && !prompt.showing) return;
    // The overlay has no mask of its own, so it is painted over two different backgrounds. A pixel
    // equal in both was drawn by the overlay, even if its index is 0 or 255; one that still reads
    // 0 and 255 was not touched, and the movie shows there.
    Surface8 dark(320, 200);
    Surface8 light(320, 200);
    dark.fill(0);
    light.fill(255);
    paint_overlay(dark);
    paint_overlay(light);
    // The overlay takes the game's palette and does not pass through player.faded(), so subtitles
    // and prompt keep their colours while the picture fades.
    const PaletteColours& pal = objects.game_data.palette8;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t d = dark.pixels()[i];
        if (d != light.pixels()[i]) continue;
        const Rgb c = pal[d];
        put(i, 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
    }
}

}  // namespace vr
