#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace vr {

class World;

// The narration and combat messages shown to the player. For now one list of the latest lines.
class MessageFeed {
public:
    // Lines kept; older ones are dropped, as the window shows only the latest few.
    static constexpr std::size_t max_lines = 200;

    struct Line {
        std::uint16_t speaker = 0;  // 0 for narration and the player's answers
        std::string text;
    };

    // Appends a narration line.
    void push(std::string text, std::uint16_t speaker = 0);

    // Records the player's chosen answer.
    static void log_answer(World& world, const std::string& text);
    // Records a spoken text.
    static void log_bark(World& world, std::uint16_t speaker, const std::string& text);
    // Remembers the object the Avatar just looked at, and when.
    static void note_looked_at(MessageFeed& feed, World& world, std::uint16_t id);

    std::deque<Line> lines;
    std::uint16_t looked_at = 0;
    std::uint32_t looked_at_frame = 0;
};

}  // namespace vr
