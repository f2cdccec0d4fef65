#pragma once
// The records of the NPC files: one file per character that gives it new conversation topics, hides
// answers of its own menus and slips scenes into its scripted speech. Built once at start-up and
// read-only afterwards; each record owns what it holds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "story/crit_cond.h"

namespace vr {

// A "when" of a topic, stage, alternative or scene. A default record has no tests and holds always
// (`unconditional`); one read from a JSON object clears that flag, and its empty lists test nothing.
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

// Lines said in place of a topic's own while their condition holds.
struct DialogAlt {
    DialogWhen when;
    std::vector<std::string> say;
};

// One answer the engine offers, with what choosing it does and the topics it opens.
struct DialogTopic {
    std::string id;
    std::string label;
    DialogWhen when;
    std::vector<std::string> say;
    std::vector<DialogAlt> alt;
    std::vector<DialogTopic> topics;
    bool leave = false;
    std::string slot;
    std::string feature;
    std::string action;
    std::vector<std::pair<std::int32_t, std::int32_t>> virtue;  // (virtue index 0..7, points)
    std::int32_t cost = 0;
    std::vector<std::string> cant_pay;
    std::string mark;
    std::int32_t vice = 0;
};

// A named point of a character's story; the current one is the last whose condition holds.
struct DialogStage {
    std::string id;
    std::string title;
    DialogWhen when;
};

// A short scene played before a line that a script of the class has the character say.
struct DialogScene {
    std::string id;
    std::string class_name;
    DialogWhen when;
    std::int32_t from_ip = -1;  // negative: from any code offset
    DialogTopic topic;          // its say lines are the scene's, its topics the scene's menu
    std::string line;           // empty: any line of the class
    std::string feature;
    bool replace = false;
};

// An answer of the character's own menus taken out while its feature holds.
struct DialogHide {
    std::string text;
    std::string feature;
};

// One NPC file.
struct DialogNpc {
    std::string id;
    std::string name;
    std::int32_t npc = 0;
    std::int32_t shape = 0;
    std::int32_t max_entries = 1;
    bool first_menu = true;
    bool exits_only_menu = true;
    std::string back = "Back.";
    std::string leave = "Something else.";
    std::vector<DialogStage> stages;
    std::vector<DialogTopic> topics;
    std::vector<DialogScene> scenes;
    std::vector<DialogHide> hide;
};

// What a trainer gives a conversation: lines to say and topics to offer. The conversation owns it
// once handed over.
struct DialogTopicSet {
    std::vector<std::string> say;
    std::vector<DialogTopic> topics;
};

}  // namespace vr
