/*
 * Asks for confirmation before something is skipped, using the quit window's layout and holding
 * the sound while it is up. The owner calls open, passes in keys and pointer events, and reads
 * back yes, no or none; an answer does not hide the prompt, so the owner must then call close.
 * Keyboard and pointer share one selection, which paint shows as the lit button. The methods here
 * read ticks but don't advance it, so the owner must count it up or no answer is accepted.
 */
#include "gumps/skip_prompt.h"

#include "audio/audio_mixer.h"
#include "audio/sound_player.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_layout.h"
#include "gumps/key_codes.h"
#include "world/gump.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::int32_t margin = 16;
constexpr std::int32_t buttons_y = 38;
constexpr std::int32_t question_top = 7;
constexpr std::int32_t question_line_gap = 2;
constexpr char question[] = "Are you sure you'd like to skip this?";

const ShapeFrame* frame_of(const WorldObjects& world, std::uint32_t shape, std::uint32_t frame) {
    const Shape* s = world.game_data.gumps.shape(shape);
    return s ? s->frame(frame) : nullptr;
}

struct Box {
    std::int32_t x, y, w, h;
};

Box box_of(const WorldObjects& world) {
    std::int32_t w = 125;
    std::int32_t h = 67;
    gump_shape_size(world, SkipPrompt::box_shape, w, h);
    return {(320 - w) / 2, (200 - h) / 2, w, h};
}

// The question holds the sound with the picture: the effects at the player's next step, the
// music at once.
void set_sound_paused(WorldFeatures& world, bool paused) {
    // The world may have no player, and a player may have no mixer attached; in the second case
    // the flag is still set for the effects.
    if (auto* player = sound_player_of(world)) {
        player->movie_paused = paused;
        if (AudioMixer* mixer = player->attached_mixer()) mixer->set_music_paused(paused);
    }
}

void draw_at(const WorldObjects& world, Surface8& s, std::uint32_t shape, std::uint32_t frame, std::int32_t x,
             std::int32_t y) {
    if (const ShapeFrame* f = frame_of(world, shape, frame)) s.draw_frame(*f, x + f->x_offset, y + f->y_offset, false);
}

}  // namespace

void SkipPrompt::open(WorldFeatures& world) {
    // A repeated call while the question is up changes nothing, so it can't reset the selection or
    // restart the delay.
    if (showing) return;
    showing = true;
    selected = no;
    ticks = 0;
    pressed = none;
    set_sound_paused(world, true);
}

void SkipPrompt::close(WorldFeatures& world) {
    showing = false;
    set_sound_paused(world, false);
}

bool SkipPrompt::is_skip_key(std::int32_t k) {
    return k == keys::enter || k == keys::escape || k == ' ';
}

std::int32_t SkipPrompt::key(std::int32_t k) {
    // With a delay of 7 the first key accepted comes at tick 8. Keys before that are dropped, not
    // kept for later.
    if (ticks <= key_delay) return none;
    // With two buttons, a move in any direction is simply a swap.
    if (k == keys::tab || k == keys::up || k == keys::down || k == keys::left || k == keys::right) {
        selected = selected == yes ? no : yes;
        return none;
    }
    if (k == keys::enter || k == ' ') return selected;
    if (k == keys::escape || k == 'n') return no;
    if (k == 'y') return yes;
    return none;
}

std::int32_t SkipPrompt::hit(const WorldObjects& world, std::int32_t sx, std::int32_t sy) const {
    // With too few gump shapes to include the yes button there is nothing to hit. A missing no
    // button is caught by its null frame below.
    if (world.game_data.gumps.count() <= yes_shape) return none;
    const Box b = box_of(world);
    const ShapeFrame* y_f = frame_of(world, yes_shape, 0);
    const ShapeFrame* n_f = frame_of(world, no_shape, 0);
    const std::int32_t top = b.y + buttons_y;
    // The bounds take in the left and top edges but not the right and bottom ones. In a box 125
    // wide at x 97, yes starts at 113 and no ends just before 206.
    if (y_f && sx >= b.x + margin && sx < b.x + margin + y_f->width && sy >= top && sy < top + y_f->height)
        return yes;
    if (n_f && sx >= b.x + b.w - margin - n_f->width && sx < b.x + b.w - margin && sy >= top &&
        sy < top + n_f->height)
        return no;
    return none;
}

void SkipPrompt::button_down(const WorldObjects& world, std::int32_t button, std::int32_t sx,
                             std::int32_t sy) {
    // Another mouse button, or a press off both buttons, clears any earlier press.
    pressed = button == 1 ? hit(world, sx, sy) : none;
    if (pressed != none) selected = pressed;
}

std::int32_t SkipPrompt::button_up(const WorldObjects& world, std::int32_t sx, std::int32_t sy) {
    const std::int32_t was = pressed;
    // The press is forgotten before the checks, so a release that comes too early or elsewhere
    // can't be completed by a later one.
    pressed = none;
    if (was == none || ticks <= key_delay || hit(world, sx, sy) != was) return none;
    return was;
}

void SkipPrompt::pointer_move(const WorldObjects& world, std::int32_t sx, std::int32_t sy) {
    // Moving off the buttons keeps the last selection, so Enter and Space still have an answer to
    // give.
    if (const std::int32_t h = hit(world, sx, sy); h != none) selected = h;
}

void SkipPrompt::paint(const WorldObjects& objects, const WorldScreen& screen, Surface8& surface) const {
    if (!showing) return;
    const Box b = box_of(objects);
    if (frame_of(objects, box_shape, 0))
        draw_at(objects, surface, box_shape, 0, b.x, b.y);
    else
        surface.fill_rect(b.x, b.y, b.w, b.h, 0);
    const Font& font = screen.font(0);
    const std::vector<TextPage> pages = layout_text(font, question, b.w - 16, 0, false);
    const std::vector<std::string>& lines = pages.front().lines;
    // The question's lines stand a little apart, as long as they stay clear of the buttons.
    std::int32_t pitch = font.line_spacing() + question_line_gap;
    // The lines have from row 7 to row 37. Three lines at a spacing of 9 plus the gap of 2 would
    // reach 7 + 33 = 40, so the gap is dropped and they end at 34.
    if (question_top + static_cast<std::int32_t>(lines.size()) * pitch > buttons_y - 1) pitch = font.line_spacing();
    std::int32_t line_y = b.y + question_top + font.y_offset();
    for (const std::string& line : lines) {
        font.draw_text(surface, b.x + (b.w - font.text_width(line)) / 2, line_y, line);
        line_y += pitch;
    }
    draw_at(objects, surface, yes_shape, selected == yes ? 1 : 0, b.x + margin, b.y + buttons_y);
    // The no button is placed from the right edge, so its frame is needed for its width before it
    // can be drawn.
    if (const ShapeFrame* n_f = frame_of(objects, no_shape, 0))
        draw_at(objects, surface, no_shape, selected == no ? 1 : 0, b.x + b.w - margin - n_f->width,
                b.y + buttons_y);
}

}  // namespace vr
