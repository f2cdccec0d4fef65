#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace vr {

// Sorts a short list in place, equal elements keeping their order, as std::stable_sort does but
// without the buffer that one asks the heap for: for the few hits or foes sorted every step.
template <typename T, typename Less>
void insertion_sort(std::vector<T>& list, Less less) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        T moving = std::move(list[i]);
        std::size_t j = i;
        for (; j > 0 && less(moving, list[j - 1]); --j) list[j] = std::move(list[j - 1]);
        list[j] = std::move(moving);
    }
}

}  // namespace vr
