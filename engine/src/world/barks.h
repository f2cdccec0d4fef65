#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/text_layout.h"

namespace vr {

class SaveReader;
class SaveWriter;

// A spoken text shown above an object, page by page, for a reading time per page.
struct Bark {
    std::uint16_t objid = 0;  // the speaker; 666 for a bark without a speaker item
    std::uint16_t pid = 0;    // the NotifyProcess that scripts wait on; ends with 0
    std::int32_t font = 0;
    std::vector<TextPage> pages;  // never empty while the bark lives
    std::int32_t page = 0;        // the page shown
    std::int32_t remaining = 0;   // kernel frames left for the shown page; 2 go each world step
};

// The box of one answer of the ask menu, relative to the menu's top left corner.
struct AskEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The open answer menu of a conversation.
struct AskMenu {
    std::uint16_t pid = 0;               // the NotifyProcess the script waits on
    std::uint16_t list = 0;              // the menu's own copy of the script's string list
    std::vector<std::uint16_t> answers;  // string ids, in list order, then engine topics
    std::vector<AskEntry> boxes;         // one per answer
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t ticks = 0;  // world steps the menu has been open
    std::uint32_t serial = 0;  // new for each menu shown in this run (not saved)
};

// The object id of a bark that belongs to no object.
inline constexpr std::uint16_t no_speaker = 666;
// Bark pages are laid out at most this wide and this high, in pixels.
inline constexpr std::int32_t bark_page_width = 194;
inline constexpr std::int32_t bark_page_height = 55;
// The font of the Avatar's barks, also used for the ask menu.
inline constexpr std::int32_t avatar_bark_font = 6;

// The game font a speaker's barks use.
std::int32_t bark_font(std::uint16_t objid);
// Kernel frames a page of `chars` characters is shown at a text speed of 0 to 9 (at least one
// character counts).
std::int32_t bark_reading_time(std::int32_t chars, std::int32_t text_speed);
// Frees the pages of one bark and their lines.
void destroy_bark_lines(std::vector<TextPage>& pages);

// The bark list and the ask menu as the save image's gump section keeps them. The reader fills
// the outputs only when every record read back whole; a damaged block leaves the reader's bad flag.
void save_barks(SaveWriter& out, const std::vector<Bark>& barks, const AskMenu* menu);
bool load_barks(SaveReader& in, std::vector<Bark>& barks, std::optional<AskMenu>& menu);

}  // namespace vr
