#pragma once
#include <cstddef>
#include <string>

namespace vr::kit {

// How often `part` stands in `text`, overlapping matches counted.
inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace vr::kit
