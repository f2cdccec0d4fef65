#pragma once
// The tile kit's file, "format" "voren-tilekit": made outside the engine by the mining tool and
// editable by hand, read into a TileKit and written back in one canonical layout.
#include <string>

#include "editor/dresser/json_width_layout.h"
#include "editor/dresser/tile_kit.h"

namespace vr {

// Reads the file at `path` whole and hands it to read_tilekit. A file that cannot be opened gives
// false with "tilekit: cannot open " and the path, the kit untouched.
bool load_tilekit(const std::string& path, TileKit& kit, std::string& error);

// Reads a kit text. On failure gives false with an error text beginning "tilekit: "; a text that is
// not JSON or not a kit leaves the kit untouched, a bad field leaves it reset and partly filled (the
// caller discards it). On success the error text is left as it was. A shape footprint beyond what
// a game shape can have is held to it, with a line in the kit's warnings. Nothing is logged.
bool read_tilekit(const std::string& text, TileKit& kit, std::string& error);

// The kit as the file's text: keys in a fixed order, weights rounded to 2 decimals and shares,
// scatter and roof fractions to 3, laid out at width 110 and ended by a line feed.
std::string write_tilekit(const TileKit& kit);

// The parts of a record, each on one JSON value. A piece is [shape, frame, weight] or an object with
// those keys; any other value reads as shape 0, frame 0, weight 1. A value that is not an array reads
// as an empty piece list, one that is not an object as no theme shares.
KitPiece piece_from_json(const OrderedJson& value);
PieceList pieces_from_json(const OrderedJson& value);
std::vector<ThemeShare> theme_shares_from_json(const OrderedJson& value);
OrderedJson piece_to_json(const KitPiece& piece);
OrderedJson pieces_to_json(const PieceList& pieces);
OrderedJson theme_shares_to_json(const std::vector<ThemeShare>& shares);

}  // namespace vr
