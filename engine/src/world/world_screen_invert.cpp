// The screen inversion the scripts call for: the original flash, or sparks around the Avatar with
// the original faults mended.
#include <memory>

#include "gamedata/fix_switches.h"
#include "gamedata/world_ids.h"
#include "world/sound_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

// The inversion of a full flash.
constexpr std::int32_t inverted = 32768;
constexpr std::int32_t spark_count = 24;
constexpr std::uint16_t spark_shape = 587;
constexpr std::int32_t spark_sounds[] = {54, 57};
constexpr std::int32_t spark_priority = 96;
constexpr std::int32_t spark_volume = 128;
constexpr std::int32_t unit_pitch = 65536;  // 1.0 in 16.16 fixed point

}  // namespace

std::uint16_t WorldUpkeep::screen_invert(std::int32_t value) {
    if (!m_processes.processes) return 0;
    if (!fix_switches().bug_fixes) {
        std::unique_ptr<Process> invert = m_processes.processes->invert((value & 0xFF) * inverted);
        return m_processes.kernel.add_process(invert);
    }
    // With the fixes on, sparks around the Avatar mark the moment in place of the flash.
    m_screen.inversion = 0;
    const Item* avatar = m_objects.objects.avatar_item();
    if (!avatar || !avatar->as_actor()) return 0;
    const std::int32_t x = avatar->x, y = avatar->y, z = avatar->z;
    std::uint16_t last = 0;
    for (std::int32_t i = 0; i < spark_count; ++i) {
        const std::int32_t a = m_processes.random(3);
        const std::int32_t b = m_processes.random(129);
        const std::int32_t c = m_processes.random(129);
        const std::int32_t d = m_processes.random(60);
        const std::int32_t e = m_processes.random(3);
        const std::int32_t f = m_processes.random(2);
        std::unique_ptr<Process> spark = m_processes.processes->sprite(
            spark_shape, 10 * a, 10 * a + 9, e + 1, f + 1, x + b - 64, y + c - 64, z + d + 40);
        last = m_processes.kernel.add_process(spark);
    }
    if (m_features.sound)
        for (std::int32_t sound_number : spark_sounds)
            m_features.sound->play_sfx(sound_number, spark_priority, 0, 0, spark_volume, unit_pitch, 0);
    return last;
}

}  // namespace vr
