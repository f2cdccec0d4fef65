// The ending chosen by the virtue total and the infamy, and the epilogue shown in the credits.
#include <algorithm>
#include <limits>

#include "growth/virtues.h"

namespace vr {

std::optional<VirtueEnding> Virtues::pick_ending() const {
    if (endings.empty()) return std::nullopt;
    const std::int64_t total_now = total();
    // Infamy and promise points are data and save contents: summed in 64 bits and held in range.
    const std::int64_t bad = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(infamy()) + static_cast<std::int64_t>(broken_promises()) * broken_promise_points,
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    const auto fits = [&](const VirtueEnding& e) {
        return total_now >= e.min_total && bad >= e.min_infamy && (e.max_infamy < 0 || bad <= e.max_infamy);
    };
    // Endings marked mostly bad are kept for players whose infamy exceeds their virtue total.
    const bool mostly_bad = bad > total_now;
    for (const VirtueEnding& e : endings)
        if (fits(e) && (mostly_bad || !e.mostly_bad)) return e;
    return endings.back();
}

std::vector<std::string> Virtues::epilogue() const {
    const std::optional<VirtueEnding> e = pick_ending();
    if (!e) return {};
    std::vector<std::string> lines;
    lines.push_back("+" + e->title);
    for (const std::string& line : e->text) lines.push_back("}" + line);
    bool separated = false;
    for (const EpilogueEntry& entry : epilogue_entries) {
        if (entry.text.empty() || !marks.contains(entry.key)) continue;
        if (!separated) lines.emplace_back("}&----------");
        separated = true;
        lines.push_back("}" + entry.text);
    }
    return lines;
}

}  // namespace vr
