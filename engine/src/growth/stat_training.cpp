// Obsidian, the game's money, counted and spent; and the training conversation of the trainers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "growth/leveling.h"
#include "growth/stat_growth.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// Counts and spends obsidian, which lies in item stacks whose amount is the quality field, and
// sells single stat points for it. A topic's action string comes in at trainer_action, which goes
// from the trainee to the stat and hands a chosen session to train. There the price is worked out,
// pay takes the money, and the stat rises after that. The "trainee:" and "session:" strings are
// both written and parsed here, so the conversation carries its state in them and both sides must
// change together.
constexpr std::uint32_t event_quantity_changed = 0x0C;

// A null actor counts as not alive, so a lookup result can be passed in untested.
bool alive(const Actor* a) {
    return a && !(a->actor_flags & actor_flag::dead);
}

// The number after a prefix, read as "%u"; 0 when no digits follow.
std::uint16_t id_after(std::string_view action, std::size_t prefix) {
    // sscanf needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string rest(action.substr(prefix));
    unsigned value = 0;
    if (std::sscanf(rest.c_str(), "%u", &value) != 1) return 0;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

// Gives the ids of the stacks at any depth inside the item, never the item itself, because its own
// id starts out in the visited set. The order matters to pay_own, which spends the stacks from the
// front.
std::vector<std::uint16_t> StatGrowth::obsidian_stacks(std::uint16_t id) const {
    std::vector<std::uint16_t> out;
    const Item* root = objects.objects.find(id);
    if (!root) return out;
    // Depth first, each item before its contents; a visited set keeps a damaged containment loop
    // from being walked forever.
    std::set<std::uint16_t> seen{id};
    // Filled in reverse because the walk takes from the back: contents A, B are stored as B, A, so
    // A comes out first.
    std::vector<std::uint16_t> todo(root->contents.rbegin(), root->contents.rend());
    while (!todo.empty()) {
        const std::uint16_t next = todo.back();
        todo.pop_back();
        if (!seen.insert(next).second) continue;
        const Item* item = objects.objects.find(next);
        if (!item) continue;
        if (item->shape == obsidian_shape) out.push_back(next);
        // A stack is searched for contents like any other item. These land on top of the waiting
        // siblings, so they are visited before them.
        todo.insert(todo.end(), item->contents.rbegin(), item->contents.rend());
    }
    return out;
}

std::int32_t StatGrowth::obsidian(std::uint16_t id) const {
    std::int64_t count = 0;
    // The lookup needs no null test: obsidian_stacks returned just ids that it had found, and
    // nothing changes between the two calls.
    for (const std::uint16_t stack : obsidian_stacks(id)) count += objects.objects.find(stack)->quality;
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Takes the amount from the stacks inside one holder. The total is compared before a stack is
// touched, so too little money changes nothing. With stacks of 30 and 50 and an amount of 60, the
// first is destroyed, 30 remain to pay, and the second drops to 20.
bool StatGrowth::pay_own(std::uint16_t id, std::int32_t amount) {
    if (amount < 1 || obsidian(id) < amount) return false;
    std::int32_t left = amount;
    // The ids are collected before the loop starts, so destroying a stack cannot disturb the
    // containment walk.
    for (const std::uint16_t stack : obsidian_stacks(id)) {
        if (left <= 0) break;
        Item* item = objects.objects.find(stack);
        if (!item) continue;
        // Strictly less: a stack that exactly covers the rest goes to the other branch and is
        // destroyed, so no stack of 0 is left behind.
        if (left < item->quality) {
            item->quality = static_cast<std::uint16_t>(item->quality - left);
            left = 0;
            objects.call_usecode_event(stack, event_quantity_changed, {});
        } else {
            left -= item->quality;
            objects.destroy_item(stack);
        }
    }
    return left <= 0;
}

// Pays from the holder's own stacks first and takes the rest from the avatar. With 40 of their
// own, 100 on the avatar and a price of 90, the holder gives 40 and the avatar 50. Both counts are
// added in 64 bits, as each may reach the 32-bit maximum.
bool StatGrowth::pay(std::uint16_t id, std::int32_t amount) {
    const std::int64_t own = obsidian(id);
    // Zero for the avatar, whose money would otherwise be counted twice.
    const std::int64_t extra = id == avatar_id ? 0 : obsidian(avatar_id);
    if (amount <= 0 || own + extra < amount) return false;
    bool paid = true;
    // Skipped for a holder with nothing, because pay_own refuses amounts below 1 and would make
    // the whole payment fail.
    if (own > 0) paid = pay_own(id, static_cast<std::int32_t>(std::min<std::int64_t>(own, amount)));
    if (paid && own < amount) paid = pay_own(avatar_id, static_cast<std::int32_t>(amount - own));
    return paid;
}

// The price grows by growth_permille for each point above from_stat and is rounded to a multiple
// of the member `round`. With base 100, growth 100, from_stat 20 and round 10, a stat of 22 gives
// 100 * 1.21 = 121, so 120.
std::int32_t StatGrowth::price(std::int32_t value) const {
    // 0 here means there is nothing to sell, not a free session, so callers test the cap
    // themselves.
    if (value >= cap) return 0;
    // Stats below from_stat get exponent 0 and all cost the same as from_stat itself.
    const double e = std::max<double>(static_cast<double>(value) - from_stat, 0.0);
    const double q = std::round(base * std::pow(1.0 + growth_permille / 1000.0, e) / round);
    // Rounding can bring q down to 0; the lowest price is one rounding step.
    const double p = std::max(static_cast<double>(round) * q, static_cast<double>(round));
    // The settings are unbounded: a price that no count of obsidian can reach is never paid.
    if (!std::isfinite(p) || p >= static_cast<double>(unaffordable)) return unaffordable;
    return static_cast<std::int32_t>(p);
}

// The avatar is always first, followed by the joined companions who follow, are visible, live and
// share the avatar's map. trainer_action relies on this: a list of one means the avatar alone.
std::vector<std::uint16_t> StatGrowth::trainees() const {
    std::vector<std::uint16_t> out{avatar_id};
    const Actor* av = actor(avatar_id);
    const Party* party = party_of(features);
    if (!av || !party || !party->enabled) return out;
    for (const std::uint32_t index : party->joined) {
        if (index >= party->records.size()) continue;
        const PartyMember& m = party->records[index];
        const Actor* a = actor(m.actor);
        if (m.state == member_state::following && !m.hidden && alive(a) && a->mapnum == av->mapnum)
            out.push_back(m.actor);
    }
    return out;
}

bool StatGrowth::is_trainee(std::uint16_t id) const {
    const std::vector<std::uint16_t> list = trainees();
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Sells one point and returns true only if it was bought. The text is filled for a capped stat,
// for too little money and for success; arguments that name no trainer, actor or stat 0..2 return
// before it is touched.
bool StatGrowth::train(std::int32_t npc, std::uint16_t trainee, std::int32_t stat, std::string& text) {
    const Trainer* trainer = npc > 0 && npc <= 0xffff ? find_trainer(static_cast<std::uint16_t>(npc)) : nullptr;
    Actor* a = actor(trainee);
    if (stat < 0 || stat > 2 || !trainer || !a) return false;
    const std::string who = trainee == avatar_id
                                ? std::string("you")
                                : display_name(objects, features, world_save, trainee, false);
    const std::int32_t value = actor_stat(*a, stat);
    // Must come before the price, which is 0 at the cap.
    if (value >= cap) {
        text = trainer_line(*trainer, "capped", who, 0, stat);
        return false;
    }
    const std::int32_t cost = price(value);
    const std::int64_t money =
        static_cast<std::int64_t>(obsidian(trainee)) + (trainee == avatar_id ? 0 : obsidian(avatar_id));
    // A payment that fails raises nothing, whatever the count said.
    if (money < cost || !pay(trainee, cost)) {
        text = trainer_line(*trainer, "poor", who, cost, stat);
        return false;
    }
    // Raised only once pay has succeeded, so a refused payment leaves the stat and the session
    // count alone.
    raise(*a, stat, 1);
    auto& counts = sessions[trainee];
    ++counts[static_cast<std::size_t>(stat)];
    features.messages.push(0, 3, "Paid " + std::to_string(cost) + " obsidian.", trainee);
    announce_rise(trainee, stat, 1, "training");
    text = trainer_line(*trainer, trainee == avatar_id ? "done" : "done_other", who, cost, stat);
    return true;
}

// Adds a topic for each of the trainer's stats that is below the cap and has a reachable price.
// What the trainee owns is not looked at; train refuses with the "poor" line when the session is
// chosen.
void StatGrowth::trainer_offer(const Trainer& trainer, std::uint16_t trainee, DialogTopicSet& out) const {
    const Actor* a = actor(trainee);
    if (!a) return;
    for (const std::int32_t stat : trainer.stats) {
        const std::int32_t value = actor_stat(*a, stat);
        const std::int32_t cost = price(value);
        if (value >= cap || cost == unaffordable) continue;
        DialogTopic topic;
        topic.id = std::string("session_") + stat_abbrev(stat);
        topic.label = std::string(stat_name(stat)) + ", " + std::to_string(cost) + " obsidian.";
        // Read back by trainer_action: trainee 1 and stat 2 give "session:1:2".
        topic.action = "session:" + std::to_string(trainee) + ":" + std::to_string(stat);
        out.topics.push_back(std::move(topic));
    }
    // This test expects a set that arrives without topics; say lines added earlier do not matter.
    if (out.topics.empty()) {
        const std::string who = trainee == avatar_id
                                    ? std::string("you")
                                    : display_name(objects, features, world_save, trainee, false);
        add_say_line(out, trainer_line(trainer, "capped", who, 0, -1));
    }
}

DialogTopicSet StatGrowth::trainer_action(std::uint16_t npc, std::string_view action) {
    DialogTopicSet out;
    const Trainer* trainer = find_trainer(npc);
    if (!trainer || !running()) return out;
    // Built anew for each action, so a companion who died or left after the topics were shown is
    // no longer accepted.
    const std::vector<std::uint16_t> list = trainees();
    auto listed = [&](std::uint16_t id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    static constexpr std::string_view trainee_prefix = "trainee:";
    static constexpr std::string_view session_prefix = "session:";

    if (action == "train") {
        // With nobody else to train, the choice of trainee is skipped and the stats are offered at
        // once.
        if (list.size() == 1) {
            add_say_line(out, trainer_line(*trainer, "intro_alone", "you", 0, -1));
            trainer_offer(*trainer, avatar_id, out);
            return out;
        }
        add_say_line(out, trainer_line(*trainer, "intro", "", 0, -1));
        for (const std::uint16_t id : list) {
            DialogTopic topic;
            topic.id = "trainee_" + std::to_string(id);
            topic.action = "trainee:" + std::to_string(id);
            if (id == avatar_id) {
                topic.label = trainer_line(*trainer, "label_self", "", 0, -1);
                if (topic.label.empty()) topic.label = "Me.";
            } else {
                const std::string name = display_name(objects, features, world_save, id, false);
                topic.label = trainer_line(*trainer, "label_other", name, 0, -1);
                if (topic.label.empty()) topic.label = name + ".";
            }
            out.topics.push_back(std::move(topic));
        }
        return out;
    }
    if (action.size() >= trainee_prefix.size() && action.starts_with(trainee_prefix)) {
        const std::uint16_t id = id_after(action, trainee_prefix.size());
        if (!listed(id)) return out;
        if (id == avatar_id)
            add_say_line(out, trainer_line(*trainer, "pick", "you", 0, -1));
        else
            add_say_line(out, trainer_line(*trainer, "pick_other",
                                           display_name(objects, features, world_save, id, false), 0, -1));
        trainer_offer(*trainer, id, out);
        return out;
    }
    if (action.size() >= session_prefix.size() && action.starts_with(session_prefix)) {
        const std::string rest(action.substr(session_prefix.size()));
        unsigned id = 0;
        int stat = 0;
        if (std::sscanf(rest.c_str(), "%u:%d", &id, &stat) < 2) return out;
        if (!listed(static_cast<std::uint16_t>(id))) return out;
        std::string text;
        // The result can be ignored because the text already carries the reply, whether the
        // session was sold or refused.
        train(npc, static_cast<std::uint16_t>(id), stat, text);
        add_say_line(out, std::move(text));
    }
    return out;
}

}  // namespace vr
