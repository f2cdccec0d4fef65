// The labels that rise above the Avatar for every gain of a virtue.
#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "gamedata/game_data.h"
#include "gamedata/shape.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// A label lives this many world steps, the next follows at least this many after the previous, and
// a waiting gain appears only after showing has been allowed this many steps in a row.
constexpr std::int32_t label_life = 84;
// Shorter than a label's life, so labels overlap in time: at most three show together, for example
// at ages 80, 40 and 0.
constexpr std::int32_t label_spacing = 40;
constexpr std::int32_t label_wait = 12;
// Fully drawn up to this age, then dissolving until the end of its life; it rises this far.
constexpr std::int32_t label_solid_age = 48;
constexpr std::int32_t label_rise = 30;
constexpr std::int32_t frame_width = 320;
constexpr std::int32_t frame_height = 200;
// Marks scratch pixels that nothing was drawn on. nearest_index stops at 254, so no virtue colour
// can be mistaken for it.
constexpr std::uint8_t clear = 255;
constexpr std::uint8_t outline = 0;

constexpr std::array<Rgb, Virtues::virtue_count> virtue_colours = {{
    {120, 160, 255},
    {255, 250, 90},
    {255, 90, 70},
    {90, 225, 110},
    {255, 160, 60},
    {200, 120, 250},
    {250, 250, 250},
    {200, 208, 225},
}};

// The plus between name and number: '#' the virtue's colour, 'o' the outline, '.' left alone.
constexpr std::array<std::string_view, 7> icon = {
    "..ooo..", "..o#o..", "ooo#ooo", "o#####o", "ooo#ooo", "..o#o..", "..ooo..",
};
constexpr std::int32_t icon_size = 7;
constexpr std::int32_t icon_top = 2;

// An ordered 4x4 pattern holding 0 to 15 once each. A pixel is drawn while its cell is below the
// threshold: 16 draws all, 8 draws half, 0 draws none.
constexpr std::array<std::array<std::int32_t, 4>, 4> bayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// An avatar with a negative grid cell counts as absent, just like a missing item.
const Actor* avatar_on_map(const WorldObjects& world) {
    const Item* item = world.objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    return avatar && avatar->grid_cell >= 0 ? avatar : nullptr;
}

// The palette index from 16 to 254 nearest the colour, weighting green most; the lowest on a tie.
std::uint8_t nearest_index(const PaletteColours& palette, Rgb want) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::uint8_t found = 16;
    for (int i = 16; i <= 254; ++i) {
        const Rgb c = palette[static_cast<std::size_t>(i)];
        const std::int64_t dr = c.r - want.r, dg = c.g - want.g, db = c.b - want.b;
        const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best) {
            best = d;
            found = static_cast<std::uint8_t>(i);
        }
    }
    return found;
}

// The weights add up to 10 and are not divided out, so the result runs from 0 to 2550; it serves
// for comparison alone.
std::int32_t luminance(Rgb c) {
    return 3 * c.r + 6 * c.g + c.b;
}

// Within 0..limit - size (0 when it does not fit), after raising a place below 1 to 0.
std::int32_t held_on_screen(std::int32_t at, std::int32_t size, std::int32_t limit) {
    if (at < 1) at = 0;
    // A label 40 wide at 310 on a screen of 320 moves back to 280.
    if (at > limit - size) at = size >= limit ? 0 : limit - size;
    return at;
}

}  // namespace

// Decides whether a new label may appear now; labels already shown do not ask it. The avatar must
// be alive, on the map and free to act, with no conversation, blocking window, reader, movie or
// running fade.
bool Virtues::overlay_allowed() const {
    const Actor* avatar = avatar_on_map(objects);
    if (!avatar || (avatar->actor_flags & actor_flag::dead) || world_save.game_over || talk.avatar_stasis)
        return false;
    if (talk.conversation_blocks()) return false;
    if (screen.gumps.top_modal() || screen.gumps.open_reader() || screen.gumps.open_movie()) return false;
    if (screen.fade.fade_pid != 0) {
        // The stored id alone does not prove a fade is running, so the process is looked up and
        // must be live.
        const Process* fade = processes.kernel.get_process(screen.fade.fade_pid);
        if (fade && fade->live()) return false;
    }
    // Barks and levelling notes over the avatar would share the label's space, so a new label
    // waits until they are gone.
    for (const Bark& bark : talk.barks)
        if (bark.objid == avatar_id) return false;
    if (const auto* leveling = feature_of(features.leveling))
        for (const FloatNote& note : leveling->float_notes)
            if (note.actor == avatar_id) return false;
    return true;
}

// Ages the shown labels, then moves at most one waiting gain to them per call. tick calls it
// before its own enabled test, which lets it empty both lists once virtues are switched off.
void Virtues::update_overlay() {
    if (processes.kernel.pause_count > 0) return;  // the labels freeze under a blocking window
    // Runs before the checks on showing, so a label already up finishes its life even while new
    // ones are held back.
    for (VirtueGain& g : shown_gains) ++g.age;
    std::erase_if(shown_gains, [](const VirtueGain& g) { return g.age >= label_life; });
    if (!enabled) {
        pending_gains.clear();
        shown_gains.clear();
        overlay_delay = 0;
        return;
    }
    if (pending_gains.empty() || !overlay_allowed()) {
        overlay_delay = 0;
        return;
    }
    // Twelve allowed calls count up and the 13th can show a gain; a single refused call starts the
    // count again. The count stays full after a label appears, so the next waiting gain is held
    // back by the spacing alone.
    if (overlay_delay < label_wait) {
        ++overlay_delay;
        return;
    }
    // The back is the newest label and so the youngest.
    if (!shown_gains.empty() && shown_gains.back().age < label_spacing) return;
    // Copied, because the erase below would end a reference to the front.
    VirtueGain shown = pending_gains.front();
    shown.age = 0;
    pending_gains.erase(pending_gains.begin());
    shown_gains.push_back(shown);
}

// Draws each label into the scratch surface first and then copies it pixel by pixel, which is what
// lets the finished text and icon dissolve as one.
void Virtues::draw_hud(Surface8& frame) {
    const Actor* avatar = avatar_on_map(objects);
    const Font& font = screen.font(0);
    if (shown_gains.empty() || !avatar || !font.shape()) return;

    VirtueLabelArt& art = label_art;
    // The colour tables are worked out on the first draw and kept for later frames.
    if (!art.built) {
        art.built = true;
        const PaletteColours& palette = objects.game_data.palette8;
        // Collects the palette indices the font really uses; the remap tables leave the others
        // unchanged.
        std::set<std::uint8_t> glyph_colours;
        const Shape& shape = *font.shape();
        for (std::uint32_t i = 0; i < shape.frame_count(); ++i)
            if (const ShapeFrame* f = shape.frame(i))
                for (std::uint8_t p : f->pixels)
                    if (p != ShapeFrame::transparent) glyph_colours.insert(p);
        // Starts reversed so that the first colour sets both ends.
        std::int32_t lmin = std::numeric_limits<std::int32_t>::max(), lmax = std::numeric_limits<std::int32_t>::min();
        for (std::uint8_t c : glyph_colours) {
            lmin = std::min(lmin, luminance(palette[c]));
            lmax = std::max(lmax, luminance(palette[c]));
        }
        for (std::size_t v = 0; v < virtue_count; ++v) {
            const Rgb want = virtue_colours[v];
            const std::uint8_t main = nearest_index(palette, want);
            // The darker shade is the virtue's colour at 70 percent.
            const Rgb dim{static_cast<std::uint8_t>(want.r * 7 / 10), static_cast<std::uint8_t>(want.g * 7 / 10),
                          static_cast<std::uint8_t>(want.b * 7 / 10)};
            const std::uint8_t shade = nearest_index(palette, dim);
            art.main_colour[v] = main;
            RemapTable& remap = art.remap[v];
            for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<std::uint8_t>(i);
            for (std::uint8_t c : glyph_colours) {
                // A font of a single brightness has no range to divide by, so it takes the main
                // colour throughout.
                if (lmax <= lmin) {
                    remap[c] = main;
                    continue;
                }
                // Brightness as a percentage of the font's own range. With a range of 500 to 2500,
                // a colour of 1700 is at 60 and becomes main, 1000 is at 25 and becomes the shade,
                // and 900 is at 20 and becomes outline.
                const std::int32_t p = (luminance(palette[c]) - lmin) * 100 / (lmax - lmin);
                remap[c] = p >= 60 ? main : p >= 25 ? shade : outline;
            }
        }
        art.scratch.resize(160, 24);
    }

    std::int32_t sx = 0, sy = 0;
    screen.screen_position(avatar_id, sx, sy);
    // Labels start 16 pixels above the top of the avatar's footprint, at 8 pixels per unit of
    // height: a height of 5 puts them 56 above the screen point.
    const std::int32_t top = sy - objects.type_flags_of(avatar_id).footprint_z() * 8 - 16;

    for (const VirtueGain& gain : shown_gains) {
        if (gain.virtue < 0 || gain.virtue >= virtue_count) continue;
        const auto v = static_cast<std::size_t>(gain.virtue);
        const std::string name = std::string(virtue_name(gain.virtue)) + " ";
        const std::string number = std::to_string(gain.points);
        const std::int32_t w = font.text_width(name) + font.text_width(number) + icon_size;
        const std::int32_t h = font.height();
        Surface8& scratch = art.scratch;
        // The surface grows and never shrinks, so it may be wider than the label; the copy below
        // therefore steps rows by scratch.width(), not w.
        if (scratch.width() < w || scratch.height() < h)
            scratch.resize(std::max(scratch.width(), w), std::max(scratch.height(), h));
        scratch.set_clip(0, 0, scratch.width(), scratch.height());
        scratch.fill(clear);
        // The returned position is where the name ended, and the icon and the number are placed
        // from it.
        const std::int32_t e = font.draw_text(scratch, 0, font.y_offset(), name, &art.remap[v]);
        for (std::int32_t r = 0; r < icon_size; ++r)
            for (std::int32_t c = 0; c < icon_size; ++c) {
                const char cell = icon[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                if (cell != '.') scratch.fill_rect(e + c, icon_top + r, 1, 1, cell == '#' ? art.main_colour[v] : outline);
            }
        font.draw_text(scratch, e + icon_size, font.y_offset(), number, &art.remap[v]);

        const std::int32_t x = held_on_screen(sx - w / 2, w, frame_width);
        // The rise follows the age: at 42 of 84 steps the label is 15 pixels up.
        const std::int32_t y = held_on_screen(top - h - label_rise * gain.age / label_life, h, frame_height);
        // The 36 is label_life less label_solid_age and must follow them. Age 49 gives 15, age 66
        // gives 8, and the last two steps give 0, so the label is gone before it is removed.
        const std::int32_t threshold =
            gain.age <= label_solid_age ? 16 : (label_life * 16 - 16 * gain.age) / 36;
        for (std::int32_t r = 0; r < h; ++r)
            for (std::int32_t c = 0; c < w; ++c) {
                const std::uint8_t p = scratch.pixels()[static_cast<std::size_t>(r * scratch.width() + c)];
                if (p == clear) continue;
                // The pattern is taken at screen positions, not label positions, so it stays still
                // while the label rises through it.
                if (bayer[static_cast<std::size_t>((y + r) & 3)][static_cast<std::size_t>((x + c) & 3)] < threshold)
                    frame.fill_rect(x + c, y + r, 1, 1, p);
            }
    }
}

}  // namespace vr
