#include "gamemode/input_script.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace vr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits at the start of `text` as a number held at `limit` (0 when there are none).
std::int64_t leading_number(std::string_view text, std::int64_t limit) {
    std::int64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) break;
        value = std::min(limit, value * 10 + (c - '0'));
    }
    return value;
}

// Key names that stand for modifiers rather than keys: their bit of InputEvent::mods.
std::int32_t modifier_bit(std::string_view name) {
    if (name == "shift") return kModShift;
    if (name == "ctrl") return kModCtrl;
    if (name == "alt") return kModAlt;
    return 0;
}

std::int32_t button_of(char c) {
    return c == 'l' ? kButtonLeft : c == 'm' ? kButtonMiddle : kButtonRight;
}

bool is_command(std::string_view action) {
    static constexpr std::string_view kCommands[] = {"warp", "spawn", "equip",  "give", "save",
                                                     "load", "shot",  "debug", "global", "menu"};
    return std::find(std::begin(kCommands), std::end(kCommands), action) != std::end(kCommands);
}

}  // namespace

// F-key numbers are held to this, so that "f" and a long digit string stays a small key code.
constexpr std::int64_t kMaxFKey = 99;

std::int32_t script_key_code(std::string_view name) {
    if (name.empty()) return kKeyNone;
    if (name == "up") return kKeyUp;
    if (name == "down") return kKeyDown;
    if (name == "left") return kKeyLeft;
    if (name == "right") return kKeyRight;
    if (name == "space") return ' ';
    if (name == "esc") return kKeyEscape;
    if (name == "return" || name == "enter") return kKeyEnter;
    if (name == "backspace") return kKeyBackspace;
    if (name.size() >= 2 && name[0] == 'f' && is_digit(name[1]))
        return kKeyF1 - 1 + static_cast<std::int32_t>(leading_number(name.substr(1), kMaxFKey));
    return static_cast<unsigned char>(name[0]);
}

bool parse_int_list(std::string_view text, std::size_t count, std::int32_t* values) {
    for (std::size_t i = 0; i < count; ++i) {
        const char* end = text.data() + text.size();
        const auto [rest, error] = std::from_chars(text.data(), end, values[i]);
        if (error != std::errc() || rest == text.data()) return false;
        text.remove_prefix(static_cast<std::size_t>(rest - text.data()));
        if (i + 1 < count) {
            if (text.empty() || text[0] != ',') return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

bool parse_input_script(std::string_view text, std::int32_t pointer_x, std::int32_t pointer_y,
                        std::vector<ScriptedEvent>& out) {
    out.clear();
    if (text.size() > kMaxScriptBytes) return false;
    std::int32_t mods = 0;
    InputEvent base;
    base.type = kInputQuit;
    base.x = pointer_x;
    base.y = pointer_y;

    while (!text.empty()) {
        const std::size_t cut = text.find(';');
        const std::string_view item = text.substr(0, cut);
        text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
        if (item.empty()) continue;

        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return false;
        const std::int64_t frame = leading_number(item, kMaxScriptFrame);
        std::string_view action = item.substr(colon + 1);
        std::string_view arg;
        if (const std::size_t second = action.find(':'); second != std::string_view::npos) {
            arg = action.substr(second + 1);
            action = action.substr(0, second);
        }

        ScriptedEvent scripted{frame, base, {}};
        InputEvent& e = scripted.event;
        if (action == "ldown" || action == "mdown" || action == "rdown" || action == "lup" ||
            action == "mup" || action == "rup") {
            e.type = action.substr(1) == "down" ? kInputButtonDown : kInputButtonUp;
            e.button = button_of(action[0]);
            e.x = e.y = kNoPosition;
        } else if (action == "move") {
            std::int32_t xy[2];
            if (!parse_int_list(arg, 2, xy)) return false;
            e.type = kInputPointerMove;
            e.x = xy[0];
            e.y = xy[1];
        } else if (action == "key" || action == "keyup") {
            const bool down = action == "key";
            e.type = down ? kInputKeyDown : kInputKeyUp;
            if (const std::int32_t bit = modifier_bit(arg)) {
                mods = down ? (mods | bit) : (mods & ~bit);
            } else {
                e.key = script_key_code(arg);
            }
            e.mods = mods;
        } else if (action == "type") {
            e.type = kInputText;
            do {
                // Seven bytes a piece, as the event's text holds them; a character cut in two at a
                // piece's end is dropped rather than sent broken.
                const std::string piece(arg.substr(0, 7));
                arg.remove_prefix(std::min<std::size_t>(7, arg.size()));
                copy_utf8_prefix(e.text, piece.c_str());
                out.push_back(scripted);
            } while (!arg.empty());
            continue;
        } else if (is_command(action)) {
            scripted.text = std::string(action) + ":" + std::string(arg);
        } else {
            return false;
        }
        out.push_back(std::move(scripted));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    // A second down of a key that is still held is the repeat that a held key sends.
    std::set<std::int32_t> held;
    for (ScriptedEvent& scripted : out) {
        InputEvent& e = scripted.event;
        if (!scripted.text.empty() || e.key == kKeyNone) continue;
        if (e.type == kInputKeyDown)
            e.repeat = !held.insert(e.key).second;
        else if (e.type == kInputKeyUp)
            held.erase(e.key);
    }
    return true;
}

}  // namespace vr
