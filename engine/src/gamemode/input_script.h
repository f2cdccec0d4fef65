#pragma once
// The input script of a --play run: items "FRAME:ACTION[:ARG]" separated by ";", each an input
// event or a command on the game, run at the game update numbered FRAME.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_event.h"

namespace vr {

// One item of the script: an input event (empty `text`) or a command "ACTION:ARG".
struct ScriptedEvent {
    std::int64_t frame = 0;
    InputEvent event;
    std::string text;
};

// Longest script taken (a megabyte): more is refused as malformed rather than queued.
inline constexpr std::size_t kMaxScriptBytes = 1u << 20;
// Frame numbers above this run at this frame (so any digit string reads without overflow).
inline constexpr std::int64_t kMaxScriptFrame = 1'000'000'000'000;

// Replaces `out` with the events of `text`, sorted by frame (same frame: written order). Events made
// for keys and buttons carry the pointer (`pointer_x`, `pointer_y`). False when an item is malformed
// or the text is longer than kMaxScriptBytes; the events before the bad item stay in `out`.
bool parse_input_script(std::string_view text, std::int32_t pointer_x, std::int32_t pointer_y,
                        std::vector<ScriptedEvent>& out);

// The key code of a key name of the script: "up", "f8", "a", ...; 0 for an empty name.
std::int32_t script_key_code(std::string_view name);

// Decimal integers separated by commas, exactly `count` of them, each within int32. False (with
// `values` unspecified) for anything else.
bool parse_int_list(std::string_view text, std::size_t count, std::int32_t* values);

}  // namespace vr
