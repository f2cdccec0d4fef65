#pragma once
// The dresser's JSON layout: whatever fits the width stays on one line, and only what does not is
// spread out one member a line, so that files of thousands of small records stay short and readable.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"

namespace vr {

// The text of `value` laid out for `width` bytes a line, without a final line break. Text that is not
// valid UTF-8 raises the JSON library's error.
std::string json_width_layout(const OrderedJson& value, std::int32_t width);

// Appends `value` to `out` as it stands `indent` blanks in: on one line when its one-line form fits
// after the blanks, else spread out, each level one blank further in.
void append_json_width_layout(const OrderedJson& value, std::int32_t indent, std::int32_t width,
                              std::string& out);

}  // namespace vr
