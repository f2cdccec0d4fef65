/*
 * Plays a movie out of an archive whose entry 0 lists timed events and whose later entries are the
 * objects, taken in order. The window calls `advance` once a tick: it moves the fade, sits out any
 * pause, runs the events due at the number of frames shown, then applies objects until one frame
 * is drawn. Music and sounds leave through hooks that may be unset. `ended` is final: it is set by
 * an empty archive, a rejected frame or the end of the objects.
 */
#include "gumps/movie_player.h"

#include <algorithm>

#include "audio/sample.h"
#include "gamedata/flex.h"
#include "gamedata/log_line.h"

namespace vr {
namespace {

constexpr std::int32_t max_size = 4096;
constexpr std::size_t frame_header = 12;
// Only the first ten bytes of this header are read here; the samples start after all 34.
constexpr std::size_t sound_header = 34;
constexpr std::int32_t default_rate = 11111;
constexpr std::int32_t music_fade_hold = 45;

// Reads low byte first and checks no bounds, so the caller must know that `at + 1` lies inside the
// span.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// An entry too short for a type reads as 0, which matches none of the object types.
std::uint16_t type_of(std::span<const std::uint8_t> entry) {
    return entry.size() >= 2 ? u16(entry, 0) : 0;
}

// The text of a subtitle object; empty when it is not one.
bool read_subtitle(std::span<const std::uint8_t> entry, std::string& text, std::int32_t& y) {
    // Type at 0, y at 4, text from 6 up to a zero byte or the entry's end. The outputs are left
    // alone when this returns false.
    if (entry.size() < 6 || type_of(entry) != MoviePlayer::subtitle_object) return false;
    y = u16(entry, 4);
    text.clear();
    for (std::size_t i = 6; i < entry.size() && entry[i] != 0; ++i) text.push_back(static_cast<char>(entry[i]));
    return true;
}

}  // namespace

std::shared_ptr<Sample> decode_movie_sound(std::span<const std::uint8_t> entry) {
    if (entry.size() < sound_header || type_of(entry) != MoviePlayer::sound_object) return nullptr;
    const std::uint32_t length = u16(entry, 2) | (static_cast<std::uint32_t>(u16(entry, 4)) << 16);
    const std::uint16_t rate = u16(entry, 6);
    const bool stereo = u16(entry, 8) == 2;
    // The stated length is cut to the bytes really there, so a short entry still plays what it
    // has.
    const std::size_t n = std::min<std::size_t>(entry.size() - sound_header, length);
    auto sample = std::make_shared<Sample>();
    sample->rate = rate == 0 ? default_rate : rate;
    const std::span<const std::uint8_t> data = entry.subspan(sound_header, n);
    if (stereo) {
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            // Both channels are signed and are averaged before the shift to unsigned: 64 and -64
            // give 0, stored as 128. An odd last byte is dropped by the loop's bound.
            const int mixed = (static_cast<std::int8_t>(data[i]) + static_cast<std::int8_t>(data[i + 1])) / 2;
            sample->samples.push_back(static_cast<std::uint8_t>(mixed + 128));
        }
    } else {
        // Adding 128 and keeping the low byte turns signed into unsigned: 0x80 becomes 0, 0
        // becomes 128 and 0x7F becomes 255.
        for (std::uint8_t b : data) sample->samples.push_back(static_cast<std::uint8_t>(b + 128));
    }
    return sample;
}

// The archive is kept by reference and read on later ticks, so it must outlive the player.
MoviePlayer::MoviePlayer(const Flex& archive) : movie(archive) {
    ended = movie.count() == 0;
    picture.fill(0);
    if (movie.count() == 0) return;
    const std::span<const std::uint8_t> list = movie.entry(0);
    for (std::size_t at = 0; at + 6 <= list.size(); at += 6) {
        const MovieEvent e{u16(list, at), u16(list, at + 2), u16(list, at + 4)};
        if (e.frame == 0xFFFF) break;
        events.push_back(e);
    }
}

std::array<std::uint8_t, 3> MoviePlayer::faded(std::uint8_t index) const {
    const std::int32_t target = fade_white ? 255 : 0;
    std::array<std::uint8_t, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
        const std::int32_t v = palette[index * 3u + c];
        // At level 8 of 16 a channel of 200 becomes 100 on the way to black and 227 on the way to
        // white.
        out[c] = static_cast<std::uint8_t>(v + (target - v) * fade_level / max_fade);
    }
    return out;
}

void MoviePlayer::apply_palette(std::span<const std::uint8_t> entry) {
    // Two type bytes and 768 colour bytes; a shorter entry leaves the old palette in force.
    if (entry.size() < 770) return;
    // Six-bit channels are stretched to eight bits: 63 becomes 255 and 32 becomes 129.
    for (std::size_t i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((entry[2 + i] & 0x3F) * 255 / 63);
}

bool MoviePlayer::draw_frame_object(std::span<const std::uint8_t> entry) {
    if (entry.size() < frame_header || type_of(entry) != frame_object) return false;
    const std::uint16_t compression = u16(entry, 2);
    const std::int32_t width = u16(entry, 4);
    const std::int32_t height = u16(entry, 6);
    const auto x_offset = static_cast<std::int16_t>(u16(entry, 8));
    const auto y_offset = static_cast<std::int16_t>(u16(entry, 10));
    if (compression > 1 || width > max_size || height > max_size) return false;
    if (entry.size() < frame_header + 2u * static_cast<std::size_t>(height)) return false;
    for (std::int32_t row = 0; row < height; ++row) {
        const std::size_t offset_at = frame_header + 2u * static_cast<std::size_t>(row);
        // A row's offset counts from its own slot in the table, not from the start of the entry.
        std::size_t at = offset_at + u16(entry, offset_at);
        const std::int32_t ty = row - y_offset;
        std::int32_t col = 0;
        auto put = [&](std::uint8_t p) {
            // Pixels outside the picture are dropped, but `col` still moves on so that the row's
            // decoding keeps in step.
            const std::int32_t tx = col - x_offset;
            if (tx >= 0 && tx < 320 && ty >= 0 && ty < 200) picture.fill_rect(tx, ty, 1, 1, p);
            ++col;
        };
        // A row alternates a count of pixels to skip, which keep the earlier picture, with a run
        // to draw. A skip that reaches the width ends the row with no run after it.
        while (col < width) {
            if (at >= entry.size()) return false;
            col += entry[at++];
            if (col >= width) break;
            if (at >= entry.size()) return false;
            const std::uint8_t length = entry[at++];
            if (compression == 0) {
                if (col + length > width || at + length > entry.size()) return false;
                for (std::uint8_t i = 0; i < length; ++i) put(entry[at++]);
            } else {
                // The low bit picks the kind of run and the rest is its length: 7 is one byte
                // drawn three times, 6 is three separate bytes.
                const std::int32_t count = length / 2;
                if (col + count > width) return false;
                if (length & 1) {
                    const std::uint8_t p = at < entry.size() ? entry[at] : 0;
                    ++at;
                    for (std::int32_t i = 0; i < count; ++i) put(p);
                } else {
                    if (at + static_cast<std::size_t>(count) > entry.size()) return false;
                    for (std::int32_t i = 0; i < count; ++i) put(entry[at++]);
                }
            }
        }
    }
    return true;
}

void MoviePlayer::run_event(const MovieEvent& e) {
    switch (e.code) {
        case 3:
            if (play_music) play_music(e.parameter);
            break;
        case 4:
            if (fade_out_music) fade_out_music();
            // Events and frames stand still for these ticks while the fade goes on.
            hold = music_fade_hold;
            break;
        case 5:
            if (play_sfx) play_sfx(e.parameter);
            break;
        case 6:
            if (stop_sfx) stop_sfx(e.parameter);
            break;
        case 7:
            break;
        case 8:
            fade_dir = 1;
            fade_white = false;
            break;
        case 9:
            // `fade_white` stays as it was, so the picture comes back from the colour it last
            // faded to.
            fade_dir = -1;
            break;
        case 12:
            wait = e.parameter;
            break;
        case 14:
            if (e.parameter != 0) {
                std::string text;
                std::int32_t y = 0;
                // The parameter names the sound; the entry just before it may hold its subtitle.
                // Parameter 0 is passed over because it has no entry before it.
                if (read_subtitle(movie.entry(e.parameter - 1u), text, y) && !text.empty()) {
                    subtitle = text;
                    subtitle_y = y;
                }
                if (auto sample = decode_movie_sound(movie.entry(e.parameter)); sample && play_sample)
                    play_sample(std::move(sample));
            }
            break;
        case 15:
            fade_dir = 1;
            fade_white = true;
            break;
        case 18:
            subtitle.clear();
            break;
        default:
            log_line("movie: event code %u (param %u) ignored", e.code, e.parameter);
            break;
    }
}

bool MoviePlayer::advance() {
    if (ended) return false;
    const std::int32_t t = ticks++;
    // Two levels a tick take a full fade eight ticks; the clamp lets it rest at either end.
    fade_level = std::clamp(fade_level + 2 * fade_dir, 0, max_fade);
    if (hold > 0) {
        --hold;
        return true;
    }
    // Waits, events and frames move on even ticks only.
    if (t % 2 == 1) return true;
    if (wait > 0) {
        --wait;
        return true;
    }
    while (next_event < events.size() && events[next_event].frame <= frames_shown) {
        const MovieEvent e = events[next_event++];
        // An event whose frame number falls below one already run is dropped: of 3, 5, 4 the last
        // is skipped.
        if (e.frame < last_event_frame) continue;
        last_event_frame = e.frame;
        run_event(e);
        // The remaining due events run once the wait is over, since `next_event` already points
        // past this one.
        if (wait > 0) return true;
    }
    for (; next_object < movie.count(); ++next_object) {
        const std::span<const std::uint8_t> entry = movie.entry(next_object);
        if (entry.size() <= 1) continue;
        const std::uint16_t type = type_of(entry);
        if (type == palette_object) {
            apply_palette(entry);
        } else if (type == frame_object) {
            if (!draw_frame_object(entry)) {
                // A damaged movie stops here with one line rather than drawing more damage.
                log_line("movie: bad frame object %u", next_object);
                ended = true;
                return false;
            }
            // The return below skips the loop's own increment, so the frame is stepped over here.
            ++next_object;
            ++frames_shown;
            // One even tick is spent waiting, so frames come four ticks apart: drawn at tick 0,
            // waiting at 2, drawn at 4.
            wait = 1;
            return true;
        }
    }
    ended = true;
    return false;
}

}  // namespace vr
