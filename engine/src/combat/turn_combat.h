#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <initializer_list>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "combat/turn_area.h"
#include "world/combat_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Actor;
class GameData;
class Process;

// One combatant of a fight: an entry of this round's order or of those waiting for the next round.
struct Combatant {
    std::uint16_t objid = 0;
    std::uint8_t party_side = 0;         // 1 the Avatar's side, 0 a foe
    std::uint8_t player_controlled = 0;  // the Avatar or a companion: the player gives its orders
    std::int32_t dex = 0;
    std::int32_t roll = 0;  // initiative tie-break: lower goes first
    std::uint8_t waited = 0;
    std::uint8_t defending = 0;
    std::uint8_t auto_play = 0;  // the AI plays this party member
};

// One leg of a walk in a turn.
struct RouteStep {
    std::int32_t action = 0, direction = 0, steps = 0;
};

// A spell a combatant could cast in its turn, with its cost or its refusal.
struct CastOption {
    std::string name;
    std::int32_t companion_spell = -1;  // index in the party's spell table; -1 for the Avatar's
    std::int32_t spell_key = -1;        // school × 1000 + index of the Avatar's spell; -1 for a companion's
    std::int32_t mana_cost = 0;
    std::uint8_t heals = 0;       // aimed at the party's side
    std::uint8_t untargeted = 0;  // cast without a target or a range test
    std::int32_t range = 448;
    std::uint8_t blocked = 0;
    std::string reason;
    std::int32_t uses_left = -1;
};

// The screen's half sizes around the Avatar used to place arriving companions, in pixels.
struct EdgeRadii {
    std::int32_t left = 76, right = 130, up = 22, down = 76;
};

// A world offset from the Avatar at the screen's edge and how well it suits an arriving companion.
struct EdgeCandidate {
    std::int32_t dx = 0, dy = 0;
    double score = 0;
};

// A spot where an arriving companion stands, facing the Avatar.
struct EdgeSpot {
    std::int32_t x = 0, y = 0, z = 0, dir = 0;
};

// The 192 edge offsets (four rings of 48 angles), best first: outer rings, away from the foes
// (`away`, a unit vector or zero) and on the companion's own side (`toward`) score higher.
std::vector<EdgeCandidate> edge_candidates(const EdgeRadii& radii, double away_x, double away_y, double toward_x,
                                           double toward_y);

// Turn-based fights: starts a fight when the party is attacked or the Avatar takes up combat mode,
// holds every process but the acting combatant's, runs rounds ordered by initiative, carries out the
// player's orders and the AI's, and ends the fight with its outcome. With real-time fights chosen it
// only ends the Avatar's combat mode once no foe is near. Everything reads the world afresh; nothing
// of a fight is saved.
class TurnCombat : public TurnCombatHooks {
public:
    TurnCombat* implementation() override { return this; }
    // Installs the kernel's process filter. The world's kernel is destroyed before its features, so
    // the filter is not taken back.
    TurnCombat(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
               WorldFeatures& features, WorldSave& save, WorldTalk& talk, WorldScreen& screen,
               WorldSettings& settings);
    TurnCombat(const TurnCombat&) = delete;
    TurnCombat& operator=(const TurnCombat&) = delete;

    static constexpr std::int32_t outcome_victory = 1, outcome_defeat = 2, outcome_real_time = 4,
                                  outcome_ended = 5;
    static constexpr std::int32_t phase_none = 0, phase_gathering = 1, phase_rounds = 2;
    // Turn states of the rounds phase.
    static constexpr std::int32_t turn_begin = 0, turn_player = 1, turn_ai = 2, turn_walking = 3, turn_acting = 4,
                                  turn_ending = 5;
    static constexpr double turn_timeout = 450.0;

    // ---- Controller (turn_combat.cpp) ----
    bool fight_running() const override { return phase != phase_none; }
    // Reads combat_style, turn_on_hit and turn_speed from the settings store.
    void load_setting();
    // Appends "Combat:", "Turns When Hit:" and "Turn Speed:" to the registry, once per process.
    static void register_options();
    void pre_tick() override;
    std::int32_t on_hit(std::uint16_t victim, std::uint16_t attacker, std::int32_t damage) override;
    bool start_fight(const std::string& reason);
    void end_fight(std::int32_t outcome) override;
    void drop_fight() override;
    void reset();
    void leave_combat_mode();
    void realtime_check();
    // World steps the game mode runs per frame: 1, 2 or 4.
    std::int32_t speed_factor() const;
    // The status line and the log; with `to_feed` the combat messages too.
    void log(const std::string& text, bool to_feed = true);
    // The same for a line joined from its pieces, put together in the status line's own storage so
    // that the lines of every turn ask the heap for nothing.
    void log(std::initializer_list<std::string_view> pieces, bool to_feed = true);
    std::string display_name(std::uint16_t id) const;
    // True means the kernel skips the process in this pass.
    bool holds_process(const Process& process) const;
    // The Avatar has combat mode up: flag 0x800 set, dead and stance-put-away clear.
    bool avatar_ready() const;
    std::uint32_t world_time() const;

    // ---- Combatant tests (turn_combatants.cpp) ----
    Combatant* find_combatant(std::uint16_t id);
    const Combatant* find_combatant(std::uint16_t id) const;
    std::uint16_t current_actor() const;
    bool is_combatant(std::uint16_t id) const;
    bool in_fight(std::uint16_t id) const override { return is_combatant(id); }
    std::uint8_t side_of(std::uint16_t id) const;
    bool is_auto(std::uint16_t id) const;
    void toggle_auto(std::uint16_t id);
    bool on_avatar_side(std::uint16_t id) const;
    bool is_busy(std::uint16_t id) const;
    bool can_take_part(std::uint16_t id) const;
    std::int32_t max_hp(std::uint16_t id) const;
    // Screen-space nearness: within 160 + margin across and 100 + margin up or down.
    bool within_view(std::uint16_t a, std::uint16_t b, std::int32_t margin) const;
    bool in_view_range(std::uint16_t a, std::uint16_t b) const { return within_view(a, b, 64); }
    std::vector<std::uint16_t> allies_near() const;
    void allies_near(std::vector<std::uint16_t>& out) const;
    bool hostile_target(std::uint16_t id) const override;
    std::vector<std::uint16_t> new_foes_near() const;
    // The same into `out`, whose storage is reused (the steps of a fight take the lists on loan).
    void new_foes_near(std::vector<std::uint16_t>& out) const;
    bool scripted_fight(std::uint16_t id, std::string& reason) const;
    std::vector<std::uint16_t> targets_of(std::uint16_t id) const;
    // The same, nearest first, into `out`.
    void targets_of(std::uint16_t id, std::vector<std::uint16_t>& out) const;
    Stance stance_of(const Actor& actor) const;
    bool can_attack_from(std::uint16_t attacker, const Stance& stance, std::uint16_t target) const;
    bool can_attack_here(std::uint16_t attacker, std::uint16_t target) const;
    static bool attack_has_hit_frame(const GameData& data, std::uint32_t shape);
    bool is_companion(std::uint16_t id) const;

    // ---- Rounds and turns (turn_rounds.cpp) ----
    void tick() override;
    void new_round();
    void begin_turn();
    void next_turn();
    void end_action();
    void missed_turn();
    bool check_end();
    bool action_settled() const;
    bool player_busy() const;

    // ---- Reachable area and routes (turn_area.cpp) ----
    const std::vector<Spot>& reachable_area();
    void build_area(std::uint16_t id);
    // The spot's chain from spot 0 into `out`, whose storage is reused.
    void route_to_spot(std::int32_t index, std::vector<std::int32_t>& out) const;
    // Where the footprint's corner is drawn for the spot; 0, 0, 0 out of range.
    void spot_position(std::int32_t index, std::int32_t& x, std::int32_t& y, std::int32_t& z) const;
    void walk_to_spot(std::int32_t index);
    void walk_route();
    std::int32_t best_spot(std::uint16_t attacker, std::uint16_t target, bool want_attack, std::int32_t min_distance);
    std::int32_t retreat_spot(std::uint16_t ignored, std::uint16_t threat);

    // ---- Actions, orders and panel queries (turn_orders.cpp) ----
    std::vector<CastOption> castable_spells(std::uint16_t id) const;
    // The spellbook's offer to the Avatar, each spell with its cost or its refusal.
    std::vector<CastOption> avatar_spells() const;
    bool spell_in_range(std::uint16_t caster, const CastOption& option, std::uint16_t target) const;
    std::vector<std::uint16_t> usable_items(std::uint16_t id) const;
    // Whether castable_spells and usable_items would offer anything, asked by the panel every frame
    // without making the lists.
    bool has_castable_spell(std::uint16_t id) const;
    bool has_usable_item(std::uint16_t id) const;
    bool can_attack(std::uint16_t target);
    bool has_more_to_do(std::uint16_t id);
    void attack(std::uint16_t attacker, std::uint16_t target);
    void defend(std::uint16_t id);
    bool cast(std::uint16_t caster, const CastOption& option, std::uint16_t target);
    bool orders_open() const;
    bool command_move(std::int32_t spot);
    bool command_close_in(std::uint16_t foe);
    bool command_cast(const CastOption& option, std::uint16_t target);
    bool command_use(std::uint16_t item);
    bool command_defend();
    bool command_wait();
    bool command_toggle_auto(bool keep);
    bool command_end_turn();
    void toggle_party_auto();

    // ---- AI (turn_ai.cpp) ----
    void ai_act();
    bool companion_heal(std::uint16_t actor);
    bool companion_attack_spell(std::uint16_t actor, std::uint16_t target);

    // Settings and switches.
    bool turn_based = false;
    bool turn_on_hit = true;
    std::int32_t turn_speed = 0;  // 0 Normal, 1 Fast, 2 Fastest
    bool party_auto = false;
    // What the panel shows.
    std::string status;
    std::string flash;
    std::int32_t flash_ticks = 0;
    bool fast_forward = false;  // written by the turn panel every frame

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& save;
    WorldTalk& talk;
    WorldScreen& screen;
    WorldSettings& settings;
    std::int32_t phase = phase_none;
    std::int32_t turn_state = turn_begin;
    std::vector<Combatant> order;
    std::vector<Combatant> joiners;
    std::int32_t current = -1;
    std::uint16_t acting = 0;
    std::uint64_t mark = 0;
    std::int32_t state_ticks = 0, phase_ticks = 0;
    bool moved = false;
    bool was_in_combat_mode = true;
    bool attacked = false;
    bool combat_mode_seen = false;
    std::uint16_t target_after_move = 0, wait_pid = 0, pending_hit_target = 0;
    std::int32_t pending_hit_dir = 0, pending_hit_ticks = 0, walk_start_hp = 0;
    std::vector<RouteStep> route;
    TurnArea area;
    std::uint16_t area_actor = 0;
    bool area_dirty = true;
    const Actor* seen_avatar = nullptr;
    std::uint32_t seen_time = 0;
    std::int32_t end_ticks = 0;
    double timeout = 0;
    std::set<std::uint16_t> allowed_pids;
    bool put_away_pending = false;
    bool foe_seen = false;
    std::int32_t no_foe_ticks = 0;
    std::set<std::uint16_t> scripted_foes;
    // The allies the end check of every step looks at, kept from step to step.
    std::vector<std::uint16_t> m_allies;
    // Where each round's order is made before it takes the place of the last.
    std::vector<Combatant> m_next_order;
    // ---- Companions joining a fight (turn_join.cpp) ----
    // Brings every joined companion that is off screen, on another map or out of the world to a free
    // spot at the screen's edge; how many arrived.
    std::int32_t bring_companions(const std::vector<std::uint16_t>& foes);
    EdgeRadii edge_radii() const;
    // Free, firmly supported and safe for the companion to stand at.
    bool edge_spot_usable(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Too near a foe, a hostile actor or a companion placed before.
    bool edge_spot_crowded(std::int32_t x, std::int32_t y, const std::vector<std::uint16_t>& foes,
                           const std::vector<std::pair<std::int32_t, std::int32_t>>& placed) const;
    bool edge_path_exists(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dir) const;
    // The first candidate, in the order given, where the companion stands free and safe at one of
    // the height offsets, away from foes and companions placed before, and finds a path to the
    // Avatar; none when every one fails. Counts the path searches in `path_tests` when given.
    std::optional<EdgeSpot> find_edge_spot(std::uint16_t id, const Actor& avatar,
                                           const std::vector<EdgeCandidate>& candidates,
                                           const std::vector<std::uint16_t>& foes,
                                           const std::vector<std::pair<std::int32_t, std::int32_t>>& placed,
                                           std::int32_t* path_tests = nullptr) const;

    // The party's answers for fights; the game installs it. None: no companions take part.
    std::unique_ptr<FightPartyHooks> party;

private:
    const Actor* actor(std::uint16_t id) const;
    Actor* actor(std::uint16_t id);
    bool party_on() const;
    void set_turn_state(std::int32_t state);
    // Plays the action in the actor's own direction unless it is busy.
    void stance_anim(std::uint16_t id, std::int32_t action);
    void kill_moves(std::uint16_t id, bool loiter);
    std::uint8_t player_controlled(std::uint16_t id) const;
    std::int32_t speed_divisor() const;
};

// The World's turn-based combat, or null when it has none.
TurnCombat* turn_combat_of(WorldFeatures& world);
const TurnCombat* turn_combat_of(const WorldFeatures& world);

}  // namespace vr
