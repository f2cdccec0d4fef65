#pragma once
#include <cstdint>
#include <functional>

#include "usecode/intrinsic_args.h"

namespace vr {

class World;
class WorldObjects;
class Item;
class Actor;
struct IntrinsicTable;

// The conventions every intrinsic body follows: arguments by byte offset (0 past the call's bytes),
// the item argument as a usecode pointer at offset 0, objects that are missing or of the wrong kind
// making the call do nothing, and 5-byte points in usecode memory.
namespace intrinsic {

// A point in usecode memory: x and y as u16, z as u8, little-endian.
struct UCPoint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
};

inline std::uint16_t u16(const IntrinsicArgs& args, std::uint32_t offset) {
    return args.u16_at(offset);
}
inline std::int16_t i16(const IntrinsicArgs& args, std::uint32_t offset) {
    return static_cast<std::int16_t>(args.u16_at(offset));
}
// A byte argument is the low byte of the 16-bit slot that holds it.
inline std::uint8_t u8(const IntrinsicArgs& args, std::uint32_t offset) {
    return static_cast<std::uint8_t>(args.u16_at(offset));
}

// The object an id names, or null.
Item* object(WorldObjects& world, std::uint32_t id);
// The character an id names, or null (an object that is not a character counts as missing).
Actor* actor(WorldObjects& world, std::uint32_t id);
// The object id the usecode pointer at `offset` designates (0 when it does not resolve).
std::uint16_t item_id(const IntrinsicArgs& args, std::uint32_t offset = 0);
// The object, or character, that the pointer at `offset` designates; null when none.
Item* item_arg(WorldObjects& world, const IntrinsicArgs& args, std::uint32_t offset = 0);
Actor* actor_arg(WorldObjects& world, const IntrinsicArgs& args, std::uint32_t offset = 0);

// Reads or writes a UCPoint through the pointer at `offset`; false when the pointer does not
// resolve (the caller then returns 0 at once).
bool read_point(const IntrinsicArgs& args, std::uint32_t offset, UCPoint& out);
bool write_point(const IntrinsicArgs& args, std::uint32_t offset, const UCPoint& point);

// An intrinsic body, given at each call the World whose machine calls it.
using Body = std::function<std::uint16_t(World&, IntrinsicArgs&)>;
// Enters a body under a number and name in the table. At a call the World is the calling machine's
// host, which must be a World.
void add(IntrinsicTable& table, std::uint16_t number, const char* name, Body body);

}  // namespace intrinsic

// Registers the world's own family of intrinsics, position and geometry, which asks nothing of the
// libraries above the world (intrinsics_item_position.cpp).
void register_item_position_intrinsics(IntrinsicTable& table);

}  // namespace vr
