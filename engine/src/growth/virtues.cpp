#include "growth/virtues.h"

#include <algorithm>
#include <numeric>

#include "world/message_feed.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::array<std::string_view, Virtues::virtue_count> names = {
    "Honesty", "Compassion", "Valor", "Justice", "Sacrifice", "Honor", "Spirituality", "Humility"};

std::string mark_of(std::int32_t virtue, std::string_view key) {
    std::string mark(Virtues::virtue_name(virtue));
    mark += '/';
    mark += key;
    return mark;
}

}  // namespace

std::string_view Virtues::virtue_name(std::int32_t virtue) {
    if (virtue < 0 || virtue >= virtue_count) return {};
    return names[static_cast<std::size_t>(virtue)];
}

std::int32_t Virtues::add_points(std::int32_t virtue, std::int32_t points, std::string_view key) {
    if (points == 0 || virtue < 0 || virtue >= virtue_count || !enabled) return 0;
    if (!key.empty() && !marks.insert(mark_of(virtue, key)).second) return 0;
    auto& value = values[static_cast<std::size_t>(virtue)];
    const std::int32_t old = value;
    const std::int64_t raised = static_cast<std::int64_t>(old) + points;
    value = static_cast<std::int32_t>(std::min<std::int64_t>(maximum, std::max<std::int64_t>(0, raised)));
    const std::int32_t diff = value - old;
    if (diff > 0) {
        auto gain = std::find_if(pending_gains.begin(), pending_gains.end(),
                                 [&](const VirtueGain& g) { return g.virtue == virtue; });
        if (gain != pending_gains.end())
            gain->points += diff;
        else
            pending_gains.push_back({virtue, diff, 0});
    }
    return diff;
}

std::int32_t Virtues::award(std::int32_t virtue, std::int32_t points, std::string_view key,
                            std::string_view message) {
    const std::int32_t applied = add_points(virtue, points, key);
    if (applied > 0) {
        if (!message.empty())
            world.messages.push(feed_channel::messages, feed_kind::notice, std::string(message));
        else
            world.messages.push(feed_channel::messages, feed_kind::notice,
                                "Your " + std::string(virtue_name(virtue)) + " grows.");
    }
    return applied;
}

bool Virtues::has_mark(std::int32_t virtue, std::string_view key) const {
    if (virtue < 0 || virtue >= virtue_count) return false;
    return marks.contains(mark_of(virtue, key));
}

std::int32_t Virtues::total() const {
    return std::accumulate(values.begin(), values.end(), 0);
}

std::vector<std::string> Virtues::epilogue() const {
    return {};
}

std::optional<VirtueEnding> Virtues::pick_ending() const {
    return std::nullopt;
}

void Virtues::on_theft(std::uint16_t) {}

void Virtues::tick() {}

void Virtues::reset() {
    values.fill(0);
    marks.clear();
    pending_gains.clear();
    shown_gains.clear();
    deed_countdown = 0;
    overlay_delay = 0;
}

void Virtues::register_options() {}

Virtues* virtues_of(World& world) {
    return dynamic_cast<Virtues*>(world.virtues.get());
}

const Virtues* virtues_of(const World& world) {
    return dynamic_cast<const Virtues*>(world.virtues.get());
}

}  // namespace vr
