#pragma once
#include <cstdint>
#include <map>
#include <tuple>

#include "gamedata/palette_transform.h"
#include "world/story_hooks.h"

namespace vr {

class Item;
class World;

// The world's stages as the story moves on. For now without stage data: no egg is kept empty, the
// look is the identity and no lightning is skipped.
class WorldStages : public StageHooks {
public:
    explicit WorldStages(World& world) : world(world) {}
    WorldStages(const WorldStages&) = delete;
    WorldStages& operator=(const WorldStages&) = delete;

    // Counts a hatch attempt of a monster egg; true when this attempt is to stay empty.
    bool empty_egg_hatch(const Item& egg) override;
    // Fills the current map's look for the current stage.
    void look_transform(PaletteTransform& out) const override;
    // True when a lightning flash of the calling class is to be skipped.
    bool skip_lightning(std::uint16_t usecode_class) const override;
    // No sound is hushed and no music swapped without stage data.
    bool filter_sfx(std::int32_t) override { return false; }
    std::int32_t swap_music(std::int32_t track) const override { return track; }
    void tick() override;
    void reset() override;

    World& world;
    // Hatch attempts per (map, x, y, z) of a monster egg.
    std::map<std::tuple<std::uint32_t, std::int32_t, std::int32_t, std::int32_t>, std::int32_t>
        hatch_attempts;
};

}  // namespace vr
