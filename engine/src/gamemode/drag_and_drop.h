#pragma once
// Dragging items out of windows and the world, and dropping them into windows, the backpack, onto
// like piles or onto the ground; dragging windows by their frames.
#include <cstdint>
#include <string>

#include "world/current_map.h"

namespace vr {

class GameMode;
class Gump;

// The drag in progress: an item or a window carried by the pointer, or a refused one held until
// release.
inline constexpr std::int32_t kDragNone = 0, kDragItem = 1, kDragWindow = 2, kDragRefused = 3;
// Where a dragged item would go outside a window: 1 on the ground, 2 thrown, 3 into the Avatar's
// backpack, 4 onto a pile.
inline constexpr std::int32_t kVerdictPlace = 1, kVerdictThrow = 2, kVerdictBackpack = 3, kVerdictMerge = 4;

struct DragState {
    std::int32_t state = kDragNone;
    std::uint16_t item = 0;
    Gump* source = nullptr;     // the window it came from
    Gump* drop_gump = nullptr;  // the window under the pointer
    Gump* moved = nullptr;      // the window carried by the pointer
    std::int32_t grab_x = 0, grab_y = 0;
    std::int32_t gump_verdict = 0, world_verdict = 0;
    std::uint16_t target = 0;
    WorldPoint drop;  // where it would land on the ground
    std::string refusal;
    // The item lies out of reach: only the party's packs may take it, after a walk to it.
    bool from_afar = false;
};

// A drop asked for: the window dropped on (none for the world and for a pile), the pointer
// relative to it (or on the screen), the grab offset, the world verdict, the point and target.
struct DropAt {
    Gump* gump = nullptr;
    std::int32_t x = 0, y = 0, grab_x = 0, grab_y = 0;
    std::int32_t verdict = 0;
    WorldPoint drop;
    std::uint16_t target = 0;
};

// The drag of the game's pointer: its state, and the drop it ends in.
class DragAndDrop : public DragState {
public:
    explicit DragAndDrop(GameMode& game) : m_game(game) {}
    DragAndDrop(const DragAndDrop&) = delete;
    DragAndDrop& operator=(const DragAndDrop&) = delete;
    DragAndDrop& operator=(const DragState& held) {
        DragState::operator=(held);
        return *this;
    }

    // Lifts what the left press holds, once the pointer moved far enough.
    void begin();
    // The pointer moved with an item: what lies under it, and the verdict of each.
    void over();
    // Moves the carried window to the pointer, held where it was grabbed.
    void move_window();
    // The left button let go: the item goes where it was shown to go.
    void end();
    void cancel();
    // What the pointer says while the drag is refused where it is; empty when it is not.
    std::string refusal_text() const;
    // Drops at once, or first asks how many of a pile through the quantity slider.
    void drop_now(std::uint16_t id, DropAt at);
    // Carries a drop out; true when the item went where it was asked to.
    bool perform_drop(std::uint16_t id, const DropAt& at);
    // Marks an item lifted off a paperdoll as worn again once its drag has ended where it was.
    void rewear_lifted_item();

    // A worn item lifted off a paperdoll; worn again when the drag ends without moving it.
    std::uint16_t unequip_item = 0;

private:
    // Where an item out of reach may go while it is dragged: only into the party's packs.
    void over_from_afar();
    // The amount the quantity slider starts at: the whole pile, except obsidian given to a companion
    // while companion magic is in force, which proposes what its reagents lack beyond the obsidian it
    // carries (when that is above 0 and below the pile).
    std::int32_t proposed_amount(std::uint16_t id, const DropAt& at, std::int32_t count) const;
    // The slider's answer: `n` pieces of the pile go; a failed drop gives them back.
    void drop_part(std::uint16_t id, const DropAt& at, std::int32_t n);
    // Throws an item from the Avatar's hands at about the point, as far off the mark as the
    // Avatar's dexterity lets it stray.
    void throw_item(std::uint16_t id, const WorldPoint& to);

    GameMode& m_game;
};

}  // namespace vr
