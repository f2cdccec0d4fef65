#pragma once
// The input script of a --play run: items "FRAME:ACTION[:ARG]" separated by ";", each an input
// event or a command on the game, run at the game update numbered FRAME.
#include <cstdint>
#include <optional>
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
// for keys and buttons carry the pointer (`pointer_x`, `pointer_y`). Every item is checked whole: its
// frame (digits), its action and the action's argument (key names, numbers, slots), and its frame
// against `last_frame`. False at the first fault, with `fault` (when given) saying where and what:
// "item 3 (frame 5): key:zz: not a key name", items counted from 1 as written, empty ones not; the
// events before the bad item stay in `out`. A text longer than kMaxScriptBytes is refused whole.
bool parse_input_script(std::string_view text, std::int32_t pointer_x, std::int32_t pointer_y,
                        std::vector<ScriptedEvent>& out, std::string* fault = nullptr,
                        std::int64_t last_frame = kMaxScriptFrame);

// The key code of a key name of the script: "up", "f8", "a", "-", ...; none for a name that is no
// key (an empty name, "zz", "f13", an upper-case letter).
std::optional<std::int32_t> script_key_code(std::string_view name);

// Decimal integers separated by commas, exactly `count` of them, each within int32. False (with
// `values` unspecified) for anything else.
bool parse_int_list(std::string_view text, std::size_t count, std::int32_t* values);

}  // namespace vr
