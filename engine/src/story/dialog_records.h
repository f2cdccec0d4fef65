#pragma once
// The records of the NPC files: one file per character that gives it new conversation topics, hides
// answers of its own menus and slips scenes into its scripted speech. Built once at start-up and
// read-only afterwards; each record owns what it holds.
#include <cstdint>
#include <string>
#include <vector>

#include "story/dialog_topic.h"

namespace vr {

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

}  // namespace vr
