#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// When a companion's talk topic is offered. A tri-state is -1 (no test), 0 (the fact must be
// false) or 1 (it must be true); an empty list or text tests nothing.
struct TopicCondition {
    std::int32_t in_party = -1;
    std::int32_t party_full = -1;
    std::int32_t waiting = -1;
    std::int32_t combat = -1;
    std::int32_t joined_before = -1;
    std::int32_t dead_ally = -1;
    std::int32_t map = -1;  // -1: any map
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::vector<std::string> flag;
    std::vector<std::string> not_flag;
    std::vector<std::string> step_done;
    std::vector<std::string> step_not_done;
    std::vector<std::string> asked;
    std::vector<std::string> not_asked;
    std::int32_t leveling = -1;
    std::string reagents;
    std::string not_reagents;
    bool empty = true;  // no condition was written: always holds
};

// An answer of a topic that replaces its lines while its condition holds.
struct TopicAlt {
    TopicCondition when;
    std::vector<std::string> say;
};

// One entry of a companion's talk menu, with the topics it opens.
struct TalkTopic {
    std::string id;
    std::string label;
    TopicCondition when;
    std::vector<std::string> say;
    std::vector<TopicAlt> alt;
    std::string action;
    std::vector<std::string> set;
    std::vector<std::string> clear;
    std::vector<TalkTopic> topics;
};

// How deep topics may nest below a companion's "talk" list.
inline constexpr int max_topic_depth = 32;

// A string as a list of one, the string elements of an array, an empty list for anything else.
std::vector<std::string> parse_text_list(const nlohmann::json& value);

// Reads one topic with its answers and sub-topics. Throws the JSON library's error for a value of
// the wrong type, and std::runtime_error when sub-topics nest deeper than `max_topic_depth`.
TalkTopic parse_talk_topic(const nlohmann::json& value, int depth = 0);

}  // namespace vr
