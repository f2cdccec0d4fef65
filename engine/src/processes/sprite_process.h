#pragma once
#include <cstdint>

#include "usecode/process.h"
#include "world/recycled_blocks.h"

namespace vr {

class WorldObjects;

// A short animation at a point: creates a temporary sprite item at once (unseen by searches and
// collision scans), places it on its first run, steps its frames from first to last `repeats` times,
// one frame every `delay` world steps, and destroys it when it ends.
class SpriteProcess : public Process {
public:
    SpriteProcess(WorldObjects& world, std::uint16_t shape, std::int32_t first, std::int32_t last,
                  std::int32_t repeats, std::int32_t delay, std::int32_t x, std::int32_t y, std::int32_t z);
    // Every blow that draws blood plays one: their blocks are used again.
    static void* operator new(std::size_t size) { return RecycledBlocks<SpriteProcess>::take(size); }
    static void operator delete(void* p, std::size_t size) { RecycledBlocks<SpriteProcess>::give(p, size); }
    void run() override;
    void on_terminate() override;
    const char* name() const override { return "sprite"; }
    static constexpr char tag[] = "sprite";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldObjects& world;
    std::uint16_t sprite = 0;
    std::int32_t first;
    std::int32_t last;
    std::int32_t repeats;
    std::int32_t delay;
    std::int32_t current;
    std::int32_t countdown = 0;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::uint8_t placed = 0;
};

}  // namespace vr
