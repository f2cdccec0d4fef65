// Intrinsics that reach the player and other scripts: target picks, barks, answer menus, sliders,
// container and reading windows, usecode events, and the eggs' fields and monster hatching.
#include <memory>
#include <string>

#include "combat/item_powers.h"
#include "game/intrinsics.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gumps/windows.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/intrinsic_support.h"
#include "world/world.h"

namespace vr {
namespace {

using namespace intrinsic;

// Used by event_use for every dead character's window, whatever its own shape.
constexpr std::uint16_t dead_body_gump_shape = 12;
constexpr std::uint16_t book_gump_shape = 6;
constexpr std::uint16_t scroll_gump_shape = 19;
// Monster eggs keep the monster's shape in the low 11 bits of their quality.
constexpr std::uint16_t monster_shape_mask = 0x7FF;
// Hatched monsters are kept across map changes and go when they leave the fast area.
constexpr std::uint16_t hatched_monster_flags = 0x0002 | item_flag::kept | item_flag::transient;

// Unscoped so that the values convert to the plain integer kind that open_reader_gump takes.
enum ReaderKind : std::int32_t { reader_book = 0, reader_scroll = 1, reader_grave = 2, reader_plaque = 3 };

std::uint8_t family_of(const WorldObjects& world, const Item& item) {
    return world.game_data.type_flags.lookup(item.shape).family();
}

// The reader intrinsics take the item's id without looking it up; the window decides what to show.
Body reader(std::int32_t kind, std::uint16_t fixed_shape) {
    // Both values are captured by copy, so one factory yields four independent bodies.
    return [kind, fixed_shape](World& world, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t id = item_id(args);
        // The fixed shape decides the argument layout. With one, the script passes just the text,
        // at 4; with 0, the window shape sits at 4 and the text moves to 6.
        if (fixed_shape != 0) return world.open_reader_gump(kind, id, fixed_shape, args.string_at(4));
        return world.open_reader_gump(kind, id, u16(args, 4), args.string_at(6));
    };
}

// An egg field read or written through the item; nothing for a missing item.
template <typename Fn>
Body with_item(Fn fn) {
    // Looking the item up here lets the wrapped function take a reference without a null test. A
    // missing item gives 0, which for the getters looks the same as a field holding 0.
    return [fn](World& world, IntrinsicArgs& args) -> std::uint16_t {
        Item* item = item_arg(world, args);
        return item ? fn(world, args, *item) : 0;
    };
}

// Returns the new monster's id, or 0 when nothing hatched: a wrong item family, no shape, an egg
// taken over by the stages, a failed creation or a blocked place.
std::uint16_t hatch_monster(World& world, Item& egg) {
    if (family_of(world, egg) != item_family::monster_egg) return 0;
    // A quality of 0x0805 gives shape 5, since the bits above the low 11 are dropped.
    const std::uint16_t shape = egg.quality & monster_shape_mask;
    if (shape == 0) return 0;
    // The stages, when present, can claim the egg here, before any monster exists that would have
    // to be undone.
    if (world.stages && world.stages->empty_egg_hatch(egg)) return 0;
    // Everything still needed from the egg is copied now; after the monster is created the egg
    // reference is not read again, so it does not matter if the egg goes away.
    const std::uint16_t egg_id = egg.objid;
    const std::int32_t x = egg.x;
    const std::int32_t y = egg.y;
    const std::int32_t z = egg.z;
    const std::uint8_t map_byte = egg.mapnum;

    const std::uint16_t id = world.create_monster(shape, 0);
    Item* made = world.objects.find(id);
    if (!made || !made->as_actor()) return 0;
    // Set before the move, so that scripts run by the move already see the flags.
    made->flags |= hatched_monster_flags;
    // The monster already exists at this point, so a blocked place must destroy it again or it
    // would be left behind without a position.
    if (!world.collision.shape_fits_at(shape, x, y, z, 0).free) {
        log_line("monster egg %u: shape %u cannot exist at %d,%d,%d", egg_id, shape, x, y, z);
        world.destroy_item(id);
        return 0;
    }
    world.move_item(id, x, y, z, true);
    // The egg's map byte holds two numbers: the activity in the low 3 bits and the monster id in
    // the upper 5. A byte of 43 means activity 3 and monster id 5.
    const std::int32_t activity = map_byte & 7;
    log_line("monster egg %u hatched %u (shape %u, activity %d) at %d,%d,%d", egg_id, id, shape,
             activity, x, y, z);
    // Comes last, so the activity starts with the monster already standing at the egg's place.
    world.set_activity(id, activity);
    return id;
}

void register_windows(IntrinsicTable& table) {
    add(table, 0x00, "target_pick_item", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t pid = w.notify();
        // The hook gets the same process id that the script receives, and is skipped when no
        // process made the call.
        if (args.process) item_powers::on_target_pick(w, w, w, *args.process, pid);
        return pid;
    });
    add(table, 0x49, "item_bark", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        std::string text = args.string_at(4);
        const std::uint16_t id = item_id(args);
        if (args.process) {
            item_powers::status_text(w, w, *args.process, text);
            // A nonzero result is returned in place of the bark's own and item_bark is not called
            // here; on 0 the bark goes ahead at once.
            if (const std::uint16_t delay = w.talk.pace_bark(*args.process, id, text)) return delay;
        }
        return w.talk.item_bark(id, text);
    });
    add(table, 0x4A, "item_ask", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t item = args.process ? args.process->item : 0;
        const std::uint16_t caller = args.process ? args.process->pid : 0;
        const std::uint16_t pid = w.talk.item_ask(u16(args, 4), item, caller);
        // The talk fields change only when the question was really put up, so a failed call leaves
        // the earlier conversation's process and item in place.
        if (pid != 0) {
            w.talk.talk_pid = caller;
            w.talk.talk_item = item;
        }
        return pid;
    });
    add(table, 0x4B, "item_get_slider", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::int16_t lo = i16(args, 4);
        const std::int16_t hi = i16(args, 6);
        // With the automatic interface there is nobody to move the slider, so the upper end is the
        // answer and the caller does not wait.
        if (w.auto_ui) return static_cast<std::uint16_t>(hi);
        auto slider = std::make_unique<SliderGump>(w, lo, hi, i16(args, 8), lo);
        // The caller's id must be stored before the next line, which hands the slider over and
        // leaves this pointer empty.
        slider->waiting_pid = args.process ? args.process->pid : 0;
        w.gumps.add(std::move(slider));
        // Marks the caller as waiting while the slider is open; the low end returned below is the
        // immediate result, not the player's choice.
        if (args.process) args.process->waiting = true;
        return static_cast<std::uint16_t>(lo);
    });
    add(table, 0x4C, "item_open_gump",
        with_item([](World& w, IntrinsicArgs& args, Item& item) -> std::uint16_t {
            w.open_container_gump(item.objid, u16(args, 4));
            return 0;
        }));
    add(table, 0x4D, "item_close_gump", with_item([](World& w, IntrinsicArgs&, Item& item) -> std::uint16_t {
            w.close_item_gump(item.objid);
            return 0;
        }));
    add(table, 0xB4, "close_item_gumps", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        w.gumps.close_transient();
        // Starts at 1 because id 0 stands for no item. The open mark is cleared on every object
        // found, not just on those whose window was closed above.
        for (std::size_t id = 1; id < w.objects.size(); ++id)
            if (Item* item = w.objects.find(static_cast<std::uint32_t>(id)))
                item->flags &= static_cast<std::uint16_t>(~item_flag::gump_open);
        return 0;
    });
    add(table, 0x6E, "read_book", reader(reader_book, book_gump_shape));
    add(table, 0x6F, "read_scroll", reader(reader_scroll, scroll_gump_shape));
    // The 0 means no fixed shape, so graves and plaques take their window shape from the script.
    add(table, 0x70, "read_grave", reader(reader_grave, 0));
    add(table, 0x71, "read_plaque", reader(reader_plaque, 0));
}

void register_events(IntrinsicTable& table) {
    add(table, 0x5C, "event_look", with_item([](World& w, IntrinsicArgs&, Item& item) {
            return w.call_usecode_event(item.objid, World::event_look);
        }));
    add(table, 0x5D, "event_use", with_item([](World& w, IntrinsicArgs&, Item& item) -> std::uint16_t {
            const Actor* actor = item.as_actor();
            // The living, and items that are not characters, run their own use script.
            if (!actor || !(actor->actor_flags & actor_flag::dead))
                return w.call_usecode_event(item.objid, World::event_use);
            // Using a dead body toggles its window: an open one closes, otherwise the body opens
            // as a container. No use event is run.
            if (w.gumps.container_gump_for(item.objid))
                w.close_item_gump(item.objid);
            else
                w.open_container_gump(item.objid, dead_body_gump_shape);
            return 0;
        }));
    add(table, 0x61, "event_got_hit", with_item([](World& w, IntrinsicArgs& args, Item& item) {
            return w.call_event_u16x2(item.objid, World::event_got_hit, u16(args, 4), u16(args, 6));
        }));
    add(table, 0x6D, "event_guardian_bark", with_item([](World& w, IntrinsicArgs& args, Item& item) {
            constexpr std::uint32_t event_guardian_bark = 0x15;
            return w.call_event_u16(item.objid, event_guardian_bark, u16(args, 4));
        }));
    add(table, 0x67, "event_enter_fast_area",
        with_item([](World& w, IntrinsicArgs&, Item& item) -> std::uint16_t {
            // An item already marked as inside the fast area does not get the event twice.
            if (item.flags & item_flag::fast_area) return 0;
            const std::uint16_t id = item.objid;
            w.on_enter_fast_area(item);
            // Entering may have removed the item, so it is found again by id before the mark is
            // set.
            if (Item* still = w.objects.find(id)) still->flags |= item_flag::fast_area;
            return 0;
        }));
}

void register_eggs(IntrinsicTable& table) {
    // One byte, npcnum, packs both ranges, x in the high four bits and y in the low four: 0x53
    // means x 5 and y 3.
    add(table, 0x72, "egg_get_x_range",
        with_item([](World&, IntrinsicArgs&, Item& egg) -> std::uint16_t { return egg.npcnum >> 4; }));
    add(table, 0x73, "egg_get_y_range",
        with_item([](World&, IntrinsicArgs&, Item& egg) -> std::uint16_t { return egg.npcnum & 0x0F; }));
    add(table, 0x74, "egg_set_x_range",
        with_item([](World&, IntrinsicArgs& args, Item& egg) -> std::uint16_t {
            // Keeps y and replaces x, of which four bits survive: setting 0x12 on 0x53 gives 0x12
            // * 16 = 0x120, cut to 0x20, and so 0x23.
            egg.npcnum = static_cast<std::uint8_t>((egg.npcnum & 0x0F) | ((u8(args, 4) * 16) & 0xFF));
            return 0;
        }));
    add(table, 0x75, "egg_set_y_range",
        with_item([](World&, IntrinsicArgs& args, Item& egg) -> std::uint16_t {
            // The mirror case: setting 0x12 on 0x53 keeps the 5 and stores 2, giving 0x52.
            egg.npcnum = static_cast<std::uint8_t>((egg.npcnum & 0xF0) | (u8(args, 4) & 0x0F));
            return 0;
        }));
    add(table, 0x76, "egg_get_id",
        with_item([](World&, IntrinsicArgs&, Item& egg) -> std::uint16_t { return egg.mapnum; }));
    // The id takes the whole map byte, so on a monster egg this also changes the activity and
    // monster id that are read from it.
    add(table, 0x77, "egg_set_id", with_item([](World&, IntrinsicArgs& args, Item& egg) -> std::uint16_t {
            egg.mapnum = u8(args, 4);
            return 0;
        }));
    add(table, 0x79, "monster_egg_hatch",
        with_item([](World& w, IntrinsicArgs&, Item& egg) { return hatch_monster(w, egg); }));
    add(table, 0x7A, "monster_egg_get_mon_id",
        with_item([](World& w, IntrinsicArgs&, Item& egg) -> std::uint16_t {
            // The upper 5 bits of the map byte, 0 to 31; other item families give 0.
            return family_of(w, egg) == item_family::monster_egg ? egg.mapnum >> 3 : 0;
        }));
}

}  // namespace

void register_interface_intrinsics(IntrinsicTable& table) {
    register_windows(table);
    register_events(table);
    register_eggs(table);
}

}  // namespace vr
