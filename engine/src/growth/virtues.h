#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/surface8.h"
#include "story/crit_cond.h"
#include "world/growth_hooks.h"
#include "world/world_roles.h"

namespace vr {

// One payment of a deed: points to one virtue.
struct DeedPay {
    std::int32_t virtue = 0;
    std::int32_t points = 0;
};

// A good act of the data file that pays once its story condition holds. With a mark it is a promise:
// it pays only after that story mark is set, and set but unpaid it counts against the ending.
struct Deed {
    std::string id;
    std::string say;   // the message when it pays; empty for the standard one
    std::string mark;  // story mark that must be set first; empty for none
    CritCond when;
    std::vector<DeedPay> pay;
};

// An epilogue line shown when its mark is recorded.
struct EpilogueEntry {
    std::string key;  // a whole mark, such as "mark/<name>"
    std::string text;
};

// A gain waiting to be shown, or on screen, above the Avatar.
struct VirtueGain {
    std::int32_t virtue = 0;
    std::int32_t points = 0;
    std::int32_t age = 0;  // world steps since it appeared
};

// The drawing resources of the gain labels, made once per run at the first label drawn.
struct VirtueLabelArt {
    bool built = false;
    Surface8 scratch;
    std::array<std::uint8_t, 8> main_colour{};
    std::array<RemapTable, 8> remap{};
};

// The Avatar's standing in the eight virtues for one game: values between 0 and a maximum, and
// marks recording which awards, deeds, vices and story events have happened. While the feature is
// off every hook does nothing and the values and marks stay as they are. Main thread only.
//
// A mark is one string: "<Name>/<key>" for an award, "<Name>/deed/<id>" for a deed's payment,
// "mark/<name>" for a story mark and "Vice/<kind>/<amount>" for a vice.
class Virtues : public VirtueHooks {
public:
    Virtues* implementation() override { return this; }
    Virtues(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldFeatures& features,
            WorldSave& world_save, WorldTalk& talk, WorldScreen& screen)
        : objects(objects),
          map(map),
          processes(processes),
          features(features),
          world_save(world_save),
          talk(talk),
          screen(screen) {}
    Virtues(const Virtues&) = delete;
    Virtues& operator=(const Virtues&) = delete;

    // ---- Queries ----
    // The sum of the eight values.
    std::int32_t total() const override;
    // Whether the mark <name>/<key> of that virtue is recorded (the name is empty for an index
    // outside 0..7).
    bool has_mark(std::int32_t virtue, std::string_view key) const override;
    bool has_story_mark(std::string_view name) const override;
    // Whether a vice of the kind is recorded.
    bool has_vice_kind(std::string_view kind) const;
    // The sum of the vices' amounts: each mark's tail after its last "/" read as a leading decimal
    // number (0 when it is none), saturating; summed in 64 bits and held within the 32-bit range.
    std::int32_t infamy() const;
    // The story marks known for the debug page: those the deeds and epilogue name and those set,
    // without "mark/", sorted and each once.
    std::vector<std::string> mark_list() const;

    // ---- Changes ----
    // Adds points to a virtue once per key (a non-empty key is used up even when the value cannot
    // rise), keeping the value within 0..maximum, and queues a rise for the overlay; returns the
    // change. 0 when the feature is off, the points are 0 or the virtue is unknown.
    std::int32_t add_points(std::int32_t virtue, std::int32_t points, std::string_view key) override;
    // add_points, and when the value rose shows `message` (or "Your <name> grows." when empty);
    // returns the change.
    std::int32_t award(std::int32_t virtue, std::int32_t points, std::string_view key,
                       std::string_view message) override;
    // Records a vice of the kind once, with its amount, showing the text when not empty; the amount
    // recorded, 0 when the feature is off, the amount is not positive or the kind is known.
    std::int32_t record_vice(std::int32_t amount, std::string_view kind, std::string_view text) override;
    // The Avatar took an item in sight of someone outside the party (or a companion stole it): a
    // theft of that item, up to `theft_times` thefts.
    void on_theft(std::uint16_t item) override;
    // A killing blow, with the levels that levelling computed (-1 when it has none): murder of a
    // peaceful person, valor against a foe far above the Avatar, and the stand against the invasion.
    void on_kill(std::uint16_t victim, std::uint16_t killer, std::int32_t victim_level, std::int32_t avatar_level);
    // Story marks work whether the feature is on or off.
    void set_story_mark(std::string_view name) override;
    void clear_story_mark(std::string_view name);
    // Clears values, marks and gains for a new game; the deed countdown and the overlay's wait stay.
    void reset() override;
    // Debug tools: a value set directly (no mark, gain or message); every vice erased; the infamy
    // made exactly max(0, n) with a debug vice.
    void debug_set(std::int32_t virtue, std::int32_t value);
    void clear_vices();
    void debug_set_infamy(std::int32_t n);

    // ---- Data (virtue_data.cpp) ----
    // Reads <folder>/virtues.json. False with the error ("<folder>/virtues.json not found" or the
    // parse error) when it cannot be used; what was read before an error stays.
    bool load(const std::string& folder, std::string& error);
    // Fills the tuning, deeds, endings and epilogue from the file's text; false with the error at
    // the first fault, keeping what was read before it.
    bool parse(std::string_view text, std::string& error);

    // ---- Deeds (virtue_deeds.cpp) ----
    // Once per world step: the overlay's upkeep, then every `deed_interval` steps a pass paying the
    // open deeds whose condition holds.
    void tick() override;
    // Marks every deed whose condition holds as paid without paying it (a story jump that set the
    // values itself); the number of payment marks recorded.
    std::int32_t pay_deeds_so_far();
    // Deeds whose story mark is set but that paid nothing.
    std::int32_t broken_promises() const;

    // ---- Ending (virtue_ending.cpp) ----
    // The ending for the total and the infamy with the broken promises; none without endings.
    std::optional<VirtueEnding> pick_ending() const override;
    // The credits lines of the chosen ending and of the epilogue entries earned; empty without endings.
    std::vector<std::string> epilogue() const override;

    // ---- Overlay (virtue_overlay.cpp) ----
    // Ages the labels on screen and brings the next waiting gain up when showing is allowed.
    void update_overlay();
    // Whether a waiting gain may appear now: the Avatar is on the map, alive and free, and no
    // conversation, modal window, reader, movie, fade, Avatar bark or note over the Avatar is on.
    bool overlay_allowed() const;
    // Draws the labels on screen above the Avatar into the 320 x 200 frame.
    void draw_hud(Surface8& frame);

    // ---- Save section (virtue_save.cpp) ----
    bool has_state() const override;
    void save(SaveWriter& out) const override;
    // Values outside 0..maximum are brought into it; values past the eighth are skipped; at most
    // 100000 marks are read.
    bool load_state(SaveReader& in) override;

    // Appends the "Virtues:" option row to the registry, once per process.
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
    std::vector<VirtueGain> pending_gains;
    std::vector<VirtueGain> shown_gains;
    WorldObjects& objects;
    WorldMap& map;
    WorldProcesses& processes;
    WorldFeatures& features;
    // The world's save role; `save` is taken by the section writer.
    WorldSave& world_save;
    WorldTalk& talk;
    WorldScreen& screen;
    std::int32_t deed_countdown = 0;
    std::int32_t overlay_delay = 0;

private:
    VirtueLabelArt label_art;

    // Pushes a line of the messages channel for the Avatar.
    void tell(std::string text) const;
    // How many marks begin with the prefix.
    std::size_t count_prefix(std::string_view prefix) const;
};

// The world's virtues object with its whole interface; null when the world has none (or a stand-in
// of another class, as a test may install).
Virtues* virtues_of(WorldFeatures& world);
const Virtues* virtues_of(const WorldFeatures& world);

}  // namespace vr
