/*
 * Groups both renders' notes by channel and key, then pairs them by position within each group, so
 * chords may be listed in any order across keys.
 */
#include "note_starts.h"

#include <algorithm>
#include <map>

namespace vr::bench {

StartComparison compare_starts(const std::vector<NoteStart>& a, const std::vector<NoteStart>& b,
                               std::int64_t tolerance) {
    // Each (channel, key) keeps the frames of its notes from both renders, in order.
    std::map<std::pair<int, int>, std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>> keys;
    // Nothing is sorted here: frames keep the order of the input list, and that order decides
    // which notes pair up.
    for (const NoteStart& n : a) keys[{n.channel, n.key}].first.push_back(n.frame);
    for (const NoteStart& n : b) keys[{n.channel, n.key}].second.push_back(n.frame);
    StartComparison c;
    for (const auto& [key, frames] : keys) {
        const auto& [x, y] = frames;
        std::size_t both = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < both; ++i) {
            std::int64_t gap = x[i] > y[i] ? x[i] - y[i] : y[i] - x[i];
            c.largest_gap = std::max(c.largest_gap, gap);
            gap <= tolerance ? ++c.matched : ++c.unmatched;
        }
        // Leftover notes count one each, but a pair too far apart counts once: frames {100, 500}
        // against {130} at tolerance 20 give 1 + 1 = 2 unmatched, largest gap 30.
        c.unmatched += std::max(x.size(), y.size()) - both;
    }
    return c;
}

}  // namespace vr::bench
