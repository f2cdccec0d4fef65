#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// A spoken text shown above an item. Only what the World keeps for now; the bark upkeep grows it.
struct Bark {
    std::uint16_t objid = 0;
    std::uint16_t pid = 0;
    std::int32_t font = 0;
    std::vector<std::vector<std::string>> pages;
    std::uint32_t page = 0;
    std::int32_t remaining = 0;
};

// The open answer menu of a conversation.
struct AskMenu {
    std::uint16_t pid = 0;
    std::vector<std::string> answers;
};

}  // namespace vr
