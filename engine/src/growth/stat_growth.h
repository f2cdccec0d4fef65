#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "story/dialog_topic.h"
#include "world/world_roles.h"

namespace vr {

class Actor;
class CritPath;
class Leveling;
class SaveReader;
class SaveWriter;

// Stats by number: 0 strength, 1 dexterity, 2 intelligence. "str", "dex" or "int" give the number,
// any other text -1.
std::int32_t parse_stat(std::string_view text);
// "STR", "DEX", "INT"; "?" for any other number.
const char* stat_abbrev(std::int32_t stat);
// "Strength", "Dexterity", "Intelligence"; "?" for any other number.
const char* stat_name(std::int32_t stat);
// The actor's current value of the stat (0 for a number that is no stat).
std::int32_t actor_stat(const Actor& actor, std::int32_t stat);

// A character who sells training sessions.
struct Trainer {
    std::int32_t npc = 0;
    std::vector<std::int32_t> stats;  // in offer order; repeats allowed
    std::map<std::string, std::vector<std::string>> lines;
};

// A tome or an elixir that stat growth puts into the world.
struct GrowthItem {
    std::string id;
    std::string kind;  // "tome" or "elixir"
    std::string name;
    std::int32_t stat = 0;
    std::int32_t gain = 0;
    std::int32_t map = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    std::uint16_t quality = 0;  // marks the world item as this record's
    std::vector<std::string> text;  // a tome's pages
};

// A place that pays the Avatar once for reaching it.
struct Ordeal {
    std::string id;
    std::string name;
    std::int32_t stat = 0;
    std::int32_t gain = 2;
    std::int32_t map = 0;
    std::array<std::int32_t, 6> box{};  // x1, y1, z1, x2, y2, z2, inclusive
    std::string line;
};

// A story step that pays stats once it is settled.
struct QuestStatStep {
    std::string step;
    std::int32_t companions = 1;
    std::int32_t avatar = 0;
    std::int32_t avatar_stat = 0;
};

// Stat rises outside of level-ups: sessions bought from trainers with obsidian, tomes and elixirs
// placed in the world, ordeals reached and story steps settled. Owned by Leveling, which feeds it the
// data files, ticks it and saves its progress inside the levelling section. Nothing runs unless
// levelling is switched on and running in the current game, except the answers to looks and uses of
// its items.
class StatGrowth {
public:
    static constexpr std::uint16_t obsidian_shape = 143;
    static constexpr std::uint16_t tome_shape = 288;
    static constexpr std::uint16_t elixir_shape = 766;
    static constexpr std::uint16_t item_quality_base = 23040;
    static constexpr std::size_t max_items = 256;
    static constexpr std::uint32_t max_saved_texts = 4096;
    static constexpr std::uint32_t max_saved_sessions = 512;
    // The price of a session that cannot be paid (larger than any obsidian there can be).
    static constexpr std::int32_t unaffordable = 0x7fffffff;

    StatGrowth(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldFeatures& features,
               WorldSave& world_save, WorldTalk& talk, WorldScreen& screen, Leveling& leveling);
    ~StatGrowth();
    StatGrowth(const StatGrowth&) = delete;
    StatGrowth& operator=(const StatGrowth&) = delete;

    // ---- Data and shared rules (stat_growth.cpp, stat_growth_data.cpp) ----
    // The two data files' texts; false with the reason in `error`, reading stopped there.
    bool parse_stat_growth(const std::string& text, std::string& error);
    bool parse_quest_stats(const std::string& text, std::string& error);
    // The story steps of critpath.json beside the levelling data, loaded on the first call; null
    // when there are none.
    const CritPath* story_steps();
    const GrowthItem* item_record_for(std::uint16_t id) const;
    const Trainer* find_trainer(std::uint16_t id) const;
    // A text of `words` for the key, the world step choosing among several, placeholders filled.
    std::string word(const std::string& key, std::uint16_t who, const std::string& thing, std::int32_t stat,
                     std::int32_t n) const;
    std::string trainer_line(const Trainer& trainer, const std::string& key, const std::string& who,
                             std::int32_t price, std::int32_t stat) const;
    // Tells the player that a stat (already raised) rose: note, message, sound and log.
    void announce_rise(std::uint16_t id, std::int32_t stat, std::int32_t amount, const std::string& thing);
    // Raises one stat through levelling's rules (held to the 16-bit range, hit points following).
    void raise(Actor& actor, std::int32_t stat, std::int32_t amount);

    // ---- Obsidian and trainers (stat_training.cpp) ----
    std::int32_t obsidian(std::uint16_t id) const;
    bool pay_own(std::uint16_t id, std::int32_t amount);
    bool pay(std::uint16_t id, std::int32_t amount);
    // The price of a session at that stat value: 0 at or above the cap, `unaffordable` when the
    // price is past what can be counted.
    std::int32_t price(std::int32_t value) const;
    std::vector<std::uint16_t> trainees() const;
    bool is_trainee(std::uint16_t id) const;
    bool train(std::int32_t npc, std::uint16_t trainee, std::int32_t stat, std::string& text);
    DialogTopicSet trainer_action(std::uint16_t npc, std::string_view action);

    // ---- Tomes and elixirs (stat_items.cpp) ----
    void place_items();
    bool use_tome_or_elixir(std::uint16_t item, std::uint16_t reader);
    bool on_item_event(std::uint16_t item, bool use);
    void use_on_companion(std::uint16_t item, std::uint16_t companion);

    // ---- Ordeals and quest stats (stat_ordeals.cpp) ----
    void tick();
    void ordeal_step();
    void quest_stats_step();
    void prime_quest_stats();
    std::int32_t main_stat(std::uint16_t companion) const;

    // ---- Progress and its save block (stat_growth_save.cpp) ----
    void save(SaveWriter& out) const;
    bool load_state(SaveReader& in);
    void clear();
    void start();

    std::int32_t base = 50;
    std::int32_t from_stat = 10;
    std::int32_t growth_permille = 115;
    std::int32_t round = 5;
    std::int32_t cap = 30;
    std::int32_t min_int = 30;
    std::vector<Trainer> trainers;
    std::vector<GrowthItem> items;
    std::vector<Ordeal> ordeals;
    std::vector<QuestStatStep> quest_steps;
    std::map<std::string, std::int32_t> main_stats;
    std::map<std::string, std::vector<std::string>> words;
    std::set<std::string> placed;
    std::set<std::string> used;
    std::set<std::string> ordeals_done;
    std::set<std::string> quest_paid;
    bool quest_primed = false;
    std::map<std::uint16_t, std::array<std::int32_t, 3>> sessions;
    std::uint32_t last_map = 0xffff;
    std::uint32_t next_quest_check = 0;

private:
    Actor* actor(std::uint16_t id) const;
    // Levelling is switched on and running in this game.
    bool running() const;
    std::uint32_t now() const;
    // The settled quest steps by index; empty without story steps.
    std::vector<bool> settled_steps();
    void trainer_offer(const Trainer& trainer, std::uint16_t trainee, DialogTopicSet& out) const;
    // The obsidian stacks among an object's contents, depth first, each once.
    std::vector<std::uint16_t> obsidian_stacks(std::uint16_t id) const;
    // Shows a tome's pages followed by the word in the reader window.
    void show_pages(const GrowthItem& record, std::uint16_t item, const std::string& tail);

    WorldObjects& objects;
    WorldMap& map;
    WorldProcesses& processes;
    WorldFeatures& features;
    // The world's save role; `save` is taken by the section writer.
    WorldSave& world_save;
    WorldTalk& talk;
    WorldScreen& screen;
    Leveling& leveling;
    std::unique_ptr<CritPath> critpath;
    bool critpath_tried = false;
};

}  // namespace vr
