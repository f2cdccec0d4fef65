#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace vr {

class ObjectTable;

// The walks up the parent links stop after this many links: a chain this long only comes from
// damaged data (a cycle), and the walk must end all the same.
inline constexpr std::uint32_t max_parent_links = 64;

// The outermost holder of an object: its parent's parent and so on, stopping at a holder without
// parent, at a parent id that names no object (the last existing holder counts) or after
// `max_parent_links` links. The id itself when it has no parent; 0 when it names no object.
std::uint16_t root_holder(const ObjectTable& table, std::uint16_t id);

// Whether `holder` is `id` itself or one of its holders up the parent chain. A chain that does not
// end within `max_parent_links` links counts as holding it, so that a damaged chain refuses moves.
bool holds_or_is(const ObjectTable& table, std::uint16_t holder, std::uint16_t id);

// Calls `visit` for everything inside `id`, depth first: each content, then its own contents. Each
// object is visited at most once and the walk keeps its own stack, so neither a cycle nor a deep
// nesting from damaged data can hang it or overflow the call stack.
void for_each_content(const ObjectTable& table, std::uint16_t id,
                      const std::function<void(std::uint16_t)>& visit);

// Appends the ids for_each_content visits.
void append_contents(const ObjectTable& table, std::uint16_t id, std::vector<std::uint16_t>& out);

}  // namespace vr
