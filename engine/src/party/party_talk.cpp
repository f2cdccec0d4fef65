// Talking with a companion: a greeting, then menu after menu of its topics, the answers said over
// its head, and the actions a topic runs (join, wait, follow, leave, trade, bye ...); opening its
// paperdoll and backpack windows.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gamedata/log_line.h"
#include "gumps/container_gump.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// How far (|dx| + |dy|) the Avatar may walk from the companion before the talk ends.
constexpr std::int32_t talk_reach = 900;
// The most topics one menu offers; the closing entry comes on top.
constexpr std::size_t max_menu_topics = 9;
constexpr std::uint16_t paperdoll_window = 1, backpack_window = 2;

// Pid 0 stands for no process. One that has been asked to terminate already counts as finished,
// though the kernel may still hold it.
bool running(const Kernel& kernel, std::uint16_t pid) {
    const Process* p = pid ? kernel.get_process(pid) : nullptr;
    return p && !p->terminated && !p->terminate_requested;
}

// Reads the result without looking at the terminated flags, because callers ask for it once
// running() has turned false. It gives 0 when the kernel no longer holds the process, and
// talk_step takes 0 as no answer or no object.
std::uint32_t result_of(const Kernel& kernel, std::uint16_t pid) {
    const Process* p = pid ? kernel.get_process(pid) : nullptr;
    return p ? p->result : 0;
}

}  // namespace

// Starts only when no conversation, stasis or notify process is in the way and the companion is
// alive. It queues one greeting and calls talk_step at once, so the first line is said in the same
// call unless talk_step finds a reason to end the talk.
void Party::start_talk(std::int32_t index) {
    if (world_talk.conversation_blocks() || world_talk.avatar_stasis ||
        running(processes.kernel, processes.notify_pid))
        return;
    const Actor* a = member_actor_of(index);
    if (!a || !is_alive(*a)) return;
    talk = CompanionTalk{};
    talk.member = index;
    talk_index = index;
    // The bottom entry is the companion's top-level topics and stays for the whole talk, since
    // both places that shrink the stack leave one entry. The stack holds pointers into
    // definitions, so definitions must not be rebuilt while a talk is open.
    talk.menu_stack.push_back(&definitions[static_cast<std::size_t>(index)].talk);
    // Stops a walk in progress, which could otherwise carry the companion out of talk_reach and
    // end the talk.
    processes.kernel.kill_processes(a->objid, process_type::pathfind);
    PartyMember& m = records[static_cast<std::size_t>(index)];
    std::string key = "greet";
    // erase() returns how many entries it removed, so this both tests the flag and uses it up:
    // "found_again" greets once per homecoming. It also takes precedence over the party and
    // former-member greetings.
    if (m.flags.erase("came_home"))
        key = "found_again";
    else if (find_joined(index))
        key = "greet_party";
    else if (m.joined_before)
        key = "greet_again";
    const std::vector<std::string>* lines = bark_lines(index, key);
    // A companion without lines for the special key falls back to its plain greeting; with
    // neither, the talk goes straight to the menu.
    if (!lines) lines = bark_lines(index, "greet");
    if (lines)
        talk.pending_lines.push_back(
            (*lines)[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(lines->size())))]);
    talk.phase = CompanionTalk::saying;
    talk_step();
}

// Can be called at any phase, and also with no talk open. It closes whatever the talk still waits
// for, a menu or a pick, before the state is reset, because the pids and string ids needed for
// that live in talk.
void Party::end_talk() {
    if (talk.member < 0) {
        talk_index = -1;
        return;
    }
    // The pid is compared so that a menu opened by something else is left alone.
    if (running(processes.kernel, talk.ask_pid) && world_talk.ask_menu &&
        world_talk.ask_menu->pid == talk.ask_pid) {
        processes.usecode.free_string_list(world_talk.ask_menu->list);
        world_talk.clear_ask_menu();
        if (Process* p = processes.kernel.get_process(talk.ask_pid)) p->terminate();
    }
    // Some of these strings may be gone already, through the list freed above or the menu itself;
    // the contains() test keeps an id from being freed twice.
    for (const std::uint16_t id : talk.menu_strings)
        if (processes.usecode.strings.contains(id)) processes.usecode.free_string(id);
    if (running(processes.kernel, talk.pick_pid))
        if (Process* p = processes.kernel.get_process(talk.pick_pid)) p->terminate();
    talk = CompanionTalk{};
    talk_index = -1;
}

// Advances the talk as far as it can go without waiting. The phases are tested in order and fall
// through: a finished pick or a chosen topic switches to saying, and its first line is barked in
// the same call. Each wait is a plain return, to be tried again on the next step.
void Party::talk_step() {
    if (talk.member < 0) return;
    const std::int32_t index = talk.member;
    const Actor* a = member_actor_of(index);
    const Actor* avatar = find_actor(avatar_id);
    // Checked on every step, in every phase, so death, a map change or walking off ends the talk
    // even with a menu open. Offsets of 500 and 400 add up to 900 and still hold; 901 ends it.
    if (!a || !avatar || !is_alive(*a) || !is_alive(*avatar) || a->mapnum != world_map.map.map_number ||
        std::abs(a->x - avatar->x) + std::abs(a->y - avatar->y) > talk_reach) {
        end_talk();
        return;
    }
    if (talk.phase == CompanionTalk::picking) {
        if (running(processes.kernel, talk.pick_pid)) return;
        const std::uint32_t picked = result_of(processes.kernel, talk.pick_pid);
        talk.pick_pid = 0;
        const std::string action = std::exchange(talk.pick_action, std::string());
        // Stays "cancel" when the pick gave object 0. Otherwise pick_lock or steal overwrites it,
        // and the joined key selects the answer, such as "picklock_cancel" or "steal_too_far".
        std::string outcome = "cancel";
        const auto object = static_cast<std::uint16_t>(picked);
        if (object != 0 && action == "picklock")
            pick_lock(index, object, outcome);
        else if (object != 0 && action == "steal")
            steal(index, object, outcome);
        reply(index, action + "_" + outcome);
        talk.phase = CompanionTalk::saying;
        // The answer is still said first; end_after only takes effect once the queued lines have
        // run out.
        if (outcome == "caught" || outcome == "stolen_seen") talk.end_after = true;
    }
    if (talk.phase == CompanionTalk::menu_open) {
        if (running(processes.kernel, talk.ask_pid)) return;
        const auto answer = static_cast<std::uint16_t>(result_of(processes.kernel, talk.ask_pid));
        talk.ask_pid = 0;
        std::optional<std::size_t> chosen;
        // The menu's result is a string id, not a position, so it is looked up among the ids saved
        // when the menu opened. That position is also the index into menu_topics. An answer of 0
        // matches nothing and ends the talk below.
        for (std::size_t i = 0; i < talk.menu_strings.size() && !chosen; ++i)
            if (talk.menu_strings[i] == answer && answer != 0 && processes.usecode.strings.contains(answer))
                chosen = i;
        if (chosen) processes.usecode.free_string(answer);
        talk.menu_strings.clear();
        if (!chosen || *chosen >= talk.menu_topics.size()) {
            end_talk();
            return;
        }
        // A null entry is the closing line build_topic_menu added: "back" inside a submenu, "bye"
        // at the top level.
        if (const TalkTopic* topic = talk.menu_topics[*chosen]) {
            ask_topic(*topic);
        } else if (talk.menu_stack.size() > 1) {
            talk.menu_stack.pop_back();
            build_topic_menu();
            return;
        } else if (const std::vector<std::string>* bye = bark_lines(index, "bye")) {
            talk.pending_lines.push_back(
                (*bye)[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(bye->size())))]);
            talk.end_after = true;
            talk.phase = CompanionTalk::saying;
        } else {
            end_talk();
            return;
        }
    }
    if (talk.phase != CompanionTalk::saying) return;
    // One line at a time: the next line, the action and the menu all wait until the current bark
    // is over.
    if (running(processes.kernel, talk.bark_pid)) return;
    talk.bark_pid = 0;
    if (!talk.pending_lines.empty()) {
        const std::string line = expand_text(talk.pending_lines.front());
        talk.pending_lines.erase(talk.pending_lines.begin());
        talk.bark_pid = world_talk.item_bark(a->objid, line);
        return;
    }
    // An action runs only after the topic's own lines have been said. It is taken out of talk
    // first, so do_action can store a follow-up there, as "trade" does.
    if (!talk.pending_action.empty()) {
        const std::string action = std::exchange(talk.pending_action, std::string());
        if (action == "open_inventory") {
            // The talk is closed before the windows open. The local index is used afterwards
            // because end_talk resets talk.member.
            end_talk();
            open_inventory(index);
            return;
        }
        do_action(index, action);
        // Lines queued by the action's reply must be said before a menu opens or the talk ends,
        // and a pick has to finish first.
        if (talk.member < 0 || talk.phase == CompanionTalk::picking || !talk.pending_lines.empty()) return;
    }
    if (!talk.end_after)
        build_topic_menu();
    else if (talk.pending_action != "open_inventory")  // "trade" ends the talk on the next step
        end_talk();
}

// Uses the open submenu only for the companion being talked to; for another index it lists the top
// level. An index outside definitions gives an empty list. The pointers returned point into
// definitions.
std::vector<const TalkTopic*> Party::available_topics(std::int32_t index) {
    std::vector<const TalkTopic*> out;
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return out;
    const std::vector<TalkTopic>* level = &definitions[static_cast<std::size_t>(index)].talk;
    if (talk.member == index && !talk.menu_stack.empty()) level = talk.menu_stack.back();
    for (const TalkTopic& topic : *level)
        if (topic_available(index, topic.when)) out.push_back(&topic);
    return out;
}

// Keeps menu_topics and labels in step, one entry each, since talk_step maps an answer back by
// position. With nine topics and a closing entry the menu has ten lines.
void Party::build_topic_menu() {
    const std::vector<const TalkTopic*> topics = available_topics(talk.member);
    talk.menu_topics.clear();
    std::vector<std::string> labels;
    bool has_bye = false;
    for (const TalkTopic* topic : topics) {
        if (labels.size() >= max_menu_topics) break;
        talk.menu_topics.push_back(topic);
        labels.push_back(expand_text(topic->label));
        // Only topics that made it into the menu count, so a "bye" topic cut off by the limit
        // still leaves the player a closing entry.
        has_bye = has_bye || topic->action == "bye";
    }
    if (talk.menu_stack.size() <= 1) {
        if (!has_bye) {
            talk.menu_topics.push_back(nullptr);
            labels.push_back("bye");
        }
    } else {
        talk.menu_topics.push_back(nullptr);
        labels.push_back("back");
    }
    const std::uint16_t list = processes.usecode.new_list(2);
    if (UCList* l = processes.usecode.find_list(list))
        for (const std::string& label : labels) {
            const std::uint16_t id = processes.usecode.new_string(label);
            // List elements are 16-bit string ids stored low byte first: id 0x0123 becomes 0x23,
            // 0x01.
            l->bytes.push_back(static_cast<std::uint8_t>(id & 0xFF));
            l->bytes.push_back(static_cast<std::uint8_t>(id >> 8));
        }
    talk.ask_pid = world_talk.item_ask(list, 0, 0);
    processes.usecode.free_string_list(list);
    talk.menu_strings.clear();
    // If no menu came up under this pid, menu_strings stays empty, and talk_step then finds no
    // choice and ends the talk.
    if (world_talk.ask_menu && world_talk.ask_menu->pid == talk.ask_pid)
        talk.menu_strings = world_talk.ask_menu->answers;
    talk.phase = CompanionTalk::menu_open;
}

// Records the question, queues the answer and leaves the topic's action for talk_step to run
// afterwards. Flags change before the alternatives are tested, so an alternative that depends on
// one of them sees the new value.
void Party::ask_topic(const TalkTopic& topic) {
    PartyMember& m = records[static_cast<std::size_t>(talk.member)];
    if (!topic.id.empty()) m.asked.insert(topic.id);
    for (const std::string& flag : topic.set) m.flags.insert(flag);
    for (const std::string& flag : topic.clear) m.flags.erase(flag);
    const std::vector<std::string>* say = &topic.say;
    // The first alternative whose condition holds replaces the topic's usual lines entirely; later
    // ones are not looked at.
    for (const TopicAlt& alt : topic.alt)
        if (topic_available(talk.member, alt.when)) {
            say = &alt.say;
            break;
        }
    talk.pending_lines.insert(talk.pending_lines.end(), say->begin(), say->end());
    talk.phase = CompanionTalk::saying;
    // A topic with subtopics opens them as the next menu. One that runs an action without
    // subtopics drops back to the top level, so a stack of three becomes one and the following
    // menu is the main one.
    if (!topic.topics.empty())
        talk.menu_stack.push_back(&topic.topics);
    else if (!topic.action.empty() && talk.menu_stack.size() > 1)
        talk.menu_stack.erase(talk.menu_stack.begin() + 1, talk.menu_stack.end());
    talk.pending_action = topic.action;
}

// Queues one random line for the key. A companion with no such line simply stays silent, so an
// action may use keys that not everyone has.
void Party::reply(std::int32_t index, const std::string& key) {
    if (const std::vector<std::string>* lines = bark_lines(index, key))
        talk.pending_lines.push_back(
            (*lines)[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(lines->size())))]);
}

// Carries out a topic's action and queues the reply; talk_step says it and then returns to the
// menu, or ends the talk if end_after was set. An unknown name is logged and otherwise ignored.
void Party::do_action(std::int32_t index, const std::string& action) {
    if (action.empty()) return;
    if (action == "join") {
        if (joined.size() >= max_joined)
            reply(index, "refuse_full");
        else if (join(index))
            reply(index, "join");
    } else if (action == "wait") {
        wait(index);
        reply(index, "wait");
    } else if (action == "follow") {
        follow(index);
        reply(index, "follow");
    } else if (action == "leave") {
        part(index);
        reply(index, "leave");
        talk.end_after = true;
    } else if (action == "trade") {
        // Two steps: this name is left pending, talk_step sees it and holds off end_talk, and the
        // next step closes the talk and opens the windows.
        talk.pending_action = "open_inventory";
        talk.end_after = true;
    } else if (action == "bye") {
        reply(index, "bye");
        talk.end_after = true;
    } else if (action == "picklock" || action == "steal") {
        // The player points at the door or the person; the next steps wait for the pick.
        talk.pick_action = action;
        talk.pick_pid = processes.notify();
        talk.phase = CompanionTalk::picking;
    } else if (action.starts_with("cast:")) {
        // The prefix is five characters long, so "cast:heal" passes on "heal".
        cast_from_talk(index, action.substr(5));
    } else {
        log_line("party: unknown action '%s'", action.c_str());
    }
}

void Party::open_inventory(std::int32_t index) {
    const Actor* a = member_actor_of(index);
    if (!a || !is_alive(*a)) return;
    const std::uint16_t id = a->objid;
    // A window already open is brought to the front instead of being opened twice.
    const auto show = [this](std::uint16_t owner, std::uint16_t shape) {
        if (ContainerGump* open = screen.gumps.container_gump_for(owner))
            screen.gumps.raise(*open);
        else
            screen.open_container_gump(owner, shape);
    };
    show(id, paperdoll_window);
    const std::uint16_t backpack = equipped_item(objects, id, backpack_slot);
    if (backpack == 0) return;
    show(backpack, backpack_window);
    // Hands both windows to arrange_inventory, which places them from the tick. Resetting the
    // counter gives it its full number of tries.
    if (screen.gumps.container_gump_for(backpack)) {
        layout_backpack = backpack;
        layout_paperdoll = id;
        layout_tries = 0;
    }
}

// Tests in turn that the spell is known, allowed, affordable in mana and has a target, and each
// refusal after the first has its own bark. The target is chosen here, not by the player.
void Party::cast_from_talk(std::int32_t index, const std::string& spell_id) {
    const std::int32_t spell = spell_index(spell_id);
    const Actor* caster = member_actor_of(index);
    if (spell < 0 || !caster) return;
    const CompanionSpell& s = spells[static_cast<std::size_t>(spell)];
    if (std::string reason; !can_cast(index, spell, 0, reason)) {
        // The reason text from can_cast is compared word for word, so changing that wording would
        // turn this reply into "spell_locked".
        reply(index, reason == "out of reagents" ? "reagents_out" : "spell_locked");
        features.messages.push(0, 3, s.name + ": " + reason + ".", caster->objid);
        return;
    }
    if (static_cast<std::int32_t>(caster->mana) < s.mana) {
        reply(index, "no_mana");
        return;
    }
    const std::uint16_t target = s.kind == "raise" ? raise_target(index, s) : heal_target_scan(s.kind == "cure");
    if (target == 0) {
        reply(index, "cast_nobody");
        return;
    }
    if (cast_spell(index, spell, target)) reply(index, "cast_ok");
}

// Finds the nearest dead companion on the caster's map, whether or not it is in the party, and
// returns 0 when there is none. A spell with an "only" id works on that companion alone.
std::uint16_t Party::raise_target(std::int32_t index, const CompanionSpell& spell) const {
    const Actor* caster = member_actor_of(index);
    if (!caster) return 0;
    constexpr std::int32_t raise_reach = 640;
    std::uint16_t best = 0;
    std::int32_t best_distance = raise_reach;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (static_cast<std::int32_t>(i) == index || records[i].state != member_state::dead) continue;
        if (!spell.only.empty() && definitions[i].id != spell.only) continue;
        const Actor* a = member_actor_of(static_cast<std::int32_t>(i));
        if (!a || a->mapnum != caster->mapnum) continue;
        const std::int32_t d = std::abs(a->x - caster->x) + std::abs(a->y - caster->y);
        // Strictly less, so 639 is in reach and 640 is not; at equal distance the earlier record
        // wins.
        if (d < best_distance) {
            best = a->objid;
            best_distance = d;
        }
    }
    return best;
}

// Picks the living party member with the lowest share of health, in percent. The Avatar comes
// first in the list and wins a tie.
std::uint16_t Party::heal_target_scan(bool cure) const {
    constexpr std::int32_t poisoned = 0x400000;  // actor flag
    std::vector<std::uint16_t> candidates{avatar_id};
    for (const std::uint32_t i : joined)
        if (i < records.size()) candidates.push_back(records[i].actor);
    std::uint16_t best = 0;
    std::int64_t best_health = 101;
    for (const std::uint16_t id : candidates) {
        const Actor* a = find_actor(id);
        if (!a || !is_alive(*a)) continue;
        // The Avatar's maximum is twice strength: with strength 30 and 33 hit points, health is
        // 3300 / 60 = 55.
        const std::int64_t most = id == avatar_id ? 2 * static_cast<std::int64_t>(static_cast<std::int16_t>(a->strength))
                                                  : max_hp(id);
        std::int64_t health = static_cast<std::int64_t>(static_cast<std::int16_t>(a->hit_points)) * 100 /
                              std::max<std::int64_t>(1, most);
        // Puts the poisoned ahead of everyone else when curing: poisoned at 80 percent counts as
        // -20 and beats an unpoisoned member at 10.
        if (cure && (a->actor_flags & poisoned)) health -= 100;
        if (health < best_health) {
            best = id;
            best_health = health;
        }
    }
    // A heal finds nobody when even the lowest is at 100 percent; at 99 it still has a target.
    return best_health > 99 && !cure ? 0 : best;
}

}  // namespace vr
