/*
 * Reads companions' talk topics from JSON into TalkTopic trees. parse_talk_topic reads one object
 * and calls itself for the sub-topics, using topic_condition for each "when" and parse_text_list
 * for lines and flag names. Conditions are stored here as plain wanted values and are not tested
 * against the game.
 */
#include "party/talk_topic.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "party/party.h"

namespace vr {

using nlohmann::json;

// Elements that are not strings are dropped without an error: ["a", 5, "b"] gives a and b.
std::vector<std::string> parse_text_list(const json& value) {
    if (value.is_string()) return {value.get<std::string>()};
    std::vector<std::string> out;
    if (value.is_array())
        for (const json& element : value)
            if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

TopicCondition Party::topic_condition(const json& value) {
    TopicCondition c;
    // Anything but an object yields the default condition, which always holds.
    if (!value.is_object()) return c;
    const std::pair<const char*, std::int32_t*> tri_states[] = {
        {"in_party", &c.in_party}, {"party_full", &c.party_full},       {"waiting", &c.waiting},
        {"combat", &c.combat},     {"joined_before", &c.joined_before}, {"dead_ally", &c.dead_ally},
        {"leveling", &c.leveling},
    };
    // The key's presence switches the test on: "combat": false stores 0 and demands no combat,
    // while leaving the key out keeps -1.
    for (const auto& [key, field] : tri_states)
        if (json_member(value, key)) *field = json_flag_or(value, key, false) ? 1 : 0;
    c.map = json_i32_or(value, "map", -1);
    const std::pair<const char*, std::vector<std::string>*> lists[] = {
        {"present", &c.present},     {"absent", &c.absent},
        {"flag", &c.flag},           {"not_flag", &c.not_flag},
        {"step_done", &c.step_done}, {"step_not_done", &c.step_not_done},
        {"asked", &c.asked},         {"not_asked", &c.not_asked},
    };
    for (const auto& [key, field] : lists)
        if (const json* v = json_member(value, key)) *field = parse_text_list(*v);
    c.reagents = json_text_or(value, "reagents", "");
    c.not_reagents = json_text_or(value, "not_reagents", "");
    // Judged by the written object, not by the fields, so an object holding just an unknown key
    // counts as a condition, though none of its tests can fail.
    c.empty = value.empty();
    return c;
}

TalkTopic parse_talk_topic(const json& value, int depth) {
    // Topics of the outermost list have depth 0, so depth 32 is still read and 33 throws. The
    // check comes first, which bounds the recursion.
    if (depth > max_topic_depth)
        throw std::runtime_error("talk topics nest deeper than " + std::to_string(max_topic_depth) + " levels");
    if (!value.is_object()) throw_wrong_json_type("a talk topic", "an object", value);
    TalkTopic t;
    t.id = json_text_or(value, "id", "");
    t.label = json_text_or(value, "label", t.id);
    // Label and id stand in for each other: a topic with only the label "Bye" gets the id "Bye"
    // too.
    if (t.id.empty()) t.id = t.label;
    if (const json* when = json_member(value, "when")) t.when = Party::topic_condition(*when);
    if (const json* say = json_member(value, "say")) t.say = parse_text_list(*say);
    if (const json* alt = json_member(value, "alt")) {
        for (const json* element : json_elements(*alt, "alt")) {
            if (!element->is_object()) throw_wrong_json_type("an alt of a talk topic", "an object", *element);
            TopicAlt a;
            const json* when = json_member(*element, "when");
            // An answer without "when" gets the condition of an empty object, which always holds.
            a.when = Party::topic_condition(when ? *when : json::object());
            if (const json* say = json_member(*element, "say")) a.say = parse_text_list(*say);
            t.alt.push_back(std::move(a));
        }
    }
    t.action = json_text_or(value, "action", "");
    if (const json* set = json_member(value, "set")) t.set = parse_text_list(*set);
    if (const json* clear = json_member(value, "clear")) t.clear = parse_text_list(*clear);
    if (const json* topics = json_member(value, "topics"))
        for (const json* element : json_elements(*topics))
            t.topics.push_back(parse_talk_topic(*element, depth + 1));
    return t;
}

}  // namespace vr
