/*
 * Extends the sample game with one fixed egg on the start map and a usecode class filed under that
 * egg's own shape number. The class handles a single event, whose script stores 1 in a global and
 * returns.
 */
#include "samples/sample_start_script.h"

#include <utility>

#include "samples/game_files_writer.h"
#include "samples/usecode_writer.h"

namespace vr::kit {

namespace {
constexpr std::uint32_t cache_in_event = 4;
using sample::music_egg, sample::music_egg_x, sample::music_egg_y;
}  // namespace

SampleGameDesc sample_game_with_start_script(std::uint16_t global_offset) {
    SampleGameDesc g = sample_game();
    g.fixed[sample::start_map].push_back(map_item_at(music_egg, music_egg_x, music_egg_y));
    UsecodeClassDesc c;
    c.name = "MUSICEGG";
    c.events[cache_in_event] = kUsecodeEventTableSize;
    constexpr std::uint8_t push_word = 0x0B, pop_global = 0x4F, ret = 0x50;
    // Operands go low byte first, so a global_offset of 0x0123 is written as 0x23, 0x01.
    c.code = {push_word,
              1,
              0,
              pop_global,
              static_cast<std::uint8_t>(global_offset & 0xFF),
              static_cast<std::uint8_t>(global_offset >> 8),
              1,
              ret};
    g.usecode.classes[music_egg] = std::move(c);
    return g;
}

}  // namespace vr::kit
