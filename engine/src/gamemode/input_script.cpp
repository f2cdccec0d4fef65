/*
 * Turns a script's text into a frame-ordered list of input events and game commands.
 * parse_input_script cuts the text into items in one pass that carries the modifier state from
 * item to item, while the helpers check names, numbers and slots. The list is then sorted by frame
 * and walked once more to mark repeats, so modifiers follow the written order and repeats follow
 * the order of frames. The first bad item ends the work before the sort, leaving what was gathered
 * so far in written order.
 */
#include "gamemode/input_script.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

#include "saves/save_slots.h"

namespace vr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits at the start of `text` as a number held at `limit` (0 when there are none).
std::int64_t leading_number(std::string_view text, std::int64_t limit) {
    // The cap applies after each digit, so the value never grows past ten times the limit plus
    // nine on the way. With limit 99, "123" reads as 1, 12, then 99, and further digits leave it
    // there.
    std::int64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) break;
        value = std::min(limit, value * 10 + (c - '0'));
    }
    return value;
}

// Key names that stand for modifiers rather than keys: their bit of InputEvent::mods.
std::int32_t modifier_bit(std::string_view name) {
    // Zero doubles as "not a modifier": the caller tests the result and goes on to script_key_code
    // when it is 0.
    if (name == "shift") return kModShift;
    if (name == "ctrl") return kModCtrl;
    if (name == "alt") return kModAlt;
    return 0;
}

// Any letter but l and m counts as the right button, so the caller has to check the action's name
// first.
std::int32_t button_of(char c) {
    return c == 'l' ? kButtonLeft : c == 'm' ? kButtonMiddle : kButtonRight;
}

bool is_command(std::string_view action) {
    // Each name here needs its own branch in command_fault, whose last line accepts any argument
    // for a name it does not test.
    static constexpr std::string_view kCommands[] = {"warp", "spawn", "equip",  "give", "save",
                                                     "load", "shot",  "debug", "global", "menu"};
    return std::find(std::begin(kCommands), std::end(kCommands), action) != std::end(kCommands);
}

// The number of a save slot the script may name: the diary's, the autosaves', the debug and the
// quick slot.
bool is_slot(std::int32_t slot) {
    // The fault texts in command_fault spell this range out by hand, so they have to change along
    // with the constants.
    return slot >= SaveSlots::first_file_slot && slot < SaveSlots::slot_count;
}

// What is wrong with a command's argument, or nothing. The numbers are checked here so that a typo
// stops the run before it starts rather than doing nothing at its frame.
std::string_view command_fault(std::string_view action, std::string_view arg) {
    // Holds the longest list, warp's four numbers. An empty result means no fault, which is what
    // the caller tests for.
    std::int32_t n[4] = {};
    if (action == "warp") return parse_int_list(arg, 4, n) ? "" : "not four numbers X,Y,Z,MAP";
    if (action == "spawn") return parse_int_list(arg, 3, n) ? "" : "not three numbers SHAPE,DX,DY";
    if (action == "equip") return parse_int_list(arg, 1, n) ? "" : "not a shape number";
    if (action == "give")
        return parse_int_list(arg, 2, n) || parse_int_list(arg, 1, n) ? "" : "not SHAPE or SHAPE,COUNT";
    if (action == "save") {
        // Only the part before the first comma has to be a slot number. What follows it goes
        // unchecked into the command's text, and without a comma substr takes the whole argument.
        const std::size_t comma = arg.find(',');
        return parse_int_list(arg.substr(0, comma), 1, n) && is_slot(n[0]) ? ""
                                                                            : "not a save slot, 2 to 101";
    }
    if (action == "load") return parse_int_list(arg, 1, n) && is_slot(n[0]) ? "" : "not a save slot, 2 to 101";
    if (action == "shot") return arg.empty() ? "no file name" : "";
    if (action == "global")
        return parse_int_list(arg, 3, n) && n[0] >= 0 && n[1] >= 0 ? "" : "not three numbers OFFSET,BITS,VALUE";
    if (action == "debug") return arg.empty() ? "no debug action name" : "";
    if (action == "menu") return parse_int_list(arg, 1, n) && n[0] >= 0 && n[0] <= 4 ? "" : "not a page, 0 to 4";
    return "";
}

}  // namespace

// F-key numbers are held to this while read, so that a long digit string stays small.
constexpr std::int64_t kMaxFKey = 99;

std::optional<std::int32_t> script_key_code(std::string_view name) {
    if (name == "up") return kKeyUp;
    if (name == "down") return kKeyDown;
    if (name == "left") return kKeyLeft;
    if (name == "right") return kKeyRight;
    // The one-character rule at the end starts above ' ', so the space key can be named only by
    // this word.
    if (name == "space") return ' ';
    if (name == "esc") return kKeyEscape;
    if (name == "return" || name == "enter") return kKeyEnter;
    if (name == "backspace") return kKeyBackspace;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && is_digit(name[1])) {
        // Writing the number back and comparing it refuses other spellings: "f08" reads as 8 but
        // "8" is not "08", and "f1x" reads as 1 but "1" is not "1x". A lone "f" is too short for
        // this branch and is taken as the letter.
        const std::int64_t n = leading_number(name.substr(1), kMaxFKey);
        if (std::to_string(n) == name.substr(1) && n >= 1 && n <= 12) return kKeyF1 - 1 + static_cast<std::int32_t>(n);
        return std::nullopt;
    }
    // One printable character, as the platform sends it: letters in lower case.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7f && !(name[0] >= 'A' && name[0] <= 'Z'))
        return static_cast<unsigned char>(name[0]);
    return std::nullopt;
}

// from_chars skips no spaces, takes no plus sign and reports a value outside int32 as an error, so
// each of these fails the list. For two numbers "1,2" passes, "1" fails at the missing comma, and
// "1,2,3" fails at the end because ",3" is left over.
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
                        std::vector<ScriptedEvent>& out, std::string* fault, std::int64_t last_frame) {
    out.clear();
    if (text.size() > kMaxScriptBytes) {
        if (fault) *fault = "script: longer than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    // Lives across items in written order, not frame order: in "5:key:shift;6:key:a;7:keyup:shift"
    // the press of a carries kModShift.
    std::int32_t mods = 0;
    InputEvent base;
    // Every input action below sets its own type, so only commands keep this one. A reader of the
    // list must therefore look at `text` before acting on `event`.
    base.type = kInputQuit;
    base.x = pointer_x;
    base.y = pointer_y;

    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t cut = text.find(';');
        const std::string_view item = text.substr(0, cut);
        // Without a ';' cut is npos, and cut + 1 would wrap to 0, remove nothing and loop forever.
        text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
        if (item.empty()) continue;
        ++number;

        const std::size_t colon = item.find(':');
        const std::string_view frame_text = item.substr(0, colon);
        const std::int64_t frame = leading_number(frame_text, kMaxScriptFrame);
        // Returns false so that a caller can report and leave in one statement. It also serves the
        // check for a missing colon, so it must cope with an item that has none.
        const auto refuse = [&](std::string_view why) {
            if (fault) {
                *fault = "item " + std::to_string(number) + " (frame " + std::string(frame_text) + "): " +
                         std::string(colon == std::string_view::npos ? item : item.substr(colon + 1)) + ": " +
                         std::string(why);
            }
            return false;
        };
        if (colon == std::string_view::npos) return refuse("not FRAME:ACTION");
        if (frame_text.empty() || !std::all_of(frame_text.begin(), frame_text.end(), is_digit))
            return refuse("the frame is not a number");
        if (frame > last_frame)
            return refuse("after the run's last frame, " + std::to_string(last_frame));
        std::string_view action = item.substr(colon + 1);
        std::string_view arg;
        bool has_arg = false;
        // Only this colon splits off the argument, so later ones belong to it: "5:type:a:b" types
        // "a:b". A ';' cannot be typed, since it has already ended the item.
        if (const std::size_t second = action.find(':'); second != std::string_view::npos) {
            arg = action.substr(second + 1);
            action = action.substr(0, second);
            has_arg = true;
        }

        ScriptedEvent scripted{frame, base, {}};
        InputEvent& e = scripted.event;
        if (action == "ldown" || action == "mdown" || action == "rdown" || action == "lup" ||
            action == "mup" || action == "rup") {
            if (has_arg) return refuse("a button takes no argument");
            e.type = action.substr(1) == "down" ? kInputButtonDown : kInputButtonUp;
            e.button = button_of(action[0]);
            // Replaces the position copied from `base`. GameMode::handle_event keeps its last
            // pointer position for such an event, so a click lands where an earlier move left the
            // pointer.
            e.x = e.y = kNoPosition;
        } else if (action == "move") {
            // The move does not change `base`: later key events still carry the pointer position
            // the caller passed in.
            std::int32_t xy[2];
            if (!parse_int_list(arg, 2, xy)) return refuse("not two numbers X,Y");
            e.type = kInputPointerMove;
            e.x = xy[0];
            e.y = xy[1];
        } else if (action == "key" || action == "keyup") {
            const bool down = action == "key";
            e.type = down ? kInputKeyDown : kInputKeyUp;
            // A modifier changes only `mods` and leaves e.key at its default. The event carries
            // the state after the change, so keyup:shift arrives with the shift bit already clear,
            // as GameMode::key_up needs to end running.
            if (const std::int32_t bit = modifier_bit(arg)) {
                mods = down ? (mods | bit) : (mods & ~bit);
            } else if (const std::optional<std::int32_t> key = script_key_code(arg)) {
                e.key = *key;
            } else {
                return refuse("not a key name");
            }
            e.mods = mods;
        } else if (action == "type") {
            e.type = kInputText;
            // Runs at least once, so an empty argument still makes one event. "hello world"
            // becomes "hello w" and "orld", both at the item's frame.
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
            if (const std::string_view why = command_fault(action, arg); !why.empty()) return refuse(why);
            scripted.text = std::string(action) + ":" + std::string(arg);
        } else {
            return refuse("no such action");
        }
        out.push_back(std::move(scripted));
    }
    // Stability matters: the pieces of one typed text share a frame, and so may a press and its
    // release.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    // A second down of a key that is still held is the repeat that a held key sends.
    std::set<std::int32_t> held;
    // Must follow the sort, since items may be written out of frame order. In
    // "1:key:a;3:key:a;5:keyup:a;6:key:a" only the press at frame 3 is a repeat, because the
    // release clears the key.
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
