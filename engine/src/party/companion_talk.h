#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "party/talk_topic.h"

namespace vr {

// The open talk with a companion: its phase, the lines still to say, the menu on screen and the
// menu levels walked down. Starting and ending a talk replace the whole record.
struct CompanionTalk {
    static constexpr std::int32_t saying = 1;
    static constexpr std::int32_t menu_open = 2;
    static constexpr std::int32_t picking = 3;

    std::int32_t member = -1;  // the companion in talk; -1 when no talk is open
    std::int32_t phase = 0;
    std::vector<std::string> pending_lines;
    std::uint16_t bark_pid = 0;
    std::uint16_t ask_pid = 0;
    std::uint16_t pick_pid = 0;
    std::vector<std::uint16_t> menu_strings;          // usecode string ids, in menu order
    std::vector<const TalkTopic*> menu_topics;        // null for the closing entry
    std::vector<const std::vector<TalkTopic>*> menu_stack;  // the companion's list, then sub-lists
    std::string pending_action;
    std::string pick_action;
    bool end_after = false;
};

}  // namespace vr
