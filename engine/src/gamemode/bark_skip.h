#pragma once
// Skipping barks: Enter, Space in a scene, a click on a bark or the pad's A cut a text short once it
// has been read a moment, and the key held in a scene fast-forwards it.
#include <cstdint>
#include <map>

namespace vr {

class GameMode;

class BarkSkip {
public:
    explicit BarkSkip(GameMode& game) : m_game(game) {}
    BarkSkip(const BarkSkip&) = delete;
    BarkSkip& operator=(const BarkSkip&) = delete;

    // After every world step: notes new texts and, while the key is held long in a scene, cuts
    // each bark short once it has been read a moment.
    void track();
    // The held skip key runs the scene up to three steps more an update.
    bool fast_forward_held() const;
    // Cuts short every bark (`all`) or those under the pointer that have shown for half a second;
    // true when such a bark had time left (the press was meant for it).
    bool skip(bool all);

    // Enter or Space (or a left press on a bark, or the pad's A) is held to skip barks; in a scene
    // held long enough it fast-forwards.
    bool key_held = false;
    // A left press on barks holds the skip until the left release.
    bool by_mouse = false;
    // Barks cut short so far.
    std::int32_t skipped = 0;

private:
    GameMode& m_game;
    // Each speaker's shown text (its process and page) and the update it first showed.
    struct Seen {
        std::uint16_t pid = 0;
        std::int32_t page = 0;
        std::int64_t since = 0;
    };
    std::map<std::uint16_t, Seen> m_seen;
    // Updates the skip key has been held.
    std::int32_t m_held_frames = 0;
};

}  // namespace vr
