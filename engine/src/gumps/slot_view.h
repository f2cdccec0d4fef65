#pragma once
// What the diary reads of the save slots, which belong to the game mode: it fills these readers in.
// Without them the diary shows no saves.
#include <cstdint>
#include <functional>
#include <string>

namespace vr {

class WorldScreen;

struct SlotView {
    static constexpr std::int32_t last_diary_slot = 96;
    static constexpr std::int32_t first_autosave_slot = 97;
    static constexpr std::int32_t last_autosave_slot = 99;
    static constexpr std::int32_t quick_slot = 101;

    std::function<void()> scan;
    std::function<std::int32_t()> latest_autosave;
    std::function<std::int32_t()> latest_save;
    std::function<std::int32_t()> latest_manual_save;
    std::function<std::string(std::int32_t)> label;

    std::int32_t autosave() const { return latest_autosave ? latest_autosave() : 0; }
    std::int32_t newest() const { return latest_save ? latest_save() : 0; }
    std::int32_t newest_manual() const { return latest_manual_save ? latest_manual_save() : 0; }
    std::string label_of(std::int32_t slot) const { return label ? label(slot) : std::string(); }
    bool used(std::int32_t slot) const { return !label_of(slot).empty(); }
};

// The readers of the world's windows; an empty set for a world whose windows are not this library's.
SlotView& slot_view(WorldScreen& world);

}  // namespace vr
