/*
 * Turns looks, speech, answers, blows, deaths and healing into lines of text on two channels, all
 * of them added through push. The static methods work on the feed held in WorldFeatures and leave
 * notes there for one another. A look is bracketed by note_looked_at and end_look, and log_bark
 * uses what they stored to tell a look's text from speech. In the same way log_answer stores the
 * answer whose echo log_bark drops, and narrate_hit stores the kill that narrate_death then passes
 * over.
 */
#include "world/message_feed.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

bool is_separator(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '*';
}

// The game clock as the feed keeps it; differences are taken unsigned, so wrapping is harmless.
std::uint32_t clock_of(const WorldProcesses& world) {
    return static_cast<std::uint32_t>(world.game_time());
}

// Changes only a first letter from a to z, so "the troll" becomes "The troll" and a name that
// opens with another character stays as it is.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

bool on_avatar_side(const WorldFeatures& world, std::uint16_t id) {
    return id == avatar_id || world.in_same_party(avatar_id, id);
}

}  // namespace

void MessageFeed::push(std::uint32_t channel, std::int32_t kind, std::string_view text, std::uint16_t item) {
    // Tested before a slot is taken, so an ignored line neither pushes out an old one nor uses up
    // a number.
    if (channel >= channel_count || text.empty()) return;
    FeedEntry& newest = channels[channel].push_slot();
    newest.text.assign(text);
    newest.kind = kind;
    newest.item = item;
    // The serial counts within one channel and the order across both: a message, a combat line and
    // a message get serials 1, 1, 2 and orders 1, 2, 3 in a fresh feed.
    newest.serial = ++serials[channel];
    newest.order = ++lines_pushed;
}

std::string MessageFeed::clean_text(std::string_view text) {
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (is_separator(c)) {
            gap = true;
            continue;
        }
        // A gap is written only when another character follows, and not at the start, which trims
        // both ends: "*Hello\n world* " becomes "Hello world".
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

void MessageFeed::note_looked_at(const WorldProcesses& processes, WorldFeatures& features, std::uint16_t id) {
    features.messages.looked_at = id;
    features.messages.looked_at_time = clock_of(processes);
    features.messages.looking = true;
    // Forgets the script of the previous look, so that its later barks are not taken for this
    // one's.
    features.messages.look_pid = 0;
}

// The object and time of the look stay set, because the script it started may put up its bark only
// later.
void MessageFeed::end_look(WorldFeatures& features, std::uint16_t pid) {
    features.messages.looking = false;
    features.messages.look_pid = pid;
}

void MessageFeed::log_bark(const WorldObjects& objects, const WorldProcesses& processes,
                           WorldFeatures& features, const WorldSave& save, std::uint16_t speaker,
                           std::string_view text) {
    MessageFeed& feed = features.messages;
    std::string c = clean_text(text);
    if (c.empty()) return;
    const std::uint32_t now = clock_of(processes);
    const Process* running = processes.kernel.current;
    // A look_pid of 0 means no script, so it must not be compared with the running process.
    const bool look_text =
        feed.looking || (feed.look_pid != 0 && running && running->pid == feed.look_pid);
    // The window includes its last step: after a look at time 1000, a bark at 1059 is still the
    // look's text and one at 1060 is not.
    if (look_text && feed.looked_at != 0 && feed.looked_at == speaker && now - feed.looked_at_time <= 59) {
        // One look accounts for one bark; the speaker's next one is logged as speech. The closing
        // marks go because the sentence brings its own full stop: "a chest!" gives "You see a
        // chest."
        feed.looked_at = 0;
        while (!c.empty() && (c.back() == '.' || c.back() == '!')) c.pop_back();
        feed.push(feed_channel::messages, feed_kind::look, "You see " + c + ".", speaker);
        return;
    }
    // The echo is expected within 89 steps of the answer. A bark that differs is logged as speech
    // and leaves the answer waiting.
    if (speaker == 1 && !feed.last_answer.empty() && now - feed.answer_time <= 89) {
        if (clean_text(feed.last_answer) == c) {
            // Cleared on the match, so the same words said again are logged.
            feed.last_answer.clear();
            return;
        }
    }
    feed.push(feed_channel::messages, feed_kind::speech,
              display_name(objects, features, save, speaker, false) + ": " + c, speaker);
}

void MessageFeed::log_answer(const WorldProcesses& processes, WorldFeatures& features,
                             std::string_view text) {
    MessageFeed& feed = features.messages;
    std::string c = clean_text(text);
    if (c.empty()) return;
    // Kept without the "> " prefix, since log_bark compares it with the bare text of a bark.
    feed.last_answer = c;
    feed.answer_time = clock_of(processes);
    feed.push(feed_channel::messages, feed_kind::answer, "> " + c, 1);
}

void MessageFeed::narrate_hit(const WorldObjects& objects, WorldFeatures& features, const WorldSave& save,
                              std::uint16_t target, std::uint16_t attacker, std::int32_t raw_damage,
                              std::int32_t damage, bool blocking, bool killed, bool dodged) {
    MessageFeed& feed = features.messages;
    const Item* victim = objects.objects.find(target);
    if (!victim || !victim->as_actor()) return;
    if (attacker != 0) {
        // The foe changes only when exactly one of the two is on the Avatar's side, whatever the
        // blow's outcome. A blow between two companions or two strangers leaves it alone.
        const bool attacker_ours = on_avatar_side(features, attacker);
        const bool target_ours = on_avatar_side(features, target);
        if (attacker_ours && !target_ours) feed.foe = target;
        if (target_ours && !attacker_ours) feed.foe = attacker;
    }
    const std::string t = display_name(objects, features, save, target, true);
    const std::string a =
        attacker != 0 ? display_name(objects, features, save, attacker, true) : std::string();
    const std::string& label = feed.attack_label;
    char number[16];
    std::snprintf(number, sizeof number, "%d", damage);

    // The sentence is put together in storage kept from blow to blow; it opens with a capital.
    std::string& sentence = feed.m_sentence;
    sentence.clear();
    // Must come first in a sentence, as it capitalises the first character of the whole text and
    // not of the name it adds.
    const auto open = [&](std::string_view name) {
        sentence += name;
        if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
            sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    };
    const auto put = [&](std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces) sentence += piece;
    };
    // The attacker, with the named attack it makes.
    const auto attacker_and_label = [&] {
        if (!label.empty()) put({"'s ", label});
    };
    std::int32_t kind = feed_kind::hit;
    // The cases are tried in order: damage, a named attack without damage, a dodge, a miss, a
    // block. A kill is therefore told only together with damage of at least 1.
    if (damage >= 1) {
        if (a.empty()) {
            open(t);
            if (killed)
                put({" is killed."});
            else
                put({" takes ", number, " damage."});
        } else {
            open(a);
            attacker_and_label();
            if (killed)
                put({" kills ", t, "."});
            else
                put({" hits ", t, " for ", number, "."});
        }
        if (killed) {
            kind = feed_kind::death;
            // Lets narrate_death skip this actor, whose death the sentence has just told.
            feed.last_killed = target;
        } else {
            kind = label.empty() ? feed_kind::hit : feed_kind::special;
        }
    } else if (!label.empty()) {
        // Comes before the dodge and block cases, so a named attack that does no damage reads as
        // shrugged off even when dodged.
        open(t);
        put({" shrugs off "});
        if (a.empty()) {
            put({label});
        } else {
            put({a});
            attacker_and_label();
        }
        put({"."});
        kind = feed_kind::special;
    } else if (dodged) {
        open(t);
        put({" dodges"});
        if (!a.empty()) put({" ", a});
        put({"."});
        kind = feed_kind::miss;
    } else if (raw_damage < 1 || !blocking) {
        // With no attacker there is nobody to name as missing, so nothing is logged.
        if (a.empty()) return;
        open(a);
        put({" misses ", t, "."});
        kind = feed_kind::miss;
    } else {
        // Left over here is a blow with raw damage of at least 1 that blocking brought below 1.
        open(t);
        put({" blocks"});
        if (!a.empty()) put({" ", a});
        put({"."});
        kind = feed_kind::block;
    }
    feed.push(feed_channel::combat, kind, sentence, attacker != 0 ? attacker : target);
}

void MessageFeed::narrate_death(const WorldObjects& objects, WorldFeatures& features, const WorldSave& save,
                                std::uint16_t actor) {
    MessageFeed& feed = features.messages;
    if (actor == feed.last_killed) {
        // Cleared so that the silence holds for one death only; a later death of the same actor is
        // logged.
        feed.last_killed = 0;
        return;
    }
    feed.push(feed_channel::combat, feed_kind::death,
              capitalised(display_name(objects, features, save, actor, true)) + " dies.", actor);
}

void MessageFeed::narrate_heal(const WorldObjects& objects, WorldFeatures& features, const WorldSave& save,
                               std::uint16_t healer, std::uint16_t target, std::int32_t amount,
                               const std::string& label) {
    if (amount <= 0) return;
    std::string sentence = capitalised(display_name(objects, features, save, healer, true));
    if (!label.empty()) sentence += "'s " + label;
    sentence += " restores " + std::to_string(amount) + " HP";
    // The target is named only when it is someone else; an actor healing itself by 5 reads "The
    // troll restores 5 HP."
    if (target != healer) sentence += " to " + display_name(objects, features, save, target, true);
    sentence += ".";
    features.messages.push(feed_channel::combat, feed_kind::heal, std::move(sentence), healer);
}

}  // namespace vr
