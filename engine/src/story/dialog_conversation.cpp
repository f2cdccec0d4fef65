// The engine's part of a conversation: its entries in the game's ask menus, taking an answer over,
// saying a topic's lines, its own menus of nested topics, and giving the game's menu back.
#include <algorithm>

#include "gamedata/log_line.h"
#include "story/crit_path.h"
#include "story/npc_dialog.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/farewell_answer.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_talk.h"

namespace vr {
namespace {

// The engine's own menu shows at most this many topics, and its exit entry after them.
constexpr std::size_t max_menu_topics = 8;

// The low byte goes first: 0x1234 is stored as 0x34, 0x12.
void append_id(UCList& list, std::uint16_t id) {
    list.bytes.push_back(static_cast<std::uint8_t>(id));
    list.bytes.push_back(static_cast<std::uint8_t>(id >> 8));
}

// Null covers an unknown id, an item that is no actor and a dead actor, so callers need only one
// test.
const Actor* living_actor(const WorldObjects& world, std::uint16_t id) {
    const Item* item = world.objects.find(id);
    const Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead) ? actor : nullptr;
}

}  // namespace

NpcDialog::NpcDialog(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldFeatures& features,
                     WorldSave& save, WorldTalk& talk)
    : objects(objects), map(map), processes(processes), features(features), save(save), talk(talk) {}

// The hook captures this object, so it must not outlive it. An instance that never installed the
// hook leaves it alone.
NpcDialog::~NpcDialog() {
    if (hook_installed) processes.usecode.text_hook = nullptr;
}

// Pid 0 means no process. A process that is still found but no longer live counts as gone.
bool NpcDialog::alive(std::uint16_t pid) const {
    const Process* p = pid ? processes.kernel.get_process(pid) : nullptr;
    return p && p->live();
}

// Pass false for end_process when the menu's process has already gone and only its strings remain
// to be freed.
void NpcDialog::drop_menu(const AskMenu& menu, bool end_process) {
    processes.usecode.free_string_list(menu.list);
    if (!end_process) return;
    if (Process* p = processes.kernel.get_process(menu.pid)) p->terminate();
}

// The search resumes behind the inserted name. Otherwise a name that itself contains the token
// would be replaced again without end.
std::string NpcDialog::substitute_avatar(const std::string& text) const {
    static constexpr std::string_view token = "{avatar}";
    std::string out = text;
    for (std::size_t at = out.find(token); at != std::string::npos; at = out.find(token, at)) {
        out.replace(at, token.size(), save.avatar_name);
        at += save.avatar_name.size();
    }
    return out;
}

// State 1 makes check_end speak the queue. An empty list is still useful, because check_end then
// moves straight on to the menu or the end.
void NpcDialog::queue_says(const std::vector<std::string>& lines) {
    conversation.pending_says.insert(conversation.pending_says.end(), lines.begin(), lines.end());
    conversation.say_state = 1;
}

// Hiding comes first, so the choice of whether this menu takes topics is made on the entries that
// remain. The engine's own menus are left untouched, because a conversation is then running.
void NpcDialog::add_menu_entries(std::uint16_t item, std::uint16_t pid, AskMenu& menu) {
    if (item == 0 || in_conversation()) return;
    const std::int32_t npc = find_npc(item);
    if (npc < 0) return;
    const DialogNpc& record = npcs[static_cast<std::size_t>(npc)];
    UCMachine& usecode = processes.usecode;

    for (const DialogHide& hide : record.hide) {
        if (!feature_on(hide.feature)) continue;
        // Walking backwards keeps the unvisited indexes valid across an erase. The entry leaves
        // only answers; menu.list still holds its string, to be freed with the list.
        for (std::size_t i = menu.answers.size(); i-- > 0;)
            if (without_line_end(usecode.get_string(menu.answers[i])) == without_line_end(hide.text))
                menu.answers.erase(menu.answers.begin() + static_cast<std::ptrdiff_t>(i));
    }

    const Process* asker = processes.kernel.get_process(pid);
    const std::uint64_t sequence = asker ? asker->sequence : 0;
    // A different asking process starts afresh, so its first menu with a farewell can take topics
    // again.
    if (sequence != last_asker) {
        last_asker = sequence;
        first_menu_used = false;
    }
    if (menu.answers.empty()) return;

    std::vector<AnswerKind> kinds;
    std::vector<std::string> texts;
    for (std::uint16_t answer : menu.answers) {
        texts.push_back(usecode.get_string(answer));
        kinds.push_back(answer_kind(texts.back()));
    }
    const bool any_farewell = std::count(kinds.begin(), kinds.end(), AnswerKind::farewell) > 0;
    const bool exits_only =
        std::all_of(kinds.begin(), kinds.end(), [](AnswerKind k) { return k != AnswerKind::ordinary; });
    // A menu qualifies as the first one with a farewell, or by having no ordinary answer at all.
    // The flag below is used up even if the record turns first_menu off.
    const bool first = any_farewell && !first_menu_used && record.first_menu;
    if (any_farewell) first_menu_used = true;
    if (!first && !(exits_only && record.exits_only_menu)) return;

    // Topics go in ahead of the trailing farewells. With two ordinary answers and one farewell, at
    // becomes 2, new topics land at 2, 3 and so on, and the farewell stays last.
    std::size_t at = menu.answers.size();
    while (at > 0 && kinds[at - 1] == AnswerKind::farewell) --at;
    for (const DialogTopic* topic : visible_topics(npc)) {
        const std::string text = substitute_avatar(topic->label);
        if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
        const std::uint16_t id = usecode.new_string(text);
        // The id goes into the list as well as into answers, so that freeing the list in drop_menu
        // also covers the added strings.
        if (UCList* list = usecode.find_list(menu.list)) append_id(*list, id);
        menu.answers.insert(menu.answers.begin() + static_cast<std::ptrdiff_t>(at++), id);
    }
}

// True means the engine has taken the answer over and now holds the game's menu.
bool NpcDialog::on_answer(std::int32_t index) {
    if (!talk.ask_menu || index < 0 || static_cast<std::size_t>(index) >= talk.ask_menu->answers.size())
        return false;
    if (in_conversation()) {
        // The choice in the engine's own menu is only noted. check_end acts on it once that menu
        // has gone.
        if (talk.ask_menu->pid == conversation.menu_pid) conversation.chosen = index;
        return false;
    }
    const std::uint16_t speaker = asker_item(talk.ask_menu->pid);
    if (speaker == 0) return false;
    const std::int32_t npc = find_npc(speaker);
    if (npc < 0) return false;
    const std::string text =
        processes.usecode.get_string(talk.ask_menu->answers[static_cast<std::size_t>(index)]);

    const DialogTopic* topic = nullptr;
    // There is no break, so when two visible topics share a label the later one answers.
    for (const DialogTopic* t : visible_topics(npc))
        if (substitute_avatar(t->label) == text) topic = t;
    // An entry made earlier still answers when its condition has since stopped holding.
    if (!topic)
        for (const DialogTopic& t : npcs[static_cast<std::size_t>(npc)].topics)
            if (feature_on(t.feature) && substitute_avatar(t.label) == text) {
                topic = &t;
                break;
            }
    if (!topic || !living_actor(objects, speaker)) return false;

    // An NPC whose dialogue has no stages (or none reached yet) is logged without one.
    const std::string stage = current_stage_id(npc);
    log_line("ask: answered \"%s\" (engine dialogue%s%s)", text.c_str(),
             stage.empty() ? "" : ", stage ", stage.c_str());
    MessageFeed::log_answer(processes, features, text);
    conversation = DialogSession{};
    conversation.npc_index = npc;
    conversation.speaker = speaker;
    // The game's menu is set aside with its process still running, so its script keeps waiting
    // until back_to_menu or end settles it. The slot is then emptied, leaving room for the
    // engine's own menus.
    conversation.held_menu = std::move(talk.ask_menu);
    talk.ask_menu.reset();
    run_action(*topic);
    check_end();
    return true;
}

// Payment comes first, since a refusal must skip marks, virtue and lines. Those effects come
// before first_alt, so the alternatives are judged on the state after them.
void NpcDialog::run_action(const DialogTopic& topic) {
    DialogSession& c = conversation;
    const std::string key = npcs[static_cast<std::size_t>(c.npc_index)].id + ":" + topic.id;
    // The topic counts as asked even if the payment below fails, and an alternative that tests
    // this very topic sees it as asked the first time.
    asked.insert(key);

    if (topic.cost > 0) {
        // Without leveling there is nothing to pay from, so any positive cost is refused.
        if (features.leveling && features.leveling->pay(avatar_id, topic.cost)) {
            features.messages.push(feed_channel::messages, feed_kind::notice,
                                   "Gave " + std::to_string(topic.cost) + " obsidian.", avatar_id);
        } else {
            if (topic.cant_pay.empty())
                c.pending_says.push_back("You do not have " + std::to_string(topic.cost) + " obsidian.");
            else
                c.pending_says.insert(c.pending_says.end(), topic.cant_pay.begin(), topic.cant_pay.end());
            c.say_state = 1;
            c.end_after_says = true;
            return;
        }
    }
    VirtueHooks* virtues = features.virtues.get();
    if (!topic.mark.empty() && virtues && virtues->enabled) virtues->set_story_mark(topic.mark);
    if (virtues) {
        const std::string award_key = "dialog/" + key;
        for (const auto& [virtue, points] : topic.virtue) virtues->award(virtue, points, award_key, "");
        if (topic.vice > 0) virtues->record_vice(topic.vice, award_key, "");
    }
    queue_says(first_alt(c.npc_index, topic));

    // An action decides what follows by itself: the topic's own nested topics and leave flag are
    // not reached. With no topics offered, the conversation ends after the lines.
    if (!topic.action.empty()) {
        DialogTopicSet offer;
        if (features.leveling) features.leveling->trainer_action(c.speaker, topic.action, offer);
        c.pending_says.insert(c.pending_says.end(), offer.say.begin(), offer.say.end());
        if (offer.topics.empty()) {
            c.end_after_says = true;
        } else {
            // The session owns the generated list through its own allocation. The raw pointer on
            // topic_stack therefore stays valid when generated_topics grows, and dies with the
            // session.
            c.generated_topics.push_back(std::make_unique<std::vector<DialogTopic>>(std::move(offer.topics)));
            c.topic_stack.push_back(c.generated_topics.back().get());
        }
        return;
    }
    // A topic without nested ones leaves the stack as it is, so the menu it was chosen from
    // appears again. With no menu on the stack, the conversation ends instead.
    if (!topic.topics.empty())
        c.topic_stack.push_back(&topic.topics);
    else if (c.topic_stack.empty())
        c.end_after_says = true;
    if (topic.leave) c.end_after_says = true;
}

// This drives the conversation and must be called repeatedly: state 1 speaks one line at a time,
// state 2 waits for the menu. A pass that waits simply returns; the loop repeats only after
// run_action, so the first line of an answer starts in the same call.
void NpcDialog::check_end() {
    for (;;) {
        if (!in_conversation()) return;
        DialogSession& c = conversation;
        // A conversation lives only as long as what it interrupted: the scene's process, or the
        // process of the held menu. Pid 0 is not alive and ends it too.
        const std::uint16_t owner = c.scene_pid != 0 ? c.scene_process : (c.held_menu ? c.held_menu->pid : 0);
        if (!alive(owner)) {
            end("the conversation ended");
            return;
        }
        if (c.scene_finished) {
            finish_scene();
            return;
        }
        const Actor* speaker = living_actor(objects, c.speaker);
        const Actor* avatar = living_actor(objects, avatar_id);
        if (!speaker || !avatar || speaker->mapnum != avatar->mapnum) {
            end("the speaker is gone");
            return;
        }
        if (c.say_state == 2) {
            if (alive(c.menu_pid) && talk.ask_menu && talk.ask_menu->pid == c.menu_pid) return;
            // Copied before the reset, because run_action and show_menu set up new state over
            // these fields.
            const std::int32_t chosen = c.chosen;
            if (chosen >= 0 && static_cast<std::size_t>(chosen) < c.menu_strings.size()) {
                // The World kept the chosen answer's string for a script; nobody waits for it here.
                const std::uint16_t id = c.menu_strings[static_cast<std::size_t>(chosen)];
                if (processes.usecode.strings.contains(id)) processes.usecode.free_string(id);
            }
            c.menu_strings.clear();
            c.menu_pid = 0;
            c.chosen = -1;
            // offered runs parallel to the menu's entries, with null for the exit entry. At depth
            // 2 or more the exit goes up one level; at a lower depth it leaves the conversation.
            if (chosen >= 0 && static_cast<std::size_t>(chosen) < c.offered.size()) {
                if (const DialogTopic* topic = c.offered[static_cast<std::size_t>(chosen)]) {
                    run_action(*topic);
                    continue;
                }
                if (c.topic_stack.size() >= 2) {
                    c.topic_stack.pop_back();
                    show_menu();
                    return;
                }
                if (c.scene_pid != 0)
                    finish_scene();
                else
                    back_to_menu();
                return;
            }
            end("the menu went away");
            return;
        }
        if (c.say_state == 1) {
            // The next line waits for the current one to finish. If no bark process came back (pid
            // 0), the next call goes straight on.
            if (alive(c.bark_pid)) return;
            c.bark_pid = 0;
            if (c.pending_says.empty()) {
                if (!c.end_after_says)
                    show_menu();
                else if (c.scene_pid != 0)
                    finish_scene();
                else
                    back_to_menu();
                return;
            }
            const std::string line = substitute_avatar(c.pending_says.front());
            c.pending_says.erase(c.pending_says.begin());
            own_bark = true;
            c.bark_pid = talk.item_bark(c.speaker, line);
            own_bark = false;
        }
        return;
    }
}

// Conditions are judged anew each time, so a topic can appear or vanish when the same menu
// returns.
void NpcDialog::show_menu() {
    DialogSession& c = conversation;
    const DialogNpc& npc = npcs[static_cast<std::size_t>(c.npc_index)];
    std::vector<const DialogTopic*> visible;
    if (!c.topic_stack.empty()) visible = visible_in(c.npc_index, *c.topic_stack.back());
    // Here the first eight are kept, whereas visible_topics drops from the front.
    if (visible.size() > max_menu_topics) visible.resize(max_menu_topics);
    c.offered.clear();
    std::vector<std::string> texts;
    for (const DialogTopic* topic : visible) {
        c.offered.push_back(topic);
        texts.push_back(substitute_avatar(topic->label));
    }
    // The top menu of a scene has no exit entry, so one of its topics must be chosen.
    if (c.scene_pid == 0 || c.topic_stack.size() >= 2) {
        c.offered.push_back(nullptr);
        texts.push_back(c.topic_stack.size() >= 2 ? npc.back : npc.leave);
    }

    UCMachine& usecode = processes.usecode;
    const std::uint16_t list = usecode.new_list(2);
    if (UCList* l = usecode.find_list(list))
        for (const std::string& text : texts) append_id(*l, usecode.new_string(text));
    c.menu_pid = talk.item_ask(list, 0, 0);
    usecode.free_string_list(list);
    // Kept because check_end needs the chosen string's id after talk.ask_menu has gone.
    c.menu_strings = talk.ask_menu ? talk.ask_menu->answers : std::vector<std::uint16_t>{};
    c.chosen = -1;
    c.say_state = 2;
}

// A menu opened by something else is not touched, because the pid must match. Calling this twice
// does no harm.
void NpcDialog::close_menu() {
    DialogSession& c = conversation;
    if (c.menu_pid != 0 && talk.ask_menu && talk.ask_menu->pid == c.menu_pid) {
        drop_menu(*talk.ask_menu, true);
        talk.ask_menu.reset();
    }
    c.menu_pid = 0;
    c.menu_strings.clear();
}

// The engine's own menu must be closed first, so that a menu still found in talk belongs to
// someone else. Clearing the session also destroys its generated topics, so no topic pointer may
// be used afterwards.
void NpcDialog::back_to_menu() {
    if (conversation.held_menu) {
        close_menu();
        if (talk.ask_menu) {
            // Something opened a menu meanwhile: the held one ends, waking its script.
            drop_menu(*conversation.held_menu, true);
        } else {
            talk.ask_menu = std::move(conversation.held_menu);
            // The count starts over, so the time spent in the conversation is not charged to the
            // returned menu.
            talk.ask_menu->ticks = 0;
        }
    }
    conversation = DialogSession{};
}

// The menu and bark are stopped before the session is cleared, since their pids are stored in it.
// A scene takes its own way out; otherwise the game's menu is given back if its process still
// lives.
void NpcDialog::end(std::string_view reason) {
    if (!in_conversation()) return;
    DialogSession& c = conversation;
    log_line("dialog: %.*s: the engine dialogue ends", static_cast<int>(reason.size()), reason.data());
    close_menu();
    if (alive(c.bark_pid)) talk.stop_bark(c.speaker);
    c.pending_says.clear();
    if (c.scene_pid != 0) {
        end_scene_early();
        return;
    }
    if (c.held_menu && alive(c.held_menu->pid)) {
        back_to_menu();
        return;
    }
    // The process is already gone, so only the strings are left to free.
    if (c.held_menu) drop_menu(*c.held_menu, false);
    conversation = DialogSession{};
}

// This forgets state without freeing strings or ending processes, so a running conversation is
// closed with end() instead. The loaded NPC records and the critical path stay.
void NpcDialog::reset() {
    conversation = DialogSession{};
    last_asker = 0;
    first_menu_used = false;
    asked.clear();
    scanned_processes.clear();
    silenced_processes.clear();
}

}  // namespace vr
