/*
 * Shows a marked-up text scrolling up a black full screen under a title. Both constructors fill
 * `source` and the music track and then call `start`, which turns the lines into positioned
 * records once; after that `tick` advances `scroll` and `paint` draws the records offset by it. A
 * key or click opens the skip prompt, which halts the scroll until it is answered. The window ends
 * either from `tick`, when the text has run out, or from `answer`, and reports which through
 * `on_end`.
 */
#include "gumps/credits_gump.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/scrambled_text.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamedata/text_layout.h"
#include "world/sound_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {
namespace {

// Equal to the view's height, so the first line starts just below the visible part.
constexpr std::int32_t start_y = 156;
// More than the view's height of 156: when a new title takes over, the text before it has left the
// view and the text after it has not yet entered.
constexpr std::int32_t heading_step = 160;
constexpr std::int32_t empty_segment = 48;
constexpr std::int32_t text_width = 256;
constexpr std::int32_t view_top = 44;
constexpr std::int32_t view_height = 156;

// The line breaker reads "%" as a blank; a doubled one stands for a shown "%", so it is carried
// through the layout as this byte and put back after.
constexpr char kept_percent = '\x01';

std::string unpercent(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a doubled sign is replaced; a single one is left for the line breaker. Three in a
        // row give the kept byte and then one sign.
        if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            out.push_back(kept_percent);
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::vector<std::string> split_stars(const std::string& line) {
    // Starts with one empty part, so n stars give n + 1 parts, and leading, trailing or doubled
    // stars give empty ones.
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == '*')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

}  // namespace

CreditsLayout layout_credits(const WorldScreen& world, const std::vector<std::string>& lines,
                             std::int32_t gap) {
    CreditsLayout out;
    std::int32_t y = start_y;
    bool have_header = false;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (line[0] == '+') {
            const std::string title = line.substr(1, line.find('*') == std::string::npos ? std::string::npos
                                                                                       : line.find('*') - 1);
            // The first title is shown from the start and takes no room; later ones are stored
            // with the scroll position at which they take over.
            if (!have_header) {
                out.header = title;
                have_header = true;
            } else {
                out.headings.push_back({y, title});
                y += heading_step;
            }
            continue;
        }
        std::int32_t font = 6;
        bool centred = false;
        std::int32_t indent = 0;
        bool ended = false;
        // Font, centring and indent start afresh on each line and carry over to later segments
        // that have no code of their own.
        for (std::string segment : split_stars(line)) {
            if (!segment.empty()) {
                const char code = segment[0];
                if (code == '&' || code == '}' || code == '~' || code == '@') segment.erase(0, 1);
                if (code == '&') {
                    font = 8;
                    centred = true;
                    indent = 0;
                } else if (code == '}') {
                    font = 6;
                    centred = true;
                    indent = 0;
                } else if (code == '~') {
                    font = 8;
                    centred = false;
                    indent = 32;
                } else if (code == '@') {
                    ended = true;
                    break;
                }
            } else {
                y += empty_segment;
                continue;
            }
            const std::string text = unpercent(segment);
            // An `&` still in front after the style code was removed means a rule, 8 pixels per
            // character up to 192: 10 characters give width 80 at x 88, and 24 or more give 192.
            if (!text.empty() && text[0] == '&') {
                const auto length = static_cast<std::int32_t>(text.size());
                const std::int32_t width = 8 * length >= 185 ? 192 : 8 * length;
                out.lines.push_back({1, y + 3, 128 - width / 2, 0, width, {}});
                y += 7;
                continue;
            }
            const Font& f = world.font(font);
            const std::int32_t room = text_width - indent;
            std::vector<std::string> laid = layout_text(f, text, room, 0, false).front().lines;
            // Keeps a segment that laid out to nothing as one blank line.
            if (laid.empty()) laid.emplace_back();
            for (std::string& l : laid) {
                std::replace(l.begin(), l.end(), kept_percent, '%');
                const std::int32_t lx = centred ? indent + (room - f.text_width(l)) / 2 : indent;
                out.lines.push_back({0, y, lx, font, 0, l});
                y += f.line_spacing();
            }
        }
        if (ended) break;
        y += gap;
    }
    out.height = y;
    return out;
}

CreditsGump::CreditsGump(const WorldRoles& world, std::vector<std::string> text, std::int32_t track)
    : Gump(world), source(std::move(text)), music_track(track), features(world.features) {
    start(credits_gap);
}

CreditsGump::CreditsGump(const WorldRoles& world, std::int32_t quotes_flag, std::int32_t lead)
    : Gump(world), quotes(quotes_flag), features(world.features) {
    const std::vector<std::uint8_t>& bytes = quotes ? objects.game_data.quotes : objects.game_data.credits;
    source = read_scrambled_text(bytes, unverified_text_scramble);
    music_track = quotes ? quotes_track : credits_track;
    lead_in = lead;
    start(quotes ? quotes_gap : credits_gap);
}

void CreditsGump::start(std::int32_t gap) {
    layer = 12;
    modal = true;
    blocking = true;
    cursor = -2;
    w = 320;
    h = 200;
    layout = layout_credits(screen, source, gap);
    header = layout.header;
    std::int64_t best = -1;
    const PaletteColours& pal = objects.game_data.palette8;
    // Picks the palette entry nearest to (212, 48, 48) by squared distance for the rules; entry 0,
    // the background, is left out, and ties keep the lower index.
    for (int i = 1; i < 256; ++i) {
        const Rgb c = pal[static_cast<std::size_t>(i)];
        const std::int64_t d = (c.r - 212) * (c.r - 212) + (c.g - 48) * (c.g - 48) + (c.b - 48) * (c.b - 48);
        if (best < 0 || d < best) {
            best = d;
            colour = static_cast<std::uint8_t>(i);
        }
    }
    if (features.sound) {
        features.sound->stop_all(true);
        features.sound->play_music_now(music_track);
    }
}

void CreditsGump::tick() {
    if (lead_in > 0) {
        --lead_in;
        return;
    }
    if (prompt.showing) {
        ++prompt.ticks;
        return;
    }
    if (finished) return;
    if (hold < 0) {
        // Scrolling stops once the rest fits the view: a height of 1000 stops at 844.
        if (layout.height - scroll <= view_height) {
            hold = hold_steps;
            return;
        }
        ++scroll;
        while (next_heading < layout.headings.size() && layout.headings[next_heading].y <= scroll)
            header = layout.headings[next_heading++].title;
        return;
    }
    // Starting from 60, this returns 59 times and goes on at the 60th step.
    if (hold-- > 1) return;
    finished = true;
    // Reached only when the text has run out; a skip closes through `answer` and leaves the
    // setting alone.
    if (!quotes) {
        Settings& settings = Settings::instance();
        settings.set_string("quotes_seen", "1");
        settings.save();
    }
    if (on_end) on_end(true);
    closed = true;
}

void CreditsGump::paint(Surface8& surface) {
    surface.fill_rect(0, 0, 320, 200, 0);
    if (lead_in > 0) return;
    if (!header.empty()) {
        const Font& f = screen.font(6);
        f.draw_text(surface, 64 + (192 - f.text_width(header)) / 2, 34, header);
    }
    surface.fill_rect(64, 41, 192, 1, colour);
    surface.set_clip(32, view_top, text_width, view_height);
    for (const CreditsRecord& r : layout.lines) {
        const std::int32_t d = r.y - scroll;
        // The margin of 40 above the view keeps lines that are partly scrolled out; the clip cuts
        // them.
        if (d < -40 || d > view_height) continue;
        if (r.kind == 1) {
            surface.fill_rect(r.x + 32, d + view_top, r.width, 1, colour);
        } else if (!r.text.empty()) {
            const Font& f = screen.font(r.font);
            f.draw_text(surface, r.x + 32, d + view_top + f.y_offset(), r.text);
        }
    }
    // The full clip has to be back before the prompt is drawn, or it would be cut to the text
    // view.
    surface.set_clip(0, 0, surface.width(), surface.height());
    prompt.paint(objects, screen, surface);
}

void CreditsGump::answer(std::int32_t a) {
    // No decision yet, so the prompt stays open. Any other answer closes it, and only yes ends the
    // text; otherwise scrolling goes on.
    if (a == SkipPrompt::none) return;
    prompt.close(features);
    if (a == SkipPrompt::yes) {
        if (on_end) on_end(false);
        closed = true;
    }
}

bool CreditsGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (!prompt.showing)
        prompt.open(features);
    else
        prompt.button_down(objects, button, lx, ly);
    return true;
}

void CreditsGump::mouse_up(std::int32_t, std::int32_t lx, std::int32_t ly) {
    if (prompt.showing) answer(prompt.button_up(objects, lx, ly));
}

void CreditsGump::mouse_move(std::int32_t lx, std::int32_t ly) {
    if (prompt.showing) prompt.pointer_move(objects, lx, ly);
}

bool CreditsGump::key_down(std::int32_t key, std::int32_t) {
    // Every key is consumed, but only a skip key opens the prompt, while a mouse press opens it
    // with any button.
    if (!prompt.showing) {
        if (SkipPrompt::is_skip_key(key)) prompt.open(features);
    } else {
        answer(prompt.key(key));
    }
    return true;
}

void CreditsGump::on_close() {
    if (features.sound) features.sound->play_music_now(0);
    if (on_closed) on_closed();
}

}  // namespace vr
