#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "world/feed_lines.h"
#include "world/world_roles.h"

namespace vr {

// The feed's two channels.
namespace feed_channel {
inline constexpr std::uint32_t messages = 0;  // shown as "Messages"
inline constexpr std::uint32_t combat = 1;    // shown as "Combat log"
}  // namespace feed_channel

// The running text log of the game: notices, looks, speech, answers, and the combat narration.
// The World holds one; nothing empties it during a run (a new game or a load keeps the lines).
class MessageFeed {
public:
    // Lines kept per channel; the side panel shows only the latest, and memory stays flat in long
    // fights.
    static constexpr std::size_t max_lines = 400;
    // The characters each kept line has room for from the start.
    static constexpr std::size_t line_room = 96;
    static constexpr std::size_t channel_count = 2;

    // Appends a line to channel 0 or 1 (any other channel is ignored); an empty text is ignored and
    // leaves the serial alone. The oldest lines beyond `max_lines` are dropped.
    void push(std::uint32_t channel, std::int32_t kind, std::string_view text, std::uint16_t item = 0);

    // Joins runs of blanks, tabs, line ends and '*' into one blank and trims them at both ends.
    static std::string clean_text(std::string_view text);

    // The Avatar has just looked at the object (before the look event runs): until `end_look` the
    // look's own barks are put up at once.
    static void note_looked_at(const WorldProcesses& processes, WorldFeatures& features, std::uint16_t id);
    // The look event has been delivered; `pid` is the script it started (0 for none), whose barks
    // are the look's own.
    static void end_look(WorldFeatures& features, std::uint16_t pid);
    // A bark has been put up over `speaker`: logged as what the Avatar sees when it is the text of a
    // look at the speaker (put up by the look itself or by the script it started) within 59 steps,
    // dropped when it is the Avatar echoing the answer just chosen, and otherwise logged as speech.
    // So the greeting that a use of the speaker starts stays speech even right after a look.
    static void log_bark(const WorldObjects& objects, const WorldProcesses& processes,
                         WorldFeatures& features, const WorldSave& save, std::uint16_t speaker,
                         std::string_view text);
    // The player chose an answer in a conversation; logged as "> " and the cleaned text.
    static void log_answer(const WorldProcesses& processes, WorldFeatures& features, std::string_view text);

    // One resolved blow, before its damage is applied: updates the foe and logs its sentence on the
    // combat channel. `attacker` 0 for a hit with no author.
    static void narrate_hit(const WorldObjects& objects, WorldFeatures& features, const WorldSave& save,
                            std::uint16_t target, std::uint16_t attacker, std::int32_t raw_damage,
                            std::int32_t damage, bool blocking, bool killed, bool dodged);
    // An actor dies; silent once right after its kill sentence.
    static void narrate_death(const WorldObjects& objects, WorldFeatures& features, const WorldSave& save,
                              std::uint16_t actor);
    // Hit points restored; `healer` equals `target` when an actor heals itself; `label` names the spell
    // or item, empty for none. Nothing for an amount of 0 or less.
    static void narrate_heal(const WorldObjects& objects, WorldFeatures& features, const WorldSave& save,
                             std::uint16_t healer, std::uint16_t target, std::int32_t amount,
                             const std::string& label);

    std::string attack_label;  // the named attack being resolved now; empty for an ordinary blow
    std::uint16_t foe = 0;     // the actor last fought against the Avatar's side
    std::array<FeedLines, channel_count> channels{FeedLines(max_lines, line_room), FeedLines(max_lines, line_room)};
    std::array<std::int32_t, channel_count> serials{};  // newest serial per channel; never reset
    std::uint32_t lines_pushed = 0;                       // the newest line's order, either channel
    std::uint16_t looked_at = 0;
    std::uint32_t looked_at_time = 0;
    bool looking = false;        // the look event is being delivered now
    std::uint16_t look_pid = 0;  // the script the last look started
    std::string last_answer;
    std::uint32_t answer_time = 0;
    std::uint16_t last_killed = 0;

private:
    // Where a blow's sentence is put together, its storage kept for the next.
    std::string m_sentence;
};

// The name of object `id` inside a sentence; `with_article` puts "the " before generic names.
// "someone" for an id that names no object.
std::string display_name(const WorldObjects& objects, const WorldFeatures& features, const WorldSave& save,
                         std::uint16_t id, bool with_article);

}  // namespace vr
