/*
 * Turns a usecode call's raw arguments into world objects and points, and wraps intrinsic bodies
 * for the table. A pointer argument is dereferenced to a 16-bit object id, looked up among the
 * world's objects and, for characters, narrowed through `as_actor`. A body entered with `add` gets
 * its World from the calling machine at each call, so the table entry is tied to no World.
 */
#include "world/intrinsic_support.h"

#include <array>

#include "usecode/uc_machine.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr::intrinsic {

Item* object(WorldObjects& world, std::uint32_t id) {
    return world.objects.find(id);
}

Actor* actor(WorldObjects& world, std::uint32_t id) {
    Item* item = object(world, id);
    return item ? item->as_actor() : nullptr;
}

std::uint16_t item_id(const IntrinsicArgs& args, std::uint32_t offset) {
    return args.deref_u16(offset);
}

Item* item_arg(WorldObjects& world, const IntrinsicArgs& args, std::uint32_t offset) {
    return object(world, item_id(args, offset));
}

Actor* actor_arg(WorldObjects& world, const IntrinsicArgs& args, std::uint32_t offset) {
    return actor(world, item_id(args, offset));
}

bool read_point(const IntrinsicArgs& args, std::uint32_t offset, UCPoint& out) {
    std::array<std::uint8_t, 5> bytes{};
    // `out` is written only after all five bytes were read, so on failure the caller's point keeps
    // its old values.
    if (!args.machine || !args.machine->read_through(args.pointer_at(offset), bytes)) return false;
    // Low byte first: bytes 0x34, 0x12 give x = 0x1234; `write_point` splits it the same way.
    out.x = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    out.y = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
    out.z = bytes[4];
    return true;
}

bool write_point(const IntrinsicArgs& args, std::uint32_t offset, const UCPoint& point) {
    const std::array<std::uint8_t, 5> bytes = {
        static_cast<std::uint8_t>(point.x), static_cast<std::uint8_t>(point.x >> 8),
        static_cast<std::uint8_t>(point.y), static_cast<std::uint8_t>(point.y >> 8), point.z};
    return args.write_through(offset, bytes);
}

void add(IntrinsicTable& table, std::uint16_t number, const char* name, Body body) {
    // Bodies write item fields in place, shapes among them: the map's scan candidates are taken
    // afresh after any call, and before it for a body that searches after writing.
    table.set(
        number,
        [body = std::move(body)](IntrinsicArgs& args) {
            // The cast is unchecked, so the machine must be set and its host must really be a
            // World.
            World& world = static_cast<World&>(*args.machine->host);
            world.map.note_shapes_changed();
            const std::uint16_t answer = body(world, args);
            world.map.note_shapes_changed();
            return answer;
        },
        name);
}

}  // namespace vr::intrinsic
