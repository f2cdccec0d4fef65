// Skipping barks: Enter, Space in a scene, a click on a bark or the pad's A cut a text short once it
// has been read a moment, and the key held in a scene fast-forwards it.
#include <cstdio>
#include <iterator>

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

void GameMode::track_barks() {
    skip_frames = skip_key_held ? skip_frames + 1 : 0;
    for (auto it = bark_seen.begin(); it != bark_seen.end();) {
        bool shown = false;
        for (const Bark& b : world->talk.barks) shown = shown || b.objid == it->first;
        it = shown ? std::next(it) : bark_seen.erase(it);
    }
    const bool held = skip_key_held && world->click_text && in_scene() && skip_frames > kHoldFrames;
    for (Bark& bark : world->talk.barks) {
        auto seen = bark_seen.find(bark.objid);
        if (seen == bark_seen.end() || seen->second.pid != bark.pid || seen->second.page != bark.page) {
            bark_seen[bark.objid] = {bark.pid, bark.page, frame};
            continue;
        }
        if (held && frame - seen->second.since > kHeldReadFrames && bark.remaining > 0) {
            bark.remaining = 0;
            ++barks_skipped;
        }
    }
}

bool GameMode::fast_forward_held() const {
    const bool answers = world->talk.ask_menu && !world->talk.ask_menu->answers.empty();
    return skip_key_held && world->click_text && in_scene() && !answers && skip_frames > kHoldFrames &&
           drag.state == kDragNone;
}

bool GameMode::skip_barks(bool all) {
    const auto under_pointer = [&](const Bark& bark) {
        for (const BarkBox& box : bark_boxes)
            if (box.id == bark.objid && pointer_x >= box.x - kClickMargin && pointer_x < box.x + box.w + kClickMargin &&
                pointer_y >= box.y - kClickMargin && pointer_y < box.y + box.h + kClickMargin)
                return true;
        return false;
    };
    bool meant = false;
    for (const Bark& bark : world->talk.barks) meant = meant || (bark.remaining > 0 && (all || under_pointer(bark)));
    if (!meant) return false;
    std::int32_t cut = 0;
    for (Bark& bark : world->talk.barks) {
        if (bark.remaining <= 0 || (!all && !under_pointer(bark))) continue;
        const auto seen = bark_seen.find(bark.objid);
        if (seen == bark_seen.end() || seen->second.pid != bark.pid || seen->second.page != bark.page ||
            frame - seen->second.since < kReadFrames)
            continue;
        bark.remaining = 0;
        ++cut;
    }
    barks_skipped += cut;
    if (cut > 0) std::fprintf(stderr, "bark: %d skipped\n", cut);
    return true;
}

}  // namespace vr
