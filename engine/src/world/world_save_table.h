#pragma once
// The save image's sections as one table: each feature's row says how its section is written and
// read, what an image without it leaves, and where it stands. World::save_game writes the rows in
// order and World::load_game reads them in the same order, so the two cannot drift apart.
#include <cstdint>
#include <span>

#include "world/world_save.h"

namespace vr {

class SaveReader;
class SaveWriter;
class World;

// One section of the save image.
struct SaveSectionRow {
    SaveSection section;  // its place in the image, which is its place in the table
    const char* tag;      // the four letters the section starts with
    const char* word;     // what a damaged one is logged under: "load: bad data in section <word>"
    // What one cut short inside its record is logged under instead, when that is found where the next
    // section begins; null: `word`.
    const char* cut_word = nullptr;
    // An optional section is written only when its feature holds something. Reading one resets the
    // feature first, then reads the section only when the next tag is its own.
    bool optional = false;
    // The first image version that holds the section; an older image resets the feature instead.
    std::uint32_t since = 1;
    // Appends the whole section, its tag included (an optional one: nothing when there is nothing
    // to keep).
    void (*save)(const World& world, SaveWriter& out) = nullptr;
    // Reads the whole section at the reader's place, its tag included. False when it must fail at
    // once; other damage shows only in the reader's bad flag.
    bool (*load)(World& world, SaveReader& in, std::uint32_t version) = nullptr;
    // The feature's state as an image without the section leaves it; null where nothing is left to
    // reset (an empty world or another section's load has done it).
    void (*reset)(World& world) = nullptr;
};

// Every section, in the image's order: row n is SaveSection n.
std::span<const SaveSectionRow, save_section_count> save_section_table();

}  // namespace vr
