#pragma once
#include "gamedata/surface8.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// A record of the texts drawn, kept while a `TextDrawLog` is alive (tests install one). Every text the
// fonts draw reports where its ink lands and the box it was meant to stay in; the log then finds texts
// that leave their box and texts drawn on top of each other. Without a log, reporting costs a test.
struct TextDraw {
    // What the text was drawn on: a surface or a canvas's pixels; draws on different targets never meet.
    const void* target = nullptr;
    // The text's line box (its width by the font's height) and the box it must stay inside.
    ClipRect ink;
    ClipRect box;
    // The distance from one line of the font to the next: two lines that far apart do not overlap.
    std::int32_t line_spacing = 0;
    std::string text;
};

class TextDrawLog {
public:
    // Installs this log as the one that draws report to; only one log is installed at a time, and the
    // one installed before comes back when this one goes.
    TextDrawLog();
    ~TextDrawLog();
    TextDrawLog(const TextDrawLog&) = delete;
    TextDrawLog& operator=(const TextDrawLog&) = delete;

    // The draws since the last check, in drawing order, less the ones covered since.
    const std::vector<TextDraw>& draws() const { return m_draws; }
    // Checks the draws since the last check, adds a line for each text outside its box and each pair
    // drawn over each other to `faults`, and forgets the draws. Gives whether it found none.
    bool check();
    // Every fault found so far, one line each, naming the texts.
    const std::vector<std::string>& faults() const { return m_faults; }
    // Whether a text was drawn whole, on any picture, since the log was installed.
    bool drew(std::string_view text) const { return m_seen.contains(std::string(text)); }

    void add(TextDraw draw);
    // A text had to be cut short to fit its box: a fault at the next check, as a text that fits its
    // column or wraps never is; unless cuts are allowed (fonts wider than any game's, where the
    // shortened text is the best there is).
    void add_cut(std::string_view whole);
    void allow_cuts() { m_cuts_allowed = true; }
    // Forgets the draws on `target` that lie wholly inside `area`: something opaque was drawn over them.
    void cover(const void* target, const ClipRect& area);

    // The box that texts drawn now must stay in, or none (the target's clip is the box then).
    const ClipRect* box() const { return m_boxes.empty() ? nullptr : &m_boxes.back(); }
    void push_box(const ClipRect& box) { m_boxes.push_back(box); }
    void pop_box() { m_boxes.pop_back(); }
    // Draws on scratch pictures that are copied elsewhere report where the copy lands instead.
    bool muted() const { return m_muted > 0; }
    void mute(bool on) { m_muted += on ? 1 : -1; }

    // The installed log, or none.
    static TextDrawLog* active();
    // Checks the installed log's draws, when a log is installed: a whole picture has been drawn.
    static void picture_done();

private:
    std::vector<TextDraw> m_draws;
    std::vector<std::string> m_faults;
    std::set<std::string> m_seen;
    std::vector<std::string> m_cuts;
    bool m_cuts_allowed = false;
    std::vector<ClipRect> m_boxes;
    std::int32_t m_muted = 0;
    std::int32_t m_pictures = 0;
    TextDrawLog* m_previous = nullptr;
};

// Reports a text drawn with its line box at `ink` on `target`, inside the box of the innermost
// `TextBoxScope`, else inside `clip`.
void report_text_draw(const void* target, const ClipRect& ink, const ClipRect& clip, std::int32_t line_spacing,
                      std::string_view text);
// Reports that `whole` was cut short to fit the box it is drawn in.
void report_text_cut(std::string_view whole);
// Reports that `area` of `target` was painted over.
void report_cover(const void* target, const ClipRect& area);

// While alive, the texts drawn must stay inside `box` (in the coordinates of the target drawn on).
class TextBoxScope {
public:
    explicit TextBoxScope(const ClipRect& box);
    ~TextBoxScope();
    TextBoxScope(const TextBoxScope&) = delete;
    TextBoxScope& operator=(const TextBoxScope&) = delete;
};

// While alive, text draws are not reported: they land on a scratch picture whose copy is reported.
class TextDrawMute {
public:
    TextDrawMute();
    ~TextDrawMute();
    TextDrawMute(const TextDrawMute&) = delete;
    TextDrawMute& operator=(const TextDrawMute&) = delete;
};

}  // namespace vr
