/*
 * Turns elapsed milliseconds into whole game steps, leaving the unspent units in the caller's
 * accumulator for the next call.
 */
#include "shell/frame_pacing.h"

namespace vr {

std::int32_t take_fixed_steps(std::uint64_t& accumulator, std::uint64_t elapsed_ms) {
    accumulator += elapsed_ms * kStepUnitsPerMs;
    std::int32_t steps = 0;
    while (steps < kMaxStepsPerFrame && accumulator >= kUnitsPerStep) {
        accumulator -= kUnitsPerStep;
        ++steps;
    }
    // From 0, 120 ms gives 360 units: two steps, 160 kept. 150 ms gives 450: two steps, and the
    // 250 left are dropped.
    if (steps == kMaxStepsPerFrame && accumulator >= kDroppedBacklog) accumulator = 0;
    return steps;
}

}  // namespace vr
