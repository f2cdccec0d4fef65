#pragma once
#include <cstdint>
#include <vector>

namespace vr::bench {

// A note as a render started it: the first frame of the block that sounded it, channel and key.
struct NoteStart {
    std::int64_t frame = 0;
    int channel = 0;
    int key = 0;
};

// How two renders' note starts agree: the notes of each (channel, key) are paired in order.
struct StartComparison {
    std::size_t matched = 0;       // pairs no further apart than the tolerance
    std::size_t unmatched = 0;     // notes without a partner, and pairs further apart
    std::int64_t largest_gap = 0;  // frames, over all pairs
};

StartComparison compare_starts(const std::vector<NoteStart>& a, const std::vector<NoteStart>& b,
                               std::int64_t tolerance);

}  // namespace vr::bench
