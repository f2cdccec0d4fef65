/*
 * Drives two whole-picture effects one run at a time, writing the result straight into the
 * WorldScreen each process refers to. A fade interpolates the palette coefficients between two
 * transforms by a countdown, while an inversion looks up its strength in a table by a rising step.
 * Both set the exact target on their last run and then terminate. Counters and targets are saved,
 * and a load must read the fields in the order the save wrote them.
 */
#include "processes/screen_processes.h"

#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// The inversion's ease-in-out curve, one value per run.
constexpr std::array<std::int32_t, 29> invert_curve = {
    8,     63,    211,   493,   945,   1594,  2459,  3552,  4870,  6406,  8139,  10042, 12078, 14207, 16384,
    18561, 20690, 22726, 24629, 26362, 27898, 29216, 30308, 31174, 31823, 32274, 32556, 32704, 32760};

void put_transform(SaveWriter& out, const PaletteTransform& t) {
    for (std::int32_t v : t.coefficients) out.put_u32(static_cast<std::uint32_t>(v));
}

void read_transform(SaveReader& in, PaletteTransform& t) {
    for (std::int32_t& v : t.coefficients) v = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace

FadeProcess::FadeProcess(WorldScreen& w, const PaletteTransform& start, const PaletteTransform& target,
                         std::int32_t d)
    : world(w), from(start), to(target), duration(d), steps_left(d) {}

void FadeProcess::run() {
    const std::int64_t d = std::max(duration, 1);
    // The number of runs already made: with duration 4 the five runs use k = 0 to 4, so a
    // coefficient going from 0 to 100 shows 0, 25, 50, 75, 100. With duration 0 the divisor above
    // becomes 1.
    const std::int64_t k = static_cast<std::int64_t>(duration) - steps_left;
    auto& current = world.fade.current.coefficients;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const std::int64_t a = from.coefficients[i];
        const std::int64_t b = to.coefficients[i];
        current[i] = static_cast<std::int32_t>(a + (b - a) * k / d);
    }
    if (steps_left-- < 1) {
        world.fade.current = to;
        terminate();
    }
}

void FadeProcess::on_terminate() {
    // Another fade may have put its own pid here, and then its bookkeeping must stay.
    if (world.fade.fade_pid == pid) {
        world.fade.fade_pid = 0;
        world.fade.fade_strength = 0;
    }
}

void FadeProcess::save(SaveWriter& out) const {
    put_transform(out, from);
    put_transform(out, to);
    out.put_u32(static_cast<std::uint32_t>(duration));
    out.put_u32(static_cast<std::uint32_t>(steps_left));
}

void FadeProcess::load(SaveReader& in) {
    read_transform(in, from);
    read_transform(in, to);
    duration = static_cast<std::int32_t>(in.read_u32());
    steps_left = static_cast<std::int32_t>(in.read_u32());
}

void InvertProcess::run() {
    const std::int32_t s = step++;
    if (s < 0 || s >= static_cast<std::int32_t>(invert_curve.size())) {
        world.inversion = target;
        terminate();
        return;
    }
    const std::int32_t c = invert_curve[static_cast<std::size_t>(s)];
    // Toward 0 the curve is mirrored: the first run gives 32768 - 8 = 32760, the 29th 32768 -
    // 32760 = 8.
    world.inversion = target == inverted ? c : inverted - c;
}

void InvertProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(target));
    out.put_u32(static_cast<std::uint32_t>(step));
}

void InvertProcess::load(SaveReader& in) {
    target = static_cast<std::int32_t>(in.read_u32());
    step = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr
