#pragma once
// The world atlas over the running game: opened centred on the Avatar (M, Tab), closed by M, Tab
// or Esc; the view is kept for the next opening unless the layout path changed. While it is open the
// world stands still, the input goes to it and the frame shows it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/font.h"
#include "platform/input_event.h"

namespace vr {

class AtlasView;
class GameMode;

class GameAtlas {
public:
    explicit GameAtlas(GameMode& game);
    GameAtlas(const GameAtlas&) = delete;
    GameAtlas& operator=(const GameAtlas&) = delete;
    ~GameAtlas();

    void open();
    void close();
    void event(const InputEvent& event);
    // Once a game update while it is shown: the pad and the pointer move it on.
    void tick();
    // The atlas's picture scaled to width × height into `pixels`.
    void draw(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height);
    // The left stick pans the atlas by holding its arrow keys (up, down, left, right) down; with
    // no controller left they all go up.
    void hold_stick_keys(const bool want[4]);
    void release_stick_keys();

    // Made at the first opening; null before.
    std::unique_ptr<AtlasView> view;
    bool shown = false;
    // The shell's atlas layout path (may be empty), and the atlas's tile time a frame (negative: none).
    std::string layout_path;
    double budget_ms = 8;

private:
    GameMode& m_game;
    // The layout the view was made from, and the game's fonts for it.
    std::string m_path;
    std::vector<Font> m_fonts;
    std::vector<std::uint32_t> m_frame;
    // The arrow keys the left stick holds down.
    bool m_stick_keys[4] = {};
};

}  // namespace vr
