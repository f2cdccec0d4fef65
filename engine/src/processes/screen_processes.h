#pragma once
// Processes that change how the whole picture looks: colour fades and the screen inversion.
#include <array>
#include <cstdint>

#include "gamedata/palette_transform.h"
#include "usecode/process.h"

namespace vr {

class WorldScreen;

// Moves the world's current palette transform from one transform to another over `duration` runs;
// a fade of duration n takes n + 1 runs, the first showing the start.
class FadeProcess : public Process {
public:
    FadeProcess(WorldScreen& world, const PaletteTransform& from, const PaletteTransform& to,
                std::int32_t duration);
    void run() override;
    // Clears the world's fade bookkeeping when it names this process.
    void on_terminate() override;
    const char* name() const override { return "palette fade"; }
    static constexpr char tag[] = "fade";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldScreen& world;
    PaletteTransform from;
    PaletteTransform to;
    std::int32_t duration;
    std::int32_t steps_left;
};

// Eases the world's screen inversion to 0 or 32768 along a fixed curve, reaching it on its 30th run.
class InvertProcess : public Process {
public:
    static constexpr std::int32_t inverted = 32768;

    InvertProcess(WorldScreen& world, std::int32_t target) : world(world), target(target) {}
    void run() override;
    const char* name() const override { return "inverter"; }
    static constexpr char tag[] = "invert";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldScreen& world;
    std::int32_t target;
    std::int32_t step = 0;
};

}  // namespace vr
