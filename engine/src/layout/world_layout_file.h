#pragma once
// The world layout file (world_layout.json): the group part of the atlas layout file plus the keys
// the stitched world reads: "layout_revision", "seams", "links", "variants" and "layers".
#include <string>

#include "layout/atlas_layout_file.h"
#include "layout/world_layout.h"

namespace vr {

// Reads a whole layout from the text: the groups through read_atlas_layout (whose messages pass
// through), then the stitched keys. On success replaces all of the target; on failure returns false
// with one line in `error` and leaves the target as it was. Seams with mode "teleport" are dropped; a
// seam given larger map first is stored swapped with its offset negated. Besides "a seam needs
// \"maps\": [a, b]", a value of the wrong JSON type, or a number beyond 32 bits, fails with a message
// naming the key ("seam 7-40: \"votes\" must be a 32-bit integer"); nothing is cut or wrapped.
bool read_world_layout(WorldLayoutFile& layout, const std::string& text, std::string& error);

// Reads the whole file and calls read_world_layout; "cannot open PATH" when it cannot be read.
bool load_world_layout(WorldLayoutFile& layout, const std::string& path, std::string& error);

// The stitched keys alone as one JSON object, in a fixed text layout; the groups are not written.
std::string write_world_layout(const WorldLayoutFile& layout);

// A whole world layout file: the text of write_atlas_layout continued by the stitched keys, so that
// read_world_layout reads it back to the same layout.
std::string write_world_layout_file(const WorldLayoutFile& layout);

}  // namespace vr
