/*
 * Starts, ends and resets a turn-based fight, and tells the process kernel which processes must
 * wait while one is on. Hits reach on_hit, which outside a fight only leaves a note; pre_tick
 * picks that note up, or polls for foes once the combat stance is drawn, and calls start_fight.
 * That fills the joiners list and sets the phase, after which holds_process, installed as the
 * kernel's filter, begins to hold processes back. end_fight undoes this and hands surviving foes
 * back to real-time combat, while reset just forgets the fight. With turn-based combat off,
 * pre_tick only watches for the moment when no foe is left.
 */
#include "combat/turn_combat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/message_feed.h"
#include "world/option_registry.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Fighters and route legs a fight's lists have room for from its start.
constexpr std::size_t kFighterRoom = 64, kRouteRoom = 64;

// Actor flag the Avatar mover sets while it has put the combat stance away.

// Processes that keep the game itself going and never wait for a turn.
bool always_runs(const Process& p) {
    // Compared with the whole process name, so a process called something longer or spelled
    // otherwise is not exempt.
    static constexpr const char* kinds[] = {"camera",       "egg hatcher", "avatar death", "teleport",
                                            "palette fade", "inverter",    "startup"};
    const char* name = p.name();
    for (const char* kind : kinds)
        if (std::strcmp(name, kind) == 0) return true;
    return false;
}

}  // namespace

TurnCombat::TurnCombat(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
                       WorldFeatures& features, WorldSave& save, WorldTalk& talk, WorldScreen& screen,
                       WorldSettings& settings)
    : objects(objects),
      map(map),
      motion(motion),
      processes(processes),
      features(features),
      save(save),
      talk(talk),
      screen(screen),
      settings(settings),
      area(motion.collision, features.party) {
    // A fight's lists are made once with room for more fighters than a screen holds, so that its
    // first rounds do not grow them one by one.
    for (std::vector<Combatant>* list : {&order, &joiners, &m_next_order}) list->reserve(kFighterRoom);
    route.reserve(kRouteRoom);
    // The lambda keeps a pointer to this object, so the object must stay at its address for as
    // long as the kernel may call the filter.
    processes.kernel.filter = [this](const Process& process) { return holds_process(process); };
}

const Actor* TurnCombat::actor(std::uint16_t id) const {
    return actor_of(objects, id);
}

Actor* TurnCombat::actor(std::uint16_t id) {
    return actor_of(objects, id);
}

bool TurnCombat::party_on() const {
    return features.party && features.party->enabled;
}

// Two kernel frames make one unit of world time: frames 10 and 11 both give 5.
std::uint32_t TurnCombat::world_time() const {
    return processes.kernel.frame / 2;
}

// The stance counts as drawn only when it is not held back by combat_held, so in_combat alone is
// not enough.
bool TurnCombat::avatar_ready() const {
    const Actor* a = actor(1);
    return a && (a->actor_flags & actor_flag::in_combat) && !(a->actor_flags & actor_flag::dead) &&
           !(a->actor_flags & actor_flag::combat_held);
}

void TurnCombat::load_setting() {
    const Settings& s = Settings::instance();
    // Any text other than "realtime", a misspelt one included, means turn-based. The speed below
    // is clamped to 0..2 because it also serves as an index into the names of the option row.
    turn_based = s.get_string("combat_style", "turn") != "realtime";
    turn_on_hit = s.get_bool("turn_on_hit", true);
    turn_speed = std::clamp(s.get_int("turn_speed", 0), 0, 2);
}

namespace {

void save_settings_file() {
    Settings::instance().save();
}

}  // namespace

void TurnCombat::register_options() {
    static bool registered = false;
    register_options_once(
        registered,
        {[](const WorldRoles& roles) {
             WorldFeatures& w = roles.features;
             OptionRow row;
             row.label = "Combat:";
             row.section = "Controls";
             row.kind = 1;
             row.value = [&w] {
                 const TurnCombat* tc = turn_combat_of(w);
                 return std::string(tc && tc->turn_based ? "Turn-based" : "Real-time");
             };
             row.change = [&w](std::int32_t) {
                 TurnCombat* tc = turn_combat_of(w);
                 if (!tc) return;
                 const bool was_on = tc->turn_based;
                 tc->turn_based = !was_on;
                 // turn_based is already off here, so a fight cut short by the switch cannot be
                 // started again by the next pre_tick.
                 if (was_on && tc->fight_running()) tc->end_fight(outcome_ended);
                 Settings::instance().set_string("combat_style", tc->turn_based ? "turn" : "realtime");
                 save_settings_file();
             };
             return row;
         },
         [](const WorldRoles& roles) {
             WorldFeatures& w = roles.features;
             OptionRow row;
             row.label = "Turns When Hit:";
             row.section = "Controls";
             row.kind = 0;
             row.value = [&w] {
                 const TurnCombat* tc = turn_combat_of(w);
                 return std::string(tc && tc->turn_on_hit ? "On" : "Off");
             };
             row.change = [&w](std::int32_t) {
                 TurnCombat* tc = turn_combat_of(w);
                 if (!tc) return;
                 tc->turn_on_hit = !tc->turn_on_hit;
                 Settings::instance().set_string("turn_on_hit", tc->turn_on_hit ? "1" : "0");
                 save_settings_file();
             };
             row.available = [&w] {
                 const TurnCombat* tc = turn_combat_of(w);
                 return tc && tc->turn_based;
             };
             return row;
         },
         [](const WorldRoles& roles) {
             WorldFeatures& w = roles.features;
             OptionRow row;
             row.label = "Turn Speed:";
             row.section = "Controls";
             row.kind = 1;
             row.value = [&w] {
                 static constexpr const char* names[] = {"Normal", "Fast", "Fastest"};
                 const TurnCombat* tc = turn_combat_of(w);
                 return std::string(names[tc ? std::clamp(tc->turn_speed, 0, 2) : 0]);
             };
             row.change = [&w](std::int32_t step) {
                 TurnCombat* tc = turn_combat_of(w);
                 if (!tc) return;
                 // A negative step adds 2, which modulo 3 is one step back: from 0 it gives 2. Any
                 // other step adds 1, so 2 wraps to 0.
                 tc->turn_speed = (tc->turn_speed + 1 + (step < 0 ? 1 : 0)) % 3;
                 Settings::instance().set_int("turn_speed", tc->turn_speed);
                 save_settings_file();
             };
             row.available = [&w] {
                 const TurnCombat* tc = turn_combat_of(w);
                 return tc && tc->turn_based;
             };
             return row;
         }});
}

void TurnCombat::log(const std::string& text, bool to_feed) {
    log({std::string_view(text)}, to_feed);
}

void TurnCombat::log(std::initializer_list<std::string_view> pieces, bool to_feed) {
    // status is emptied before the pieces are read, so no piece may be a view into status itself.
    status.clear();
    for (std::string_view piece : pieces) status.append(piece);
    if (to_feed) features.messages.push(1, 10, status, 0);
    log_line("turn: %s", status.c_str());
}

std::string TurnCombat::display_name(std::uint16_t id) const {
    const Actor* a = actor(id);
    // An id whose object exists but is no actor gives an empty name; an id with no object at all
    // gives "?".
    if (!a) return objects.objects.find(id) ? std::string() : "?";
    if (party && party->member_index(id) >= 0) return party->display_name(id);
    // The name the message feed gives the actor, so that a turn and a blow name it alike.
    std::string n = vr::display_name(objects, features, save, id, false);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can be.
    if (!n.empty()) n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    return n;
}

// True means the process must wait. The first test that matches decides, so the order matters:
// explicitly allowed pids come before everything, and the age test at the end is for what no
// earlier rule settled.
bool TurnCombat::holds_process(const Process& p) const {
    if (phase == phase_none) return false;
    if (allowed_pids.count(p.pid)) return false;
    if (p.type == process_type::notify || p.type == process_type::destroy_item || always_runs(p)) return false;
    // These wait even when they belong to the actor whose turn it is, which is why this test
    // stands before the one for acting.
    if ((processes.avatar_mover_pid != 0 && p.pid == processes.avatar_mover_pid) ||
        std::strcmp(p.name(), "avatar mover") == 0 || p.type == process_type::combat ||
        p.type == process_type::loiter)
        return true;
    if (acting != 0 && p.item == acting) return false;
    // Animations and falls of the party's side run on outside their turn; those of others go on to
    // the age test below.
    if (p.type == process_type::actor_anim || p.type == process_type::gravity) {
        const Combatant* c = find_combatant(p.item);
        if (c && c->party_side == 1) return false;
    } else if (p.type == process_type::pathfind) {
        // A combatant's pathfinding waits however new it is, unless the combatant is the one
        // acting.
        if (find_combatant(p.item)) return true;
    }
    // What was started up to the mark waits and what came later runs: with a mark of 500, sequence
    // 500 is held and 501 is not.
    return p.sequence <= mark;
}

void TurnCombat::pre_tick() {
    const Actor* avatar = actor(1);
    const std::uint32_t now = world_time();
    // A different avatar object or a clock that runs backwards means another world was loaded. The
    // old pointer is only compared, not followed, since its actor may be gone.
    if (avatar != seen_avatar || now < seen_time) {
        if (fight_running() || attacked) log("world replaced (load / new game), fight dropped", false);
        reset();
        seen_avatar = avatar;
        // Takes over the stance as found, so that a world loaded with the stance drawn does not
        // look like one where it was drawn this tick.
        combat_mode_seen = avatar_ready();
    }
    seen_time = now;
    if (avatar_ready()) {
        // Runs only on the change from not ready to ready, not on each tick with the stance drawn.
        if (!combat_mode_seen && !fight_running()) bring_companions(new_foes_near());
        combat_mode_seen = true;
    } else {
        combat_mode_seen = false;
    }
    // Finishes what leave_combat_mode could not do while the avatar was still animating. The
    // request lapses if the avatar is gone, dead or back in combat.
    if (put_away_pending && !fight_running()) {
        if (!avatar || (avatar->actor_flags & (actor_flag::in_combat | actor_flag::dead))) {
            put_away_pending = false;
        } else if (!(avatar->actor_flags & actor_flag::animating)) {
            stance_anim(1, 6);
            put_away_pending = false;
        }
    }
    if (!turn_based) {
        // Clears the note so that a hit taken in real time cannot start a fight after a later
        // switch to turns.
        attacked = false;
        realtime_check();
        return;
    }
    // A pending attacked note survives this return, so a hit taken during a pause or stasis can
    // still start the fight afterwards.
    if (!avatar || fight_running() || (avatar->actor_flags & actor_flag::dead) || talk.avatar_stasis ||
        processes.kernel.pause_count > 0)
        return;
    // A scripted foe that is no longer a hostile target is forgotten, and start_fight will judge
    // it afresh if it turns up again.
    for (auto it = scripted_foes.begin(); it != scripted_foes.end();)
        it = hostile_target(*it) ? std::next(it) : scripted_foes.erase(it);
    if (!(avatar->actor_flags & actor_flag::in_combat)) {
        if (attacked) {
            attacked = false;
            start_fight("attacked");
        }
        return;
    }
    if (attacked) {
        attacked = false;
        if (start_fight("attacked")) return;
    }
    // A held stance bars only the polled start below; the start after a hit, above, goes ahead and
    // clears the flag.
    if (actor(1) && (actor(1)->actor_flags & actor_flag::combat_held)) return;
    // Looks for foes only at world times divisible by three, which spares the search on the other
    // ticks.
    if (now % 3 == 0) start_fight("combat mode");
}

// Returns the damage to go on with. Outside a fight it does no more than set attacked, leaving the
// start itself to pre_tick.
std::int32_t TurnCombat::on_hit(std::uint16_t victim, std::uint16_t attacker, std::int32_t damage) {
    if (!turn_based) return damage;
    if (fight_running()) {
        const Combatant* c = find_combatant(victim);
        // The shift rounds down, so a defender turns 7 points into 3 and a single point into 0.
        if (c && c->defending && damage > 0) return damage >> 1;
        return damage;
    }
    if (turn_on_hit && attacker != 0) {
        const bool victim_ours = victim == 1 || features.in_same_party(1, victim);
        const bool attacker_ours = attacker == 1 || features.in_same_party(1, attacker);
        // Needed only while the stance is not drawn, because a drawn stance makes pre_tick look
        // for foes by itself.
        if (victim_ours && !attacker_ours && actor(1) && !avatar_ready()) attacked = true;
    }
    return damage;
}

void TurnCombat::kill_moves(std::uint16_t id, bool loiter) {
    processes.kernel.kill_processes(id, process_type::pathfind);
    if (loiter) processes.kernel.kill_processes(id, process_type::loiter);
}

std::uint8_t TurnCombat::player_controlled(std::uint16_t id) const {
    return id == 1 || is_companion(id) ? 1 : 0;
}

void TurnCombat::stance_anim(std::uint16_t id, std::int32_t action) {
    const Actor* a = actor(id);
    // An actor in the middle of an animation is left alone and nothing is queued; a caller that
    // must have the change has to ask again.
    if (!a || (a->actor_flags & actor_flag::animating)) return;
    processes.start_actor_anim(id, action, a->direction, 0);
}

// Returns true only when the fight has reached the gathering phase. A false return can still leave
// effects behind, such as newly recorded scripted foes.
bool TurnCombat::start_fight(const std::string& reason) {
    Actor* avatar = actor(1);
    if (!turn_based || !avatar || (avatar->actor_flags & actor_flag::dead) || fight_running() ||
        talk.avatar_stasis)
        return false;
    // The lists are lent, so that a fight that starts again (its foes risen) asks the heap for none.
    auto turn_foes_list = objects.search_lists.lend();
    std::vector<std::uint16_t>& turn_foes = *turn_foes_list;
    // One scripted foe keeps the whole group in real time: of three foes near, one scripted is
    // enough. The loop still visits them all, and those recorded in scripted_foes are not logged
    // again on later attempts.
    bool any_scripted = false;
    {
        auto foes = objects.search_lists.lend();
        new_foes_near(*foes);
        for (std::uint16_t foe : *foes) {
            std::string why;
            if (scripted_foes.count(foe)) {
                any_scripted = true;
            } else if (scripted_fight(foe, why)) {
                scripted_foes.insert(foe);
                log("Scripted fight (" + display_name(foe) + ": " + why + "): real time");
                any_scripted = true;
            } else {
                turn_foes.push_back(foe);
            }
        }
    }
    if (any_scripted || turn_foes.empty()) return false;
    static const std::string kTurnFight = "turn-based fight";
    talk.end_talk_for_fight(turn_foes.front(), kTurnFight);
    bring_companions(turn_foes);
    order.clear();
    joiners.clear();
    // Looked up again rather than carried across the calls that end the talk and bring the
    // companions.
    avatar = actor(1);
    if (!avatar) return false;
    // A held stance counts as put away, so was_in_combat_mode becomes false and end_fight may
    // lower the stance again. If in_combat is already set, only the held flag has to go.
    if (!(avatar->actor_flags & actor_flag::in_combat) || (avatar->actor_flags & actor_flag::combat_held)) {
        was_in_combat_mode = false;
        avatar->actor_flags &= ~actor_flag::combat_held;
        if (!(avatar->actor_flags & actor_flag::in_combat)) processes.set_in_combat(1);
        stance_anim(1, 5);
    } else {
        was_in_combat_mode = true;
    }
    auto allies = objects.search_lists.lend();
    allies_near(*allies);
    for (std::uint16_t ally : *allies) {
        if (ally != 1) {
            processes.kernel.kill_processes(ally, process_type::pathfind);
            if (is_companion(ally))
                if (Actor* a = actor(ally)) a->actor_flags |= actor_flag::in_combat;
        }
        joiners.push_back(Combatant{ally, 1, player_controlled(ally)});
    }
    for (std::uint16_t foe : turn_foes) {
        kill_moves(foe, true);
        joiners.push_back(Combatant{foe, 0, 0});
    }
    phase = phase_gathering;
    phase_ticks = 0;
    current = -1;
    round = 0;
    acting = 0;
    // Taken after the stance and the allies are dealt with, so processes begun by those steps
    // count as old and wait unless an earlier rule in holds_process lets them run.
    mark = processes.kernel.last_sequence;
    const std::size_t n = turn_foes.size();
    // Room for the 20 digits of the largest 64-bit count and the closing zero.
    char count[24];
    std::snprintf(count, sizeof count, "%zu", n);
    log({"Turn-based combat (", reason, "): ", count, " foe", n == 1 ? "" : "s"});
    return true;
}

void TurnCombat::end_fight(std::int32_t outcome) {
    if (!fight_running()) return;
    static constexpr const char* texts[] = {"", "Victory!", "Defeat", "Escaped!", "Real time", "Ended"};
    log(outcome >= 1 && outcome <= 5 ? texts[outcome] : "Ended");
    for (const Combatant& c : order) {
        Actor* a = actor(c.objid);
        if (!a || (a->actor_flags & actor_flag::dead)) continue;
        // With no animation process left, nothing would clear the flag for this actor, and
        // stance_anim would go on refusing it.
        if (!processes.kernel.count_exact(c.objid, process_type::actor_anim))
            a->actor_flags &= ~actor_flag::animating;
        if (c.party_side != 0 || processes.kernel.count_exact(c.objid, process_type::combat) || !actor(1))
            continue;
        a->actor_flags &= ~actor_flag::in_combat;
        // After an escape, a foe goes back to fighting only if its enemy alignment shares a bit
        // with the avatar's alignment; the others stay out of combat.
        if (outcome == outcome_escaped && !(a->enemy_alignment & actor(1)->alignment)) continue;
        // The target is read before set_in_combat and written back after it. One that no longer
        // exists is replaced by the avatar, object 1.
        const std::uint16_t target = a->target != 0 && objects.objects.find(a->target) ? a->target : 1;
        processes.set_in_combat(c.objid);
        if (Actor* again = actor(c.objid)) again->target = target;
    }
    // From here on holds_process lets every process run.
    phase = phase_none;
    order.clear();
    joiners.clear();
    area.spots.clear();
    route.clear();
    allowed_pids.clear();
    acting = 0;
    current = -1;
    target_after_move = 0;
    wait_pid = 0;
    // Victory and escape lower the stance even if the avatar had it drawn before the fight. The
    // other outcomes lower it only if the fight drew it, and defeat leaves it as it is.
    if (outcome == outcome_victory || outcome == outcome_escaped) {
        leave_combat_mode();
        return;
    }
    const Actor* avatar = actor(1);
    if (!avatar || (avatar->actor_flags & actor_flag::dead) || outcome == outcome_defeat || was_in_combat_mode) return;
    processes.clear_in_combat(1);
    stance_anim(1, 6);
}

void TurnCombat::leave_combat_mode() {
    Actor* avatar = actor(1);
    if (!avatar || (avatar->actor_flags & actor_flag::dead)) return;
    if (party_on() && party) {
        for (std::uint16_t id : party->joined_actors()) {
            Actor* a = actor(id);
            if (!a || !(a->actor_flags & actor_flag::in_combat) || (a->actor_flags & actor_flag::dead)) continue;
            a->actor_flags &= ~actor_flag::in_combat;
            const bool moving = processes.kernel.count_exact(id, process_type::actor_anim) ||
                                processes.kernel.count_exact(id, process_type::pathfind) ||
                                processes.kernel.count_exact(id, process_type::gravity);
            // A companion that is still walking, falling or animating loses the combat flag but is
            // not given the animation, which would cut across its movement.
            if (!(a->actor_flags & actor_flag::animating) && !moving)
                processes.start_actor_anim(id, 2, a->direction, 0);
        }
        party->forget_foes();
    }
    avatar = actor(1);
    if (!avatar) return;
    avatar->actor_flags &= ~actor_flag::combat_held;
    processes.clear_in_combat(1);
    // Set before the attempt, so that if the avatar is animating now the request stays and
    // pre_tick carries it out later.
    put_away_pending = true;
    avatar = actor(1);
    if (avatar && !(avatar->actor_flags & actor_flag::animating)) {
        processes.start_actor_anim(1, 6, avatar->direction, 0);
        put_away_pending = false;
    }
}

void TurnCombat::realtime_check() {
    if (!avatar_ready() || talk.avatar_stasis || processes.kernel.pause_count > 0) {
        foe_seen = false;
        no_foe_ticks = 0;
        return;
    }
    if (world_time() % 5 != 0) return;
    auto foes = objects.search_lists.lend();
    new_foes_near(*foes);
    if (!foes->empty()) {
        foe_seen = true;
        no_foe_ticks = 0;
        return;
    }
    // A stance drawn with no foe about is left alone; the countdown needs a foe to have been seen
    // first.
    if (!foe_seen) return;
    // Tested before the count grows, so the checks see 0, 5, 10 and so on, and the twelfth empty
    // check in a row, seeing 55, ends combat mode. A foe in between starts it over.
    const bool due = no_foe_ticks >= 55;
    no_foe_ticks += 5;
    if (!due) return;
    foe_seen = false;
    no_foe_ticks = 0;
    log_line("turn: real time, no foe left: combat mode ends");
    leave_combat_mode();
}

std::int32_t TurnCombat::speed_divisor() const {
    if (fast_forward) return 4;
    return turn_speed == 0 ? 1 : turn_speed == 1 ? 2 : 4;
}

// The player's own turn and the time outside a fight run at normal speed; the setting and fast
// forward affect the rest of a fight.
std::int32_t TurnCombat::speed_factor() const {
    if (!fight_running() || (phase == phase_rounds && turn_state == turn_player)) return 1;
    return speed_divisor();
}

// Unlike end_fight it touches no actor and starts no process, since the actors of the old lists
// may belong to a world that is gone.
void TurnCombat::reset() {
    phase = phase_none;
    order.clear();
    joiners.clear();
    area.spots.clear();
    route.clear();
    acting = 0;
    current = -1;
    target_after_move = 0;
    wait_pid = 0;
    attacked = false;
    put_away_pending = false;
    foe_seen = false;
    no_foe_ticks = 0;
    flash.clear();
    flash_ticks = 0;
    allowed_pids.clear();
    scripted_foes.clear();
}

void TurnCombat::drop_fight() {
    if (fight_running()) log("world replaced (load / new game), fight dropped", false);
    reset();
    // Makes the next pre_tick with an avatar see a changed world even if the new avatar lies at
    // the old one's address.
    seen_avatar = nullptr;
}

TurnCombat* turn_combat_of(WorldFeatures& world) {
    return feature_of(world.turn_combat);
}

const TurnCombat* turn_combat_of(const WorldFeatures& world) {
    return feature_of(world.turn_combat);
}

}  // namespace vr
