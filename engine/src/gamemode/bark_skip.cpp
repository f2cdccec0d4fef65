#include "gamemode/bark_skip.h"

#include <iterator>

#include "gamedata/log_line.h"
#include "gamemode/game_mode.h"
#include "world/world.h"

namespace vr {

namespace {

// A text shown this many updates may be cut short by a press; the held key cuts sooner.
constexpr std::int64_t kReadFrames = 15, kHeldReadFrames = 4;
// The skip key counts as held for fast-forward after this many updates.
constexpr std::int32_t kHoldFrames = 14;
// A click hits a bark within this margin around its text.
constexpr std::int32_t kClickMargin = 2;

}  // namespace

void BarkSkip::track() {
    m_held_frames = key_held ? m_held_frames + 1 : 0;
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        bool shown = false;
        for (const Bark& b : m_game.world->talk.barks) shown = shown || b.objid == it->first;
        it = shown ? std::next(it) : m_seen.erase(it);
    }
    const bool held =
        key_held && m_game.world->click_text && m_game.in_scene() && m_held_frames > kHoldFrames;
    for (Bark& bark : m_game.world->talk.barks) {
        auto seen = m_seen.find(bark.objid);
        if (seen == m_seen.end() || seen->second.pid != bark.pid || seen->second.page != bark.page) {
            m_seen[bark.objid] = {bark.pid, bark.page, m_game.frame};
            continue;
        }
        if (held && m_game.frame - seen->second.since > kHeldReadFrames && bark.remaining > 0) {
            bark.remaining = 0;
            ++skipped;
        }
    }
}

bool BarkSkip::fast_forward_held() const {
    const bool answers = m_game.world->talk.ask_menu && !m_game.world->talk.ask_menu->answers.empty();
    return key_held && m_game.world->click_text && m_game.in_scene() && !answers &&
           m_held_frames > kHoldFrames && m_game.drag.state == kDragNone;
}

bool BarkSkip::skip(bool all) {
    const auto under_pointer = [&](const Bark& bark) {
        for (const ScreenOverlays::BarkBox& box : m_game.overlays.bark_boxes)
            if (box.id == bark.objid && m_game.pointer_x >= box.x - kClickMargin &&
                m_game.pointer_x < box.x + box.w + kClickMargin && m_game.pointer_y >= box.y - kClickMargin &&
                m_game.pointer_y < box.y + box.h + kClickMargin)
                return true;
        return false;
    };
    bool meant = false;
    for (const Bark& bark : m_game.world->talk.barks)
        meant = meant || (bark.remaining > 0 && (all || under_pointer(bark)));
    if (!meant) return false;
    std::int32_t cut = 0;
    for (Bark& bark : m_game.world->talk.barks) {
        if (bark.remaining <= 0 || (!all && !under_pointer(bark))) continue;
        const auto seen = m_seen.find(bark.objid);
        if (seen == m_seen.end() || seen->second.pid != bark.pid || seen->second.page != bark.page ||
            m_game.frame - seen->second.since < kReadFrames)
            continue;
        bark.remaining = 0;
        ++cut;
    }
    skipped += cut;
    if (cut > 0) log_line("bark: %d skipped", cut);
    return true;
}

}  // namespace vr
