/*
 * Follows the links between objects in the table: up through parent ids to find or test for a
 * holder, down through contents lists to reach what an object holds. The links may be damaged, so
 * the upward walks count their steps and the downward walk remembers which ids it has met. All
 * functions read the table only.
 */
#include "world/containment.h"

#include <bitset>

#include "world/object_table.h"

namespace vr {

std::uint16_t root_holder(const ObjectTable& table, std::uint16_t id) {
    const Item* item = table.find(id);
    if (!item) return 0;
    std::uint16_t root = id;
    for (std::uint32_t links = 0; links < max_parent_links && item->parent != 0; ++links) {
        const Item* holder = table.find(item->parent);
        if (!holder) break;
        root = item->parent;
        item = holder;
    }
    return root;
}

bool holds_or_is(const ObjectTable& table, std::uint16_t holder, std::uint16_t id) {
    std::uint16_t at = holder;
    // With <= the loop compares up to 65 ids, the holder itself and 64 parents above it, before
    // the chain counts as endless.
    for (std::uint32_t links = 0; links <= max_parent_links; ++links) {
        if (at == id) return true;
        const Item* item = table.find(at);
        if (!item || item->parent == 0) return false;
        at = item->parent;
    }
    return true;
}

void for_each_content(const ObjectTable& table, std::uint16_t id,
                      const std::function<void(std::uint16_t)>& visit) {
    const Item* root = table.find(id);
    if (!root) return;
    std::bitset<ObjectTable::slot_count> seen;
    // Marking the start keeps a cycle that leads back to it from visiting it as its own content.
    seen.set(id);
    // Frames of (container, next index); contents are read afresh, so the visitor may not change them.
    std::vector<std::pair<std::uint16_t, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto& [holder, next] = stack.back();
        const Item* item = table.find(holder);
        if (!item || next >= item->contents.size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before the push below, which may move the stack's storage and leave
        // these references dangling.
        const std::uint16_t content = item->contents[next++];
        if (content >= ObjectTable::slot_count || seen.test(content) || !table.find(content)) continue;
        seen.set(content);
        visit(content);
        stack.emplace_back(content, 0);
    }
}

void append_contents(const ObjectTable& table, std::uint16_t id, std::vector<std::uint16_t>& out) {
    for_each_content(table, id, [&](std::uint16_t content) { out.push_back(content); });
}

}  // namespace vr
