/*
 * Records drawn texts in the installed log and turns layout mistakes into fault lines. The free
 * report functions and the scope classes find the log through one global pointer and do nothing
 * when it is null. Draws and cuts gather until `check` compares them and clears both, while faults
 * and the set of seen texts last as long as the log.
 */
#include "gamedata/text_draw_log.h"

#include <algorithm>
#include <utility>

namespace vr {
namespace {

// Logs form a chain through `m_previous`, so they must be destroyed in the reverse order of their
// creation.
TextDrawLog* g_log = nullptr;

// Corners become position and size: (10, 20, 50, 32) reads "10,20 40x12".
std::string rect_text(const ClipRect& r) {
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + " " + std::to_string(r.x1 - r.x0) + "x" +
           std::to_string(r.y1 - r.y0);
}

bool inside(const ClipRect& r, const ClipRect& box) {
    return r.x0 >= box.x0 && r.y0 >= box.y0 && r.x1 <= box.x1 && r.y1 <= box.y1;
}

// The rows a line of text owns: the next line of the same font begins one line spacing lower, so the
// rows below that (a shadow row shared by design) do not count as overlap.
ClipRect slot(const TextDraw& d) {
    ClipRect r = d.ink;
    // With ink rows 0 to 12 and spacing 10, the slot ends at 10, so a next line starting at 10
    // does not meet it.
    if (d.line_spacing > 0) r.y1 = std::min(r.y1, r.y0 + d.line_spacing);
    return r;
}

// The far edges are exclusive, so rectangles that only touch do not meet.
bool meet(const ClipRect& a, const ClipRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

TextDrawLog::TextDrawLog() : m_previous(g_log) { g_log = this; }

TextDrawLog::~TextDrawLog() { g_log = m_previous; }

TextDrawLog* TextDrawLog::active() { return g_log; }

void TextDrawLog::picture_done() {
    if (g_log) g_log->check();
}

void TextDrawLog::add(TextDraw draw) {
    // Copied before `draw` is moved from. A text stays seen even after `cover` or `check` drops
    // its draw.
    m_seen.insert(draw.text);
    m_draws.push_back(std::move(draw));
}

void TextDrawLog::add_cut(std::string_view whole) {
    // The same text cut on many draws gives one fault a picture.
    if (!m_cuts_allowed && std::find(m_cuts.begin(), m_cuts.end(), whole) == m_cuts.end()) m_cuts.emplace_back(whole);
}

void TextDrawLog::cover(const void* target, const ClipRect& area) {
    // A draw only partly under `area` stays, as some of its ink still shows.
    std::erase_if(m_draws, [&](const TextDraw& d) { return d.target == target && inside(d.ink, area); });
}

bool TextDrawLog::check() {
    // Faults pile up over pictures, so the result compares counts to judge this picture alone.
    const std::size_t before = m_faults.size();
    const std::string picture = "picture " + std::to_string(m_pictures++) + ": ";
    for (std::size_t i = 0; i < m_draws.size(); ++i) {
        const TextDraw& d = m_draws[i];
        if (!inside(d.ink, d.box))
            m_faults.push_back(picture + "\"" + d.text + "\" at " + rect_text(d.ink) + " leaves its box " +
                               rect_text(d.box));
        // Starting after `i` visits each pair once and never compares a draw with itself.
        for (std::size_t j = i + 1; j < m_draws.size(); ++j) {
            const TextDraw& e = m_draws[j];
            if (e.target == d.target && meet(slot(d), slot(e)))
                m_faults.push_back(picture + "\"" + d.text + "\" at " + rect_text(d.ink) + " and \"" + e.text +
                                   "\" at " + rect_text(e.ink) + " overlap");
        }
    }
    for (const std::string& whole : m_cuts) m_faults.push_back(picture + "\"" + whole + "\" is cut short");
    m_cuts.clear();
    m_draws.clear();
    return m_faults.size() == before;
}

void report_text_draw(const void* target, const ClipRect& ink, const ClipRect& clip, std::int32_t line_spacing,
                      std::string_view text) {
    TextDrawLog* log = TextDrawLog::active();
    // Empty ink is dropped here, so a text without width neither counts as drawn nor can overlap.
    if (!log || log->muted() || ink.x1 <= ink.x0 || ink.y1 <= ink.y0) return;
    const ClipRect* box = log->box();
    log->add(TextDraw{target, ink, box ? *box : clip, line_spacing, std::string(text)});
}

void report_text_cut(std::string_view whole) {
    TextDrawLog* log = TextDrawLog::active();
    if (log && !log->muted()) log->add_cut(whole);
}

void report_cover(const void* target, const ClipRect& area) {
    if (TextDrawLog* log = TextDrawLog::active()) log->cover(target, area);
}

TextBoxScope::TextBoxScope(const ClipRect& box) {
    // The destructor pops from whichever log is active then, so the same log must be installed at
    // both ends of the scope.
    if (TextDrawLog* log = TextDrawLog::active()) log->push_box(box);
}

TextBoxScope::~TextBoxScope() {
    if (TextDrawLog* log = TextDrawLog::active()) log->pop_box();
}

TextDrawMute::TextDrawMute() {
    // Mutes are counted, so nested ones end only with the outermost.
    if (TextDrawLog* log = TextDrawLog::active()) log->mute(true);
}

TextDrawMute::~TextDrawMute() {
    if (TextDrawLog* log = TextDrawLog::active()) log->mute(false);
}

}  // namespace vr
