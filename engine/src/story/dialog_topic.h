#pragma once
// The records of one conversation topic, as the dialogue files give them and as other features
// (trainers) make them on the fly. Plain values: each owns its texts and nested records.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "story/crit_cond.h"

namespace vr {

// When a topic, stage or alternative applies. A default record places no condition at all.
struct DialogWhen {
    std::vector<std::string> stage;
    std::string from_stage;
    std::string before_stage;
    std::vector<std::string> step_done;
    std::vector<std::string> step_not_done;
    std::vector<std::string> asked;
    std::vector<std::string> not_asked;
    std::vector<std::string> mark;
    std::vector<std::string> not_mark;
    std::vector<CritCond> cond;
    std::int32_t avatar_int = 0;
    std::int32_t virtue_total = 0;
    bool unconditional = true;
};

// Another list of lines, said instead while its condition holds.
struct DialogAlt {
    DialogWhen when;
    std::vector<std::string> say;
};

// One answer the player can choose, with what the speaker says and what choosing it does.
struct DialogTopic {
    std::string id;
    std::string label;
    DialogWhen when;
    std::vector<std::string> say;
    std::vector<DialogAlt> alt;
    std::vector<DialogTopic> topics;  // the nested list this topic opens
    bool leave = false;
    std::string slot;
    std::string feature;
    std::string action;
    std::vector<std::pair<std::int32_t, std::int32_t>> virtue;  // virtue index, amount
    std::int32_t cost = 0;                                       // obsidian
    std::vector<std::string> cant_pay;
    std::string mark;
    std::int32_t vice = 0;
};

// What an action hands back to the conversation: lines to say, then topics to offer.
struct DialogTopicSet {
    std::vector<std::string> say;
    std::vector<DialogTopic> topics;
};

// Appends the line unless it is empty.
inline void add_say_line(DialogTopicSet& set, std::string line) {
    if (!line.empty()) set.say.push_back(std::move(line));
}

}  // namespace vr
