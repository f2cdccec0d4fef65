#pragma once
#include <cstdint>

namespace vr {

// The game advances in fixed steps of 30 a second whatever the frame rate: each elapsed millisecond
// adds 3 units to an accumulator and each step takes 100.
inline constexpr std::uint64_t kStepUnitsPerMs = 3;
inline constexpr std::uint64_t kUnitsPerStep = 100;
// At most two steps a frame; a backlog of 200 or more after them is dropped, so that one slow frame
// (a load, a stall in the debugger) does not make every later frame catch up.
inline constexpr std::int32_t kMaxStepsPerFrame = 2;
inline constexpr std::uint64_t kDroppedBacklog = 200;
// An interactive frame lasts at least this long: about 62 frames a second even without vsync.
inline constexpr std::uint64_t kMinFrameMs = 16;
// A headless frame counts as one step's time.
inline constexpr double kHeadlessFrameSeconds = 1.0 / 30.0;

// Adds `elapsed_ms` × 3 to `accumulator` and takes 100 off for each step to run now: one when it
// reaches 100, a second when 100 or more is still left, after which a remainder of 200 or more is
// dropped (the accumulator becomes 0). Returns the number of steps to run, 0 to 2.
std::int32_t take_fixed_steps(std::uint64_t& accumulator, std::uint64_t elapsed_ms);

}  // namespace vr
