// What item powers do in play: the use hook, the wrong target of a pick, the quake itself, the
// cooldowns counted down each step, the texts that tell how long a power stays quiet, and the
// world's hooks object, which hands each call to these functions.
#include "combat/item_powers.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "processes/wait_and_service_processes.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr::item_powers {

namespace {

// Both ends are included when trigger scans for foes.
constexpr std::uint16_t first_foe_id = 2;
constexpr std::uint16_t last_foe_id = 255;
constexpr std::uint32_t look_event = 0;
// The Avatar's last animation during the quake's hits: no strength practice comes of them.
constexpr std::uint16_t no_practice_anim = 58;
constexpr std::uint16_t quake_damage_type = 0x00A4;
constexpr std::uint16_t strike_shape = 578;
constexpr std::int32_t strike_first_frame = 66;
constexpr std::int32_t strike_last_frame = 80;
constexpr std::int32_t sfx_volume = 128;
constexpr std::uint32_t combat_channel = 1;
constexpr std::int32_t power_kind = 7;

// Rounds up, so one step left counts as 1 minute and steps_per_minute + 1 as 2. The sum is made in
// 64 bits so that a large tick count cannot wrap.
std::int64_t minutes_up(std::uint32_t ticks) {
    return (static_cast<std::int64_t>(ticks) + steps_per_minute - 1) / steps_per_minute;
}

// Null when the id is no longer in the table, as after a parse that dropped the power; tick then
// lets the pending use lapse.
const ItemPower* power_by_id(const std::string& id) {
    for (const ItemPower& p : table())
        if (p.id == id) return &p;
    return nullptr;
}

std::string quiet_words(const ItemPower& power, std::uint32_t left) {
    return power.quiet_text + " (" + minutes_text(left) + ")";
}

}  // namespace

// No entry means ready. Stored counts stay above zero: trigger and load skip a zero, and tick
// erases an entry as it reaches zero.
std::uint32_t cooldown_left(const WorldFeatures& world, const std::string& id) {
    const auto it = world.item_power_cooldowns.find(id);
    return it == world.item_power_cooldowns.end() ? 0 : it->second;
}

// Exactly one minute still takes the first branch, so the smallest number printed is 2 and the
// plural fits.
std::string minutes_text(std::uint32_t ticks) {
    if (ticks <= steps_per_minute) return "less than a minute";
    return std::to_string(minutes_up(ticks)) + " minutes";
}

// True means the power has taken over the use, even if trigger only barked that it is still quiet.
// False leaves the item to its ordinary use.
bool on_use(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
            WorldScreen& screen, std::uint16_t id) {
    const Item* item = objects.objects.find(id);
    if (!item || !enabled_flag() || talk.avatar_stasis) return false;
    const ItemPower* power = find_for_item(*item);
    if (!power) return false;
    if (power->game_use_quality >= 0 && power->game_use_quality == item->quality) return false;
    trigger(objects, processes, features, talk, screen, *power);
    return true;
}

// Covers the uses on_use gave way to: when the item's own script waits for a pick, a callback on
// the notify process watches the result.
void on_target_pick(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                    UCProcess& script, std::uint16_t pid) {
    const Item* item = objects.objects.find(script.item);
    if (!item || !enabled_flag()) return;
    const ItemPower* power = find_for_item(*item);
    if (!power || power->game_use_quality < 0 || script.entry_class != item->shape) return;
    auto* notify = process_as<NotifyProcess>(processes.kernel.get_process(pid));
    if (!notify) return;
    // The id and target shape are copied, so the callback survives a change of the table; the
    // objects and features are held by pointer and must outlive it. A pick of 0 does nothing, the
    // right shape is left to the script, and anything else leaves the id for tick to fire.
    notify->callback = [objects = &objects, features = &features, id = power->id,
                        target_shape = power->game_use_target_shape](std::uint32_t picked) {
        if (picked == 0) return;
        const Item* target = objects->objects.find(picked);
        if (target && target->shape == target_shape) return;
        features->pending_item_power = id;
    };
}

// Returns false only while the power is cooling. The cooldown starts before the avatar is looked
// up, so a use without an avatar still spends it and returns true.
bool trigger(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
             WorldScreen& screen, const ItemPower& power) {
    if (const std::uint32_t left = cooldown_left(features, power.id)) {
        talk.item_bark(avatar_id, quiet_words(power, left));
        return false;
    }
    if (power.cooldown != 0)
        features.item_power_cooldowns[power.id] = static_cast<std::uint32_t>(power.cooldown);
    Item* avatar_item = objects.objects.avatar_item();
    Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    if (!avatar) return true;

    // A shake that a script started is left alone.
    if (screen.quake_strength == 0 || features.power_quake_ticks > 0 || screen.quake_countdown > 0) {
        screen.quake_strength = power.quake_strength;
        // The strength is remembered so that tick can tell this shake from one set later by a
        // script.
        features.power_quake_strength = power.quake_strength;
        features.power_quake_ticks = power.quake_frames;
    }
    if (features.sound)
        for (std::int32_t sfx : power.sfx)
            features.sound->play_sfx(sfx, power.sfx_priority, 0, 0, sfx_volume, SoundHooks::pitch_normal, 0);
    if (!power.log_text.empty())
        features.messages.push(combat_channel, power_kind, power.log_text, avatar_id);

    // Foes are gathered before the first blow because hits can kill and change the world; the loop
    // below looks each id up again.
    std::vector<std::uint16_t> foes;
    const std::int64_t reach = power.radius;
    for (std::uint16_t id = first_foe_id; id <= last_foe_id; ++id) {
        const Item* item = objects.objects.find(id);
        if (!item || !item->as_actor() || !features.turn_combat || !features.turn_combat->hostile_target(id))
            continue;
        const std::int64_t dx = static_cast<std::int64_t>(item->x) - avatar->x;
        const std::int64_t dy = static_cast<std::int64_t>(item->y) - avatar->y;
        const std::int64_t dz = static_cast<std::int64_t>(item->z) - avatar->z;
        // Squared distances avoid a root: with radius 500, offsets of 300 and 400 give 250000 and
        // are just inside. The 64-bit values keep the squares from overflowing. Height is tested
        // apart, above and below alike.
        if (dx * dx + dy * dy <= reach * reach && (dz < 0 ? -dz : dz) <= power.height) foes.push_back(id);
    }

    const std::uint16_t last_anim = avatar->last_anim;
    avatar->last_anim = no_practice_anim;
    features.messages.attack_label = power.log_name;
    for (std::uint16_t id : foes) {
        const Item* foe = objects.objects.find(id);
        if (!foe) continue;
        // A maximum below the minimum would ask random for a negative range; 40 to 25 becomes a
        // spread of 0.
        const std::int32_t spread = std::max(power.damage_max - power.damage_min, 0);
        const std::int64_t damage =
            static_cast<std::int64_t>(power.damage_min) + processes.random(spread + 1);
        const Item* a = objects.objects.avatar_item();
        const std::int32_t from_x = a ? a->x : 0;
        const std::int32_t from_y = a ? a->y : 0;
        // Brings the direction into 0 to 7 and turns it by half, so it points from the foe back to
        // the avatar: -1 becomes 7, then 3.
        const std::int32_t dir = ((direction_of(foe->x - from_x, foe->y - from_y) % 8 + 8) % 8 + 4) % 8;
        if (processes.processes) {
            std::unique_ptr<Process> strike = processes.processes->sprite(
                strike_shape, strike_first_frame, strike_last_frame, 1, 1, foe->x, foe->y, foe->z);
            if (strike) processes.kernel.add_process(strike);
        }
        features.receive_hit(id, avatar_id, dir,
                             static_cast<std::int16_t>(std::clamp<std::int64_t>(damage, -32768, 32767)),
                             quake_damage_type);
    }
    features.messages.attack_label.clear();
    // The avatar is looked up afresh, since the pointer from before the hits may no longer hold.
    if (Item* a = objects.objects.avatar_item(); Actor* still = a ? a->as_actor() : nullptr)
        still->last_anim = last_anim;
    log_line("item power %s: %zu foes hit within %d", power.id.c_str(), foes.size(), power.radius);
    return true;
}

void tick(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldTalk& talk,
          WorldScreen& screen) {
    // Runs ahead of the pause check, so a wrong pick fires even while the kernel is paused. The id
    // is cleared first, so a power that is missing, switched off or blocked by stasis is dropped,
    // not retried.
    if (!features.pending_item_power.empty()) {
        const ItemPower* power = power_by_id(features.pending_item_power);
        features.pending_item_power.clear();
        if (power && enabled_flag() && !talk.avatar_stasis)
            trigger(objects, processes, features, talk, screen, *power);
    }
    // A pause freezes both the cooldowns and the shake's remaining time.
    if (processes.kernel.pause_count > 0) return;
    for (auto it = features.item_power_cooldowns.begin(); it != features.item_power_cooldowns.end();) {
        if (--it->second == 0) {
            log_line("item power %s: ready again", it->first.c_str());
            it = features.item_power_cooldowns.erase(it);
        } else {
            ++it;
        }
    }
    if (features.power_quake_ticks > 0 && --features.power_quake_ticks == 0) {
        // Ends the shake only if the strength is still the one the power set; a different value
        // belongs to something else and stays.
        if (screen.quake_strength == features.power_quake_strength) screen.quake_strength = 0;
        features.power_quake_strength = 0;
    }
}

std::string describe(const WorldFeatures& world, const Item& item) {
    const ItemPower* power = find_for_item(item);
    if (!power) return "";
    std::string text = power->name;
    if (const std::uint32_t left = cooldown_left(world, power->id))
        text += " (" + std::to_string(minutes_up(left)) + " min)";
    return text;
}

// Leaves text untouched when it returns false.
bool cooling_text(const WorldObjects& objects, const WorldFeatures& features, std::uint16_t id,
                  std::string& text) {
    const Item* item = objects.objects.find(id);
    const ItemPower* power = item ? find_for_item(*item) : nullptr;
    if (!power) return false;
    const std::uint32_t left = cooldown_left(features, power->id);
    if (left == 0) return false;
    text = quiet_words(*power, left);
    return true;
}

void status_text(const WorldObjects& objects, const WorldFeatures& features, UCProcess& script,
                 std::string& text) {
    const Item* item = objects.objects.find(script.item);
    const ItemPower* power = item ? find_for_item(*item) : nullptr;
    if (!power || script.entry_class != item->shape) return;
    // The note belongs only to the script's look event, so text from the item's other events
    // passes unchanged.
    if (script.entry_offset != objects.game_data.usecode.event_offset(item->shape, look_event)) return;
    const std::uint32_t left = cooldown_left(features, power->id);
    if (left == 0) return;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += " (quiet for " + minutes_text(left) + ")";
}

}  // namespace vr::item_powers

namespace vr {

// The qualified name matters: a bare load_setting() here would find this member and call itself.
void ItemPowers::load_setting() {
    item_powers::load_setting();
}

bool ItemPowers::on_use(std::uint16_t id) {
    return item_powers::on_use(objects, processes, features, talk, screen, id);
}

void ItemPowers::tick() {
    item_powers::tick(objects, processes, features, talk, screen);
}

void ItemPowers::reset() {
    item_powers::reset(features);
}

// A power still pending from a pick is not written, and with no cooldown or shake running no
// section is written at all.
void ItemPowers::save(SaveWriter& out) const {
    item_powers::save(features, out);
}

// State is reset first, so a save without the section loads with the powers ready.
void ItemPowers::load(SaveReader& in) {
    item_powers::load(features, in);
}

}  // namespace vr
