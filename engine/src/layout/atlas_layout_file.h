#pragma once
// The atlas layout file (atlas_layout.json): a comment and the map groups, edited by hand and written
// by the atlas derivation. The same group part opens every world layout file.
#include <string>

#include "layout/world_layout.h"

namespace vr {

// Reads the group part of a layout text (JSON, comments allowed). On success replaces the target's
// groups, comment and walk seams (a WorldLayoutFile keeps its other members) and returns true. On
// failure returns false with one line in `error` and leaves the target as it was: "not a JSON object",
// "no \"groups\" array", "a group is not an object", "group \"NAME\" has no maps", "group \"NAME\": bad
// map number", "map N is in two groups", "group \"NAME\": offset must be [dx, dy] or [dx, dy, dz]",
// "group \"NAME\": layer must be an integer", and for a value of the wrong JSON type one naming the key
// ("group \"NAME\": \"label\" must be a string"). Offsets and layers beyond 32 bits are refused, never cut.
bool read_atlas_layout(AtlasLayout& layout, const std::string& text, std::string& error);

// The file text of the groups: every group on two lines, keys in a fixed order, the walk seams left
// out. Always valid JSON; it does not fail.
std::string write_atlas_layout(const AtlasLayout& layout);

// Reads the whole file and calls read_atlas_layout; "cannot open PATH" when it cannot be read.
bool load_atlas_layout(AtlasLayout& layout, const std::string& path, std::string& error);

// Writes write_atlas_layout's text to `path` through a temporary file and a rename; true when the file
// stands complete under its name. Reports nothing itself.
bool save_atlas_layout(const AtlasLayout& layout, const std::string& path);

// Reads a whole layout file as text for the two loaders: false with "cannot open PATH" when there is
// no readable file, or "PATH: file too large" for one far larger than any layout.
bool read_layout_text(const std::string& path, std::string& text, std::string& error);

}  // namespace vr
