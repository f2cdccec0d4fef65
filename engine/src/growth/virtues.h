#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "world/growth_hooks.h"

namespace vr {

class World;

// One payment of a deed: points to one virtue.
struct DeedPay {
    std::int32_t virtue = 0;
    std::int32_t points = 0;
};

// A good act of the data file that pays once its story condition holds. (Its condition joins it
// with the story conditions.)
struct Deed {
    std::string id;
    std::string say;
    std::string mark;
    std::vector<DeedPay> pay;
};

// An epilogue line shown when its mark is recorded.
struct EpilogueEntry {
    std::string key;
    std::string text;
};

// A gain waiting to be shown, or on screen, above the Avatar.
struct VirtueGain {
    std::int32_t virtue = 0;
    std::int32_t points = 0;
    std::int32_t age = 0;
};

// The Avatar's standing in the eight virtues for one game: values between 0 and a maximum, and
// marks recording which awards, deeds, vices and story events have happened. While the feature is
// off every hook does nothing and the values and marks stay as they are.
class Virtues : public VirtueHooks {
public:
    explicit Virtues(World& world) : world(world) {}
    Virtues(const Virtues&) = delete;
    Virtues& operator=(const Virtues&) = delete;

    // The virtue's name ("Honesty" ... "Humility"); empty outside 0..7.
    static std::string_view virtue_name(std::int32_t virtue);

    // Adds points to a virtue once per key (a non-empty key is used up even when the value cannot
    // rise), keeping the value within 0..maximum; returns the change. 0 when the feature is off, the
    // points are 0 or the virtue is unknown.
    std::int32_t add_points(std::int32_t virtue, std::int32_t points, std::string_view key) override;
    // add_points, and when the value rose shows `message` (or "Your <name> grows." when empty);
    // returns the change.
    std::int32_t award(std::int32_t virtue, std::int32_t points, std::string_view key,
                       std::string_view message) override;
    // Whether the mark <name>/<key> of that virtue is recorded.
    bool has_mark(std::int32_t virtue, std::string_view key) const override;
    // The sum of the eight values.
    std::int32_t total() const override;
    // The epilogue lines of the chosen ending; none until the virtue data arrives.
    std::vector<std::string> epilogue() const override;
    // The ending record for the current standing, its name logged; none without virtue data.
    std::optional<VirtueEnding> pick_ending() const override;
    // The Avatar took an item in sight of someone outside the party.
    void on_theft(std::uint16_t item) override;
    void tick() override;
    // Clears values, marks and gains for a new game.
    void reset() override;
    bool has_state() const override;
    void save(SaveWriter& out) const override;
    // Values outside 0..maximum are brought into it; values past the eighth are skipped.
    bool load_state(SaveReader& in) override;

    // Appends the virtues' option row to the registry, once per process.
    static void register_options();

    std::int32_t maximum = 50;
    std::vector<Deed> deeds;
    std::vector<VirtueEnding> endings;
    std::vector<EpilogueEntry> epilogue_entries;
    std::int32_t beyond_levels = 3;
    std::int32_t beyond_points = 3;
    std::int32_t beyond_times = 3;
    std::int32_t invasion_kills = 5;
    std::int32_t invasion_points = 5;
    std::int32_t murder_points = 4;
    std::int32_t murder_times = 10;
    std::int32_t theft_points = 1;
    std::int32_t theft_times = 10;
    std::int32_t broken_promise_points = 3;
    std::int32_t deed_interval = 30;
    std::array<std::int32_t, virtue_count> values{};
    std::set<std::string, std::less<>> marks;
    std::vector<VirtueGain> pending_gains;
    std::vector<VirtueGain> shown_gains;
    World& world;
    std::int32_t deed_countdown = 0;
    std::int32_t overlay_delay = 0;
};

// The world's virtues object with its whole interface; null when the world has none (or a stand-in
// of another class, as a test may install).
Virtues* virtues_of(World& world);
const Virtues* virtues_of(const World& world);

}  // namespace vr
