/*
 * Appends lines to the world's message queue, dropping the oldest once it is over its cap, and
 * stamps the object last looked at with the kernel's frame.
 */
#include "gumps/message_feed.h"

#include "world/world.h"

namespace vr {

void MessageFeed::push(std::string text, std::uint16_t speaker) {
    lines.push_back({speaker, std::move(text)});
    while (lines.size() > max_lines) lines.pop_front();
}

void MessageFeed::log_answer(World& world, const std::string& text) {
    world.messages.push(text);
}

void MessageFeed::log_bark(World& world, std::uint16_t speaker, const std::string& text) {
    world.messages.push(text, speaker);
}

// The id goes into the feed passed in; world supplies only the frame number.
void MessageFeed::note_looked_at(MessageFeed& feed, World& world, std::uint16_t id) {
    feed.looked_at = id;
    feed.looked_at_frame = world.kernel.frame;
}

}  // namespace vr
