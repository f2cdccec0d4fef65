#pragma once
// The Avatar's movement from the player's steering: walking, running, careful steps, turning,
// fidgeting, combat stances, attacks, kicks and blocks, jumps and climbs, and the movement assist.
#include <cstdint>
#include <vector>

#include "processes/avatar_animation_link.h"
#include "processes/ledge_finders.h"
#include "usecode/process.h"
#include "world/current_map.h"

namespace vr {

class Actor;
class World;

// The sideways line-up with a free path that the movement assist follows over a few runs.
struct AssistPlan {
    bool active = false;
    std::int32_t direction = 0;
    std::int32_t action = 0;
    WorldPoint target;
    std::int32_t frames = 0;
};

// One point the sideways assist looked at, for the debug view.
struct AssistProbe {
    enum Kind : std::int32_t { blocked = 0, trial_failed = 1, chosen = 2 };
    WorldPoint point;
    std::int32_t kind = blocked;
};

// The last sideways assist's probes; emptied at the start of every assist.
std::vector<AssistProbe>& assist_probes();

// Turns the player's steering (World::steering) into the Avatar's actions. Every move is an
// animation it starts; it only decides which, in which direction and when a running one may be cut.
class AvatarMoverProcess : public Process {
public:
    // Action numbers of the animation data that the mover starts or looks for.
    enum Action : std::int32_t {
        walk = 0,
        running = 1,
        stand = 2,
        jump_up = 3,
        get_up = 4,
        ready_weapon = 5,
        put_away = 6,
        attack = 7,
        advance = 8,
        retreat = 9,
        running_jump = 10,
        gesture = 11,
        careful = 12,
        down_a = 14,
        stance = 15,
        forward_jump = 17,
        forward_jump_alt = 18,
        first_climb = 19,
        last_climb = 26,
        look_a = 32,
        look_b = 33,
        teeter = 42,
        down_b = 44,
        hang_action = 45,
        kick = 58,
        block_up = 59,
        block_down = 60,
    };
    // Actor flags only the mover reads.
    static constexpr std::uint32_t gestures_after_getting_up = 0x200000;
    static constexpr std::uint32_t alternate_jump = 0x10000;
    static constexpr std::uint16_t hanging_flag = 0x1000;  // item flag set while a hanging action plays
    // A second press within this time makes a double click.
    static constexpr std::uint32_t double_click_ms = 400;
    // A press this recent still counts as asking.
    static constexpr std::uint32_t recent_press_ms = 300;

    explicit AvatarMoverProcess(World& world);
    void run() override;
    const char* name() const override { return "avatar mover"; }
    const char* save_tag() const override { return "mover"; }
    // Writes idle frames, idle action, reverse latch, reverse direction and walking.
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    // Starts an action for the Avatar after the weapon rule (an armed action first readies the
    // weapon, an unarmed one first puts it away), waiting for `wait_pid` when not 0; a carried
    // frame count goes to a walking action as its skip. The pid, 0 when none started.
    std::uint16_t start_avatar_action(std::int32_t action, std::int32_t direction, std::uint16_t wait_pid,
                                      const WorldPoint* aim = nullptr);
    // Faces the direction: classic plays the turn, responsive turns at once. Negative does nothing.
    std::uint16_t turn_avatar(std::int32_t direction);
    // Plays the action ahead from the Avatar's state: 0 blocked, 1 no firm footing at the end, 2 completes.
    std::int32_t try_action(std::int32_t action, std::int32_t direction, bool check_landing);
    // Responsive only: cuts the running animation short when the steering asks something else;
    // true when it terminated it.
    bool may_interrupt();
    // Whether the Avatar has recovered from the last attack or kick.
    bool attack_ready() const;
    // Whether the action needs the weapon out.
    static bool armed_action(std::int32_t action);

    // Movement assist: the walk step's test, the sideways search and acting on it.
    std::int32_t walk_test(std::int32_t action, std::int32_t direction);
    // The nearest free line sideways of the direction; the spot and the offset.
    bool sideways_assist(std::int32_t action, std::int32_t direction, WorldPoint& spot, std::int32_t& offset);
    bool ask_assist(std::int32_t action, std::int32_t direction);
    bool follow_assist(std::int32_t action, std::int32_t direction);

    // Jumps and climbs.
    void jump(bool moving, bool toward_pointer);
    void jump_or_grab(bool moving, bool toward_pointer);
    bool climb(std::int32_t direction);
    // Starts a planned climb: when it does not complete by itself, only one steered to a landing.
    bool start_plan_action(const LedgeClimb& climb, std::int32_t direction);

    // Ledges with easy ledges: the search that walks the Avatar to the nearest ledge, its approach,
    // the pull-up to a hang point, the hang itself and the grab of a ledge while falling in a jump.
    bool find_ledge(std::int32_t direction, bool standing, bool may_show_message);
    bool approach_ledge();
    void pull_up();
    void hang();
    bool catch_in_jump(std::int32_t previous_z);
    // Forgets the ledge plan and its state.
    void drop_ledge_plan();

    World& world;
    AvatarAnimationLink animation;

    AssistPlan assist;
    bool hazard_stop = false;
    // A jump-and-grab lift: dz > 0 when pending.
    std::int32_t lift_dz = 0;
    std::int32_t lift_direction = 0;
    std::int32_t lift_forward = 0;
    enum LedgeState : std::int32_t { no_ledge = 0, approaching = 1, pulling_up = 2 };
    std::int32_t ledge_state = no_ledge;
    LedgePlan ledge_plan;
    std::int32_t ledge_frames = 0;
    std::int32_t ledge_highest_z = 0;  // the highest z seen while jumping up to the hang point
    bool ledge_anim_cleared = false;
    bool ledge_on_line = false;  // the approach has brought the Avatar onto the line through the spot
    bool after_hang = false;
    bool ledge_tried = false;
    bool no_ledge_shown = false;
    bool jump_was_held = false;
    std::uint32_t hold_started_ms = 0;
    std::uint32_t last_no_ledge_ms = 0;
    std::int32_t hold_frames = 0;
    std::int32_t last_z = -1;
    std::int32_t idle_frames = 0;
    std::int32_t idle_action = look_b;
    bool reverse_latch = false;
    std::int32_t reverse_direction = 0;
    bool walking = false;
    std::int32_t carried_frames = 0;
    std::int32_t last_walk_direction = -1;
    std::int32_t last_walk_action = 0;

private:
    Actor* avatar() const;
    bool busy(const Actor& a) const;
    bool responsive() const;
    bool assisting() const;
    std::uint32_t world_step() const;
    bool double_click_left() const;
    bool attack_trigger_recent() const;
    bool space_recent() const;

    void normal_steering(Actor& a);
    void combat_steering(Actor& a);
    void idle(Actor& a);
    void walk_step(Actor& a, std::int32_t action, std::int32_t direction);
    void start_in(Actor& a, std::int32_t action, std::int32_t direction);
    void teeter_rule(Actor& a, std::int32_t toward, bool all_blocked);
    void stand_or_turn(Actor& a, std::int32_t direction);
    void turn_toward(Actor& a, std::int32_t direction);
    void attack_with(Actor& a, std::int32_t action, std::int32_t direction, bool turn_first);
    bool moving_input() const;
    // The way a left double click strikes: toward the character under the pointer, else the pointer's.
    std::int32_t pointed_direction(const Actor& a) const;
    bool safe_support(std::int32_t x, std::int32_t y, std::int32_t z) const;
    // The direction the player steers in for a jump: the pointer's, the stick's, the arrow keys'
    // (up keeps the facing, down turns it round, left and right turn it a step), or the facing.
    std::int32_t jump_direction(const Actor& a, bool toward_pointer) const;
    bool right_steers() const;
    void drop_from_hang(Actor& a);
    void climb_trained(std::int32_t action);
};

// Directions 0..7 clockwise from north.
std::int32_t step_x(std::int32_t direction);
std::int32_t step_y(std::int32_t direction);
std::int32_t turn_by(std::int32_t direction, std::int32_t steps);
// The difference of two directions folded to 0..4.
std::int32_t direction_angle(std::int32_t a, std::int32_t b);

}  // namespace vr
