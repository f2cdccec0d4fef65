/*
 * Shows what one container holds as a window, with each item at a place packed into its own y
 * field; painting, hit tests and drops all work from that place. A tick closes the window once its
 * owner is gone, moves it along with the thing that holds it, brings loose items inside the
 * picture's content area and runs a delayed re-layout when it is due. Dragging is decided in
 * drag_over, which picks the target and the preview position, and drop runs it again and uses its
 * results. The two buttons have no stored rectangles: painting, pressing and releasing ask the
 * same functions. Items are kept by id and looked up at each use, and an id that finds nothing is
 * passed over.
 */
#include "gumps/container_gump.h"

#include <algorithm>
#include <memory>
#include <string>

#include "gamedata/blend_table.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/surface8.h"
#include "gumps/container_sort_hooks.h"
#include "gumps/plain_window.h"
#include "world/actor.h"
#include "world/map_hooks.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {
namespace {

// Either flag keeps an item from being drawn, hit by the pointer or taken by TAKE ALL.
constexpr std::uint16_t hidden_flags = item_flag::equipped | item_flag::invisible;
constexpr std::int32_t max_place = 254;  // a place byte; 255 is kept for "no place yet"
// Both bytes are 255 here, a value max_place keeps real places from reaching.
constexpr std::uint16_t no_place = 0xFFFF;
constexpr std::int32_t reach_range = 128;
constexpr char not_now[] = "Not now";
constexpr char too_far[] = "Too far away: walk closer to it first";

const ShapeFrame* item_frame(const WorldObjects& world, const Item& item) {
    const Shape* s = world.game_data.shapes.shape(item.shape);
    return s ? s->frame(item.frame) : nullptr;
}

bool flipped(const Item& item) {
    return item.flags & item_flag::flipped;
}

// The hot spot's x offset from the frame's left edge as drawn.
std::int32_t hot_x(const ShapeFrame& f, bool mirrored) {
    // Mirroring moves column c to width - 1 - c: in a frame 20 wide, a hot spot at 4 is drawn at
    // 15.
    return mirrored ? f.width - 1 - f.x_offset : f.x_offset;
}

// Kept for the run: building it is costly and the palette never changes.
const BlendTable& blend_table(const WorldObjects& world) {
    static std::unique_ptr<BlendTable> table = build_blend_table(world.game_data.palette8);
    return *table;
}

bool is_bag(const WorldObjects& world, std::uint16_t id) {
    return world.type_flags_of(id).family() == item_family::container;
}

}  // namespace

ContainerGump::ContainerGump(const WorldRoles& world, std::uint16_t owner_id, std::uint32_t gump_shape)
    : Gump(world),
      features(world.features),
      processes(world.processes),
      talk(world.talk),
      motion(world.motion),
      map_hooks(world.map_hooks) {
    owner = owner_id;
    shape = gump_shape;
    draggable = true;
    close_on_reset = true;
    // Without a usable picture size the window is 100 by 60, which with the 8-pixel border used
    // below leaves a content area of 84 by 44.
    if (!gump_shape_size(objects, gump_shape, w, h)) {
        w = 100;
        h = 60;
    }
    const auto& pages = objects.game_data.gump_pages;
    // A page rectangle with no width or height is passed over, since an empty content area would
    // leave nowhere to put items.
    if (gump_shape < pages.size() && pages[gump_shape].left < pages[gump_shape].right &&
        pages[gump_shape].top < pages[gump_shape].bottom) {
        const GumpPage& p = pages[gump_shape];
        area_x = p.left;
        area_y = p.top;
        area_w = p.right - p.left;
        area_h = p.bottom - p.top;
    } else {
        area_x = 8;
        area_y = 8;
        area_w = w - 16;
        area_h = h - 16;
    }
}

// Centres the window above the root holder of the owner, so the window of a bag being carried
// follows its carrier. Does nothing when there is no root, and the window stays where it is.
void ContainerGump::place_near_item() {
    const std::uint16_t root = objects.root_container(owner);
    if (root == 0) return;
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    screen.screen_position(root, sx, sy);
    const std::int32_t d = sx - w / 2;
    const std::int32_t e = sy - 8 * objects.type_flags_of(root).footprint_z() - h - 16;
    // Only the first placing is held on the 320 x 200 screen, and the correction is kept as an
    // offset. With w 100 and sx 10, d is -40 and offset_x becomes 40, so x is 0; when the holder
    // later stands at sx 60, x is 50. From then on the window follows the holder, even off the
    // screen.
    if (!placed) {
        const std::int32_t l = w < 320 ? 320 - w : 0;
        const std::int32_t m = h < 200 ? 200 - h : 0;
        offset_x = std::min(std::max(d, 0), l) - d;
        offset_y = std::min(std::max(e, 0), m) - e;
        placed = true;
    }
    x = d + offset_x;
    y = e + offset_y;
}

void ContainerGump::scatter_items() {
    const Item* container = objects.objects.find(owner);
    if (!container) return;
    const std::vector<std::uint16_t> inside = container->contents;
    for (std::uint16_t id : inside) {
        Item* item = objects.objects.find(id);
        if (!item || (item->flags & item_flag::equipped)) continue;
        const ShapeFrame* f = item_frame(objects, *item);
        if (!f) continue;
        // hx to ux is the range of hot spots that keep the whole frame inside the area. For an
        // area 84 wide and a frame 20 wide with its hot spot at 4, it is 4 to 68, which puts the
        // left edge between 0 and 64.
        const std::int32_t hx = hot_x(*f, flipped(*item));
        const std::int32_t hy = f->y_offset;
        const std::int32_t ux = hx + area_w - f->width;
        const std::int32_t uy = hy + area_h - f->height;
        std::int32_t px = 0;
        std::int32_t py = 0;
        // An item without a place gets a random one. Others keep theirs but are still clamped
        // below, so a place that does not suit this picture is put right at the next tick.
        if ((item->y & 0xFFFF) == no_place) {
            px = hx + processes.random(ux > hx ? ux - hx + 1 : 1);
            py = hy + processes.random(std::max(uy, hy) - hy + 1);
        } else {
            px = item->y & 0xFF;
            py = (item->y >> 8) & 0xFF;
        }
        // The inner clamp keeps the frame in the area; its upper bound is raised to hx because
        // std::clamp needs ordered bounds, which a frame larger than the area would break. The
        // outer one makes the place fit a byte and keeps 255 free.
        px = std::clamp(std::clamp(px, hx, std::max(hx, ux)), 0, max_place);
        py = std::clamp(std::clamp(py, hy, std::max(hy, uy)), 0, max_place);
        // x is the low byte and y the high one: the place 10, 20 is stored as 5130.
        item->y = px | (py << 8);
    }
}

void ContainerGump::tick() {
    if (!objects.objects.find(owner) || !objects.is_container(owner)) {
        closed = true;
        return;
    }
    place_near_item();
    scatter_items();
    if (resort_countdown <= 0) return;
    // The re-layout waits while one of the listed processes is live, but no longer than the
    // countdown. With a countdown of 3 and a process that never ends it runs on the third tick;
    // with nothing live it runs at once.
    if (!pending_pids.empty()) {
        bool alive = false;
        for (std::uint16_t pid : pending_pids)
            if (const Process* p = processes.kernel.get_process(pid); p && p->live()) alive = true;
        if (alive) {
            --resort_countdown;
            if (resort_countdown > 0) return;
        }
    }
    // Cleared before the call, so that a new wait set during the re-layout would not be wiped.
    resort_countdown = 0;
    pending_pids.clear();
    container_relayout(*this);
}

// The dragged item is left out, so it is neither drawn nor found at its old place while it is on
// the pointer.
bool ContainerGump::shown(const Item& item) const {
    return item.objid != dragged_item && !(item.flags & hidden_flags);
}

bool ContainerGump::plain() const {
    return shape != 0 && picture_missing(*this, shape, frame, "container");
}

void ContainerGump::paint(Surface8& surface) {
    if (plain())
        draw_plain_panel(surface, objects, x, y, w, h);
    else
        Gump::paint(surface);
    const Item* container = objects.objects.find(owner);
    if (!container) return;
    // Keeps items and the preview from spilling over the window's frame. It must be undone before
    // the buttons are drawn, as they can lie outside this area.
    surface.set_clip(x + area_x, y + area_y, area_w, area_h);
    // The order of the contents is the drawing order, so the last item lies on top; item_at walks
    // the list backwards to agree with this.
    for (std::uint16_t id : container->contents) {
        const Item* item = objects.objects.find(id);
        if (!item || !shown(*item)) continue;
        const ShapeFrame* f = item_frame(objects, *item);
        if (!f) continue;
        surface.draw_frame(*f, x + area_x + (item->y & 0xFF), y + area_y + ((item->y >> 8) & 0xFF),
                           flipped(*item));
    }
    // Drawn after the items so that the blended picture lies over them. The preview position is
    // relative to the window, not to the content area.
    if (const Item* preview = preview_item ? objects.objects.find(preview_item) : nullptr)
        if (const ShapeFrame* f = item_frame(objects, *preview))
            surface.draw_frame(*f, x + preview_x, y + preview_y, flipped(*preview), nullptr,
                               &blend_table(objects));
    surface.set_clip(0, 0, surface.width(), surface.height());
    ButtonRect r;
    if (sort_button_rect(r)) draw_button(surface, r, "SORT", sort_down);
    if (take_all_button_rect(r)) draw_button(surface, r, "TAKE ALL", take_all_down);
}

void ContainerGump::draw_button(Surface8& surface, const ButtonRect& r, const char* label,
                                bool pressed) const {
    const std::int32_t bx = x + r.x;
    const std::int32_t by = y + r.y;
    const ShapeFrame* f = gump_frame(button_shape, pressed ? 1 : 0);
    // The stretching below needs at least 8 columns and rows of exactly button_height, or it would
    // read outside the frame's pixels; anything else gets a plain filled box.
    if (!f || f->width < 8 || f->height != button_height) {
        surface.fill_rect(bx, by, r.w, r.h, 230);
    } else {
        // Stretched: three columns of the left end, the fourth repeated, the last two at the right end.
        ShapeFrame wide;
        wide.width = r.w;
        wide.height = button_height;
        wide.pixels.resize(static_cast<std::size_t>(r.w) * button_height);
        for (std::int32_t row = 0; row < button_height; ++row)
            for (std::int32_t col = 0; col < r.w; ++col) {
                // For a button 40 wide made from a frame 12 wide, columns 0 to 2 are copied, 3 to
                // 37 repeat column 3, and 38 and 39 come from 10 and 11.
                std::int32_t from = 3;
                if (col < 3)
                    from = col;
                else if (col >= r.w - 2)
                    from = f->width - (r.w - col);
                wide.pixels[static_cast<std::size_t>(row * r.w + col)] =
                    f->pixels[static_cast<std::size_t>(row * f->width + from)];
            }
        surface.draw_frame(wide, bx, by, false);
    }
    const Font& font = screen.font(4);
    // Without the font the button stays blank; the rectangle functions then use fixed widths, so
    // it can still be pressed.
    if (!font.shape()) return;
    const std::int32_t p = pressed ? 1 : 0;
    font.draw_text(surface, bx + p + (r.w - font.text_width(label)) / 2,
                   by + p + (button_height - font.height()) / 2 + font.y_offset(), label);
}

// Gives the rectangle relative to the window. When it returns false, r is not to be used.
bool ContainerGump::sort_button_rect(ButtonRect& r) const {
    if (!is_container_window()) return false;
    const Font& font = screen.font(4);
    r.w = font.shape() ? font.text_width("SORT") + 9 : 29;
    r.h = button_height;
    r.x = std::max(0, area_x + area_w - r.w);
    // The button goes below the content area if the window has 13 pixels to spare there, otherwise
    // above it. With area_y 8, area_h 44 and h 60, 60 is less than 65, so r.y becomes -5 and is
    // lifted to 0 by the next line.
    r.y = h < area_y + area_h + 13 ? area_y - 13 : area_y + area_h + 2;
    r.y = std::max(0, r.y);
    return true;
}

// Decides both whether TAKE ALL is offered and whether a double click takes an item. The test is
// on the root holder, so a bag deep inside a party member's belongings counts as the party's own.
bool ContainerGump::takes_to_backpack() const {
    if (owner == avatar_id || !objects.objects.find(owner)) return false;
    const std::uint16_t root = objects.root_container(owner);
    if (root == avatar_id || (features.party && features.party->in_party(root))) return false;
    return static_cast<bool>(screen.take_item_hook);
}

bool ContainerGump::take_all_button_rect(ButtonRect& r) const {
    if (!takes_to_backpack()) return false;
    const Font& font = screen.font(4);
    r.w = font.shape() ? font.text_width("TAKE ALL") + 9 : 45;
    r.h = button_height;
    ButtonRect sort;
    if (sort_button_rect(sort)) {
        r.y = sort.y;
        // Keeps a gap of 3 pixels to the left of SORT. At sort.x 49 and r.w 45 the button starts
        // at 1; with any less room it is held at the window's edge.
        r.x = sort.x - r.w < 4 ? 0 : sort.x - r.w - 3;
    } else {
        r.x = std::max(0, area_x + area_w - r.w);
        r.y = area_y + area_h + 2;
    }
    return true;
}

bool ContainerGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    ButtonRect r;
    // Only notes where the press began; the work is done in mouse_up. Both flags are set anew on
    // every press, so one left from an earlier press does not survive.
    take_all_down = button == 1 && take_all_button_rect(r) && r.contains(lx, ly);
    sort_down = button == 1 && sort_button_rect(r) && r.contains(lx, ly);
    return true;
}

void ContainerGump::mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    ButtonRect r;
    if (take_all_down) {
        // The press is dropped before anything else, and the action follows only if the release is
        // over the same button, so sliding off it cancels.
        take_all_down = false;
        if (button == 1 && take_all_button_rect(r) && r.contains(lx, ly)) take_all();
    } else if (sort_down) {
        sort_down = false;
        if (button == 1 && sort_button_rect(r) && r.contains(lx, ly)) container_sort(*this);
    }
}

std::int32_t ContainerGump::take_all() {
    const Item* container = objects.objects.find(owner);
    if (!container || !screen.take_item_hook) return 0;
    // Reach is judged once for the container, so a refusal gives one message instead of one for
    // each item.
    if (!can_take(owner)) {
        screen.show_pointer_message(talk.avatar_stasis ? not_now : too_far);
        return 0;
    }
    // The ids are gathered first because the hook may take entries out of the very list being
    // walked.
    std::vector<std::uint16_t> items;
    for (std::uint16_t id : container->contents)
        if (const Item* item = objects.objects.find(id); item && !(item->flags & hidden_flags))
            items.push_back(id);
    std::int32_t taken = 0;
    std::int32_t left = 0;
    std::string reason;
    bool have_reason = false;
    for (std::uint16_t id : items) {
        if (screen.take_item_hook(id)) {
            ++taken;
            continue;
        }
        ++left;
        if (!have_reason) {
            // status_text is copied at the first refusal, before a later call can replace it, and
            // stands as the reason for all that was left.
            reason = screen.status_text;
            have_reason = true;
        }
    }
    if (left > 0)
        screen.show_pointer_message("Took " + std::to_string(taken) + ", left " + std::to_string(left) +
                                    ": " + reason);
    else if (items.empty())
        screen.show_pointer_message("Nothing to take");
    return taken;
}

// Returns the topmost visible item at a point relative to the window, or 0 when there is none.
std::uint16_t ContainerGump::item_at(std::int32_t lx, std::int32_t ly) {
    const Item* container = objects.objects.find(owner);
    if (!container) return 0;
    if (lx < area_x || ly < area_y || lx >= area_x + area_w || ly >= area_y + area_h) return 0;
    for (auto it = container->contents.rbegin(); it != container->contents.rend(); ++it) {
        const Item* item = objects.objects.find(*it);
        if (!item || !shown(*item)) continue;
        const ShapeFrame* f = item_frame(objects, *item);
        if (!f) continue;
        const bool mirrored = flipped(*item);
        const std::int32_t left = area_x + (item->y & 0xFF) - hot_x(*f, mirrored);
        const std::int32_t top = area_y + ((item->y >> 8) & 0xFF) - f->y_offset;
        std::int32_t col = lx - left;
        const std::int32_t row = ly - top;
        if (col < 0 || row < 0 || col >= f->width || row >= f->height) continue;
        // Turns the column on screen back into the stored picture's column: in a mirrored frame 20
        // wide, column 3 is read from 16.
        if (mirrored) col = f->width - 1 - col;
        // A transparent pixel does not count as a hit, so the search goes on to the items beneath.
        if (f->pixels[static_cast<std::size_t>(row * f->width + col)] != ShapeFrame::transparent) return *it;
    }
    return 0;
}

bool ContainerGump::item_screen_pos(std::uint16_t id, std::int32_t& sx, std::int32_t& sy) {
    const Item* item = objects.objects.find(id);
    if (!item || item->parent != owner) return false;
    // This is where the hot spot lies, not the frame's corner. Items in a bag within this
    // container are refused by the parent test above.
    sx = x + area_x + (item->y & 0xFF);
    sy = y + area_y + ((item->y >> 8) & 0xFF);
    return true;
}

bool ContainerGump::hit_test(std::int32_t lx, std::int32_t ly) {
    ButtonRect r;
    // The buttons are tested on their own because they may lie where the picture has no pixels;
    // the plain panel likewise has no picture to test and counts as a full rectangle.
    if ((sort_button_rect(r) && r.contains(lx, ly)) || (take_all_button_rect(r) && r.contains(lx, ly)))
        return true;
    if (Gump::hit_test(lx, ly)) return true;
    if (plain() && lx >= 0 && ly >= 0 && lx < w && ly < h) return true;
    return item_at(lx, ly) != 0;
}

// The item is ignored: reach is measured to the owner, so the answer is the same for everything in
// the window.
bool ContainerGump::can_take(std::uint16_t) {
    if (talk.avatar_stasis) return false;
    return motion.can_reach(avatar_id, owner, reach_range);
}

void ContainerGump::click(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1 || talk.avatar_stasis) return;
    if (const std::uint16_t item = item_at(lx, ly))
        objects.call_usecode_event(item, WorldObjects::event_look);
}

void ContainerGump::double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1 || talk.avatar_stasis) return;
    ButtonRect r;
    // Without this a quick double press on a button would pass for a double click on empty space
    // and use the owner.
    if ((sort_button_rect(r) && r.contains(lx, ly)) || (take_all_button_rect(r) && r.contains(lx, ly)))
        return;
    const std::uint16_t item = item_at(lx, ly);
    if (item == 0) {
        const Item* container = objects.objects.find(owner);
        const Actor* actor = container ? container->as_actor() : nullptr;
        if (actor && (actor->actor_flags & actor_flag::dead))
            closed = true;
        else if (owner != avatar_id)
            objects.use_item(owner);
        return;
    }
    // A container inside is not taken by a double click but used, like an item in the party's own
    // windows.
    if (takes_to_backpack() && !is_bag(objects, item)) {
        if (can_take(item))
            screen.take_item_hook(item);
        else
            screen.show_pointer_message(too_far);
        return;
    }
    objects.use_item(item);
}

// Returns 0 when the item cannot go here, with the reason in text if the move check gave one, and
// 2 when it can. On success drop_target, preview_x and preview_y are set for paint and drop.
std::int32_t ContainerGump::drag_over(std::uint16_t id, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
                                      std::int32_t gdy) {
    // Cleared first, so that every early return leaves no preview from an earlier position.
    preview_item = 0;
    text.clear();
    const Item* item = objects.objects.find(id);
    const ShapeFrame* f = item ? item_frame(objects, *item) : nullptr;
    if (!f) return 0;
    // lx - gdx is where the hot spot would fall; the frame's left edge follows from it, with the
    // mirrored case matching hot_x.
    const std::int32_t left = flipped(*item) ? lx - gdx + f->x_offset - f->width + 1 : lx - gdx - f->x_offset;
    // The frame is pushed back until it lies wholly in the area; one as wide as the area or wider
    // is centred instead.
    const std::int32_t new_left = f->width < area_w
                                      ? std::min(area_x + area_w - f->width, std::max(area_x, left))
                                      : area_x + (area_w - f->width) / 2;
    const std::int32_t new_top =
        f->height < area_h ? std::min(area_y + area_h - f->height, std::max(area_y, ly - gdy - f->y_offset))
                           : area_y + (area_h - f->height) / 2;
    std::uint16_t target = owner;
    // The bag under the pointer becomes the target in place of the owner. The item itself is
    // excluded, as it cannot go into itself.
    if (const std::uint16_t under = item_at(lx, ly); under != 0 && under != id && is_bag(objects, under) &&
                                                     !(objects.type_flags_of(under).bytes[0] & 0x08)) {
        const Item* bag = objects.objects.find(under);
        if (bag && !bag->as_actor()) target = under;
    }
    text = objects.move_into_container_check(id, target);
    if (!text.empty()) return 0;
    drop_target = target;
    preview_item = id;
    // lx - gdx - left is the hot spot's distance from the frame's left edge, mirrored or not, so
    // this is the hot spot after the push into the area.
    preview_x = new_left + (lx - gdx - left);
    preview_y = new_top + f->y_offset;
    return 2;
}

void ContainerGump::drag_leave() {
    preview_item = 0;
}

namespace {

// Moves an item to the end of its holder's list, so it is drawn above the others.
void move_to_end(WorldObjects& world, std::uint16_t container, std::uint16_t id) {
    Item* holder = world.objects.find(container);
    if (!holder) return;
    auto& list = holder->contents;
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(id);
}

}  // namespace

bool ContainerGump::drop(std::uint16_t id, std::int32_t lx, std::int32_t ly, std::int32_t gdx,
                         std::int32_t gdy) {
    // Run again so that the drop obeys the same checks as the preview and drop_target and the
    // position belong to this very point.
    const std::int32_t verdict = drag_over(id, lx, ly, gdx, gdy);
    preview_item = 0;
    Item* item = objects.objects.find(id);
    if (verdict == 0 || !item) return false;
    if (drop_target == owner) {
        // Turns the window position into a place in the content area: preview_x 30 with area_x 8
        // is stored as 22.
        const std::int32_t px = std::clamp(preview_x - area_x, 0, max_place);
        const std::int32_t py = std::clamp(preview_y - area_y, 0, max_place);
        // An item already lying loose in this container needs no move, only a new place on top. An
        // equipped one has the same parent but must still go through the move.
        if (item->parent != owner || (item->flags & item_flag::equipped)) {
            if (!objects.move_to_container(id, owner, true, true)) return false;
        } else {
            move_to_end(objects, owner, id);
        }
        // Written last and on a fresh lookup, so the chosen place stands whatever the move did to
        // the item.
        if (Item* moved = objects.objects.find(id)) moved->y = px | (py << 8);
        return true;
    }
    // Read before the move, since afterwards the parent would be the target in either case.
    const bool was_parent = item->parent == drop_target;
    if (!objects.move_to_container(id, drop_target, true, true)) return false;
    if (was_parent) move_to_end(objects, drop_target, id);
    return true;
}

void ContainerGump::on_close() {
    Item* container = objects.objects.find(owner);
    if (!container) return;
    container->flags &= static_cast<std::uint16_t>(~item_flag::gump_open);
    // A copy, so that the walk does not depend on what the hook below does to the container's
    // list.
    const std::vector<std::uint16_t> inside = container->contents;
    for (std::uint16_t id : inside) {
        // Windows of containers inside this one close with it.
        if (ContainerGump* inner = screen.gumps.container_gump_for(id)) inner->closed = true;
        Item* item = objects.objects.find(id);
        if (!item || !(item->flags & item_flag::fast_area)) continue;
        map_hooks.on_leave_fast_area(*item);
        // Looked up again because the item may be gone after the hook; the old pointer must not be
        // used.
        if (Item* still = objects.objects.find(id))
            still->flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
    }
}

void ContainerGump::save(SaveWriter& out) const {
    Gump::save(out);
    // The cast keeps negative offsets: -40 is written as 4294967256 and load's cast turns it back.
    // load must read these fields in the same order.
    out.put_u32(static_cast<std::uint32_t>(offset_x));
    out.put_u32(static_cast<std::uint32_t>(offset_y));
    out.put_flag(placed);
}

bool ContainerGump::load(SaveReader& in) {
    Gump::load(in);
    offset_x = static_cast<std::int32_t>(in.read_u32());
    offset_y = static_cast<std::int32_t>(in.read_u32());
    // Restored along with the offsets so that place_near_item keeps them instead of placing the
    // window afresh.
    placed = in.read_flag();
    return !in.bad();
}

}  // namespace vr
