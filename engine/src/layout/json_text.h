#pragma once
// Writing texts into the layout files' JSON by hand.
#include <string>
#include <string_view>

namespace vr {

// The text as a JSON string, quotes included, non-ASCII characters left as they are. Bytes that are
// not valid UTF-8 (names and notes come from hand-edited files and from other code) become U+FFFD
// instead of failing the write, so the result is always valid JSON.
std::string json_text(std::string_view text);

}  // namespace vr
