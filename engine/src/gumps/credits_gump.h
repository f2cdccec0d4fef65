#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gumps/skip_prompt.h"
#include "world/gump.h"

namespace vr {

class WorldScreen;

// One laid-out record of a scrolling text: a line of text or a rule.
struct CreditsRecord {
    std::int32_t kind = 0;  // 0 text, 1 rule
    std::int32_t y = 0;
    std::int32_t x = 0;
    std::int32_t font = 0;
    std::int32_t width = 0;  // rules
    std::string text;
};

struct CreditsHeading {
    std::int32_t y = 0;
    std::string title;
};

struct CreditsLayout {
    std::vector<CreditsRecord> lines;
    std::vector<CreditsHeading> headings;
    std::string header;
    std::int32_t height = 0;
};

// Lays out the marked-up lines: "+" title lines, "*"-separated segments with the style codes
// "&", "}", "~" and the end mark "@", "%%" for "%", and a gap after each line (24 for the credits and
// epilogues, 80 for the quotes).
CreditsLayout layout_credits(const WorldScreen& world, const std::vector<std::string>& lines,
                             std::int32_t gap);

// The credits, the quotes or an epilogue scrolling up full screen under a title; a key or a click asks
// whether to skip. Watching the credits to their end marks the quotes as seen.
class CreditsGump : public Gump {
public:
    static constexpr std::int32_t credits_gap = 24;
    static constexpr std::int32_t quotes_gap = 80;
    static constexpr std::int32_t credits_track = 51;
    static constexpr std::int32_t quotes_track = 113;
    static constexpr std::int32_t hold_steps = 60;

    // Lines already split (the epilogue), played with a music track.
    CreditsGump(const WorldRoles& world, std::vector<std::string> lines, std::int32_t music_track);
    // The game's credits (quotes 0) or quotes (1), after a black lead-in of that many steps.
    CreditsGump(const WorldRoles& world, std::int32_t quotes, std::int32_t lead_in);
    static constexpr char kind_name[] = "credits";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_move(std::int32_t lx, std::int32_t ly) override;
    bool key_down(std::int32_t key, std::int32_t modifiers) override;
    void on_close() override;

    std::vector<std::string> source;  // the lines as read
    std::int32_t music_track = 0;
    std::function<void()> on_closed;      // runs when the window closes, however it ended
    std::function<void(bool)> on_end;     // true when the text ran to its end, false when skipped
    std::int32_t quotes = 0;
    CreditsLayout layout;
    std::size_t next_heading = 0;
    std::string header;
    std::int32_t scroll = 0;
    std::int32_t hold = -1;
    std::int32_t lead_in = 0;
    bool finished = false;
    std::uint8_t colour = 0;
    SkipPrompt prompt;
    WorldFeatures& features;

private:
    void start(std::int32_t gap);
    void answer(std::int32_t answer);
};

}  // namespace vr
