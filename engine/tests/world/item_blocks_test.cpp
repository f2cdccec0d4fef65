#include "world/item_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/item.h"

namespace vr {
namespace {

std::vector<std::unique_ptr<Item>> make_items(std::size_t count) {
    std::vector<std::unique_ptr<Item>> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back(std::make_unique<Item>());
    return items;
}

std::uintptr_t address(const std::unique_ptr<Item>& item) {
    return reinterpret_cast<std::uintptr_t>(item.get());
}

// Items made one after another lie side by side in the order they were made, and blocks freed
// anywhere are handed out again lowest first, before any block above them.
TEST(ItemBlocks, ItemsAreMadeInRisingAddressesAndFreedBlocksComeBackLowestFirst) {
    std::vector<std::unique_ptr<Item>> items = make_items(300);
    for (std::size_t i = 1; i < items.size(); ++i)
        ASSERT_GT(address(items[i]), address(items[i - 1])) << "item " << i;

    // Free every third one, from the top down, as a map's items are dropped in no particular order.
    std::vector<std::uintptr_t> freed;
    for (std::size_t i = items.size(); i-- > 0;)
        if (i % 3 == 1) {
            freed.push_back(address(items[i]));
            items[i].reset();
        }
    std::sort(freed.begin(), freed.end());
    std::vector<std::unique_ptr<Item>> again = make_items(freed.size());
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(address(again[i]), freed[i]) << "item " << i;
    // The next one comes from above every block in use.
    const std::unique_ptr<Item> next = std::make_unique<Item>();
    EXPECT_GT(address(next), address(items.back()));
}

}  // namespace
}  // namespace vr
