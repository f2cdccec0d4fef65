// The editor's input: every event the shell hands over goes to the pointer tools, the open dialog,
// the key tables or the controller table; the tick pans by held keys and sticks, moves the
// controller's pointer and counts the status message down.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/edit_mode.h"
#include "editor/text_fields.h"

namespace vr {

namespace {

constexpr std::int32_t kMaxLevel = 35;
constexpr std::int32_t kMaxBrush = 16;
// The keys that choose the tools, in tool order, and the paint kinds of the keys 1 to 8 (also the
// cycle of the controller's shoulder buttons).
constexpr char kToolKeys[] = "sblrfepm";
constexpr char kKindKeys[] = ".#/+~x=^";
constexpr std::int32_t kKindCount = 8;
// The controller's Back button steps through the tools before Move.
constexpr std::int32_t kPadTools = 7;

// Nudges by Ctrl+arrow, in world units: a map group by a chunk, an area by a cell; Shift is finer.
constexpr std::int32_t kGroupStep = 512, kFineGroupStep = 64;
constexpr std::int32_t kAreaStep = 128, kFineAreaStep = 8;

// Home: the whole world in view.
constexpr std::int32_t kHomeZoom = 7;
constexpr double kHomeX = 0, kHomeY = 7096;

// Key panning moves the picture this many frame pixels a tick per held key (per frame-scale unit).
constexpr double kPanStep = 6, kFastPanStep = 24;
// Sticks: a deflection under a quarter of the range is noise; past it the rest of the range counts.
constexpr double kDeadZone = 0.25;
constexpr double kPointerSpeed = 5;  // frame pixels a tick per frame-scale unit at full deflection
constexpr double kStickPanSpeed = 8;
constexpr double kAxisRange = 32768.0;
// A trigger pressed further than this zooms, once per axis event.
constexpr std::int32_t kTriggerZoom = 20000;

enum PadButton : std::int32_t {
    kPadA = 0,
    kPadB = 1,
    kPadX = 2,
    kPadY = 3,
    kPadBack = 4,
    kPadStart = 6,
    kPadRightStick = 8,
    kPadLeftShoulder = 9,
    kPadRightShoulder = 10,
    kPadUp = 11,
    kPadDown = 12,
    kPadLeft = 13,
    kPadRight = 14,
};
enum PadAxis : std::int32_t {
    kLeftX = 0,
    kLeftY = 1,
    kRightX = 2,
    kRightY = 3,
    kLeftTrigger = 4,
    kRightTrigger = 5
};

bool is_arrow(std::int32_t key) {
    return key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight;
}

// A stick axis with its dead zone taken out, rescaled so that full deflection stays 1.
double stick(double a) {
    if (std::abs(a) < kDeadZone) return 0;
    return a > 0 ? (a - kDeadZone) / (1 - kDeadZone) : (a + kDeadZone) / (1 - kDeadZone);
}

std::int32_t kind_index(char kind) {
    const char* k = std::strchr(kKindKeys, kind);
    return k && *k ? static_cast<std::int32_t>(k - kKindKeys) : 0;
}

}  // namespace

void EditMode::handle_event(const InputEvent& event) {
    if (!loaded) return;
    const double px = (event.fx >= 0 ? static_cast<double>(event.fx) : event.x + 0.5) * scale;
    const double py = (event.fy >= 0 ? static_cast<double>(event.fy) : event.y + 0.5) * scale;
    // Scripted events may carry no position: the pointer then stays where it is.
    const bool placed = event.x != kNoPosition;
    switch (event.type) {
        case kInputKeyDown:
        case kInputKeyUp:
        case kInputText:
            if (dialog)
                dialog_key(event);
            else
                key(event);
            return;
        case kInputPointerMove:
            if (!placed) return;
            pointer_move(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
            pointer_x = px;
            pointer_y = py;
            return;
        case kInputButtonDown:
        case kInputButtonUp:
            if (placed) {
                pointer_x = px;
                pointer_y = py;
            }
            if (event.type == kInputButtonDown)
                pointer_down(static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y),
                             event.button, event.mods);
            else
                pointer_up(static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y));
            return;
        case kInputWheel:
            if (!dialog) zoom_about(event.wheel >= 1 ? zoom - 1 : zoom + 1, pointer_x, pointer_y);
            return;
        case kInputControllerButtonDown:
        case kInputControllerButtonUp:
        case kInputControllerAxis:
            pad_event(event);
            return;
        default:
            return;
    }
}

void EditMode::key(const InputEvent& event) {
    if (event.type == kInputText) return;
    const bool shift = (event.mods & kModShift) != 0;
    fast_pan = shift;
    shift_held = shift;
    const std::int32_t k = event.key;
    bool* held = k == kKeyUp      ? &pan_up
                 : k == kKeyDown  ? &pan_down
                 : k == kKeyLeft  ? &pan_left
                 : k == kKeyRight ? &pan_right
                                  : nullptr;
    if (event.type == kInputKeyUp) {
        if (held) *held = false;
        return;
    }
    if (held) *held = true;
    // Zooming keeps the view centre, which the camera is.
    if (k == '+' || k == '=') {
        zoom = std::max(zoom - 1, min_zoom);
        return;
    }
    if (k == '-') {
        zoom = std::min(zoom + 1, max_zoom);
        return;
    }
    // Held keys repeat only undo and redo.
    if (event.repeat && k != 'y' && k != 'z') return;
    if (event.mods & kModCtrl)
        ctrl_key(event);
    else
        plain_key(event);
}

void EditMode::plain_key(const InputEvent& event) {
    const std::int32_t k = event.key;
    // Plain 'z' means nothing; a repeated 'y' must not flicker the panel.
    if (event.repeat) return;
    if (k == kKeyTab) {
        areas_panel = !areas_panel;
        if (areas_panel) layers_panel = false;
    } else if (k == kKeyEscape) {
        if (drag != DragMode::none) {
            if (doc.pending_open) doc.cancel_step();
            drag = DragMode::none;
        } else if (help_shown) {
            help_shown = false;
        } else if (areas_panel) {
            areas_panel = false;
        } else if (layers_panel) {
            layers_panel = false;
        } else {
            back();
        }
    } else if (k == ',' || k == '.') {
        paint_level = std::clamp(paint_level + (k == '.' ? 1 : -1), 0, kMaxLevel);
        show_status("Height " + std::to_string(paint_level));
    } else if (k >= '1' && k <= '8') {
        paint_kind = kKindKeys[k - '1'];
    } else if (k == '[' || k == ']') {
        brush_size = std::clamp(brush_size + (k == ']' ? 1 : -1), 1, kMaxBrush);
    } else if (k == 'd') {
        toggle_dress();
    } else if (k == 'g') {
        show_grid = !show_grid;
    } else if (k == 'h' || k == kKeyF1) {
        help_shown = !help_shown;
    } else if (k == 'j') {
        joined = !joined;
        show_status(joined ? "Joined pieces move together" : "Only the grabbed segment moves");
    } else if (k == 'n') {
        snap = snap == 0     ? 512
               : snap == 512 ? 256
               : snap == 256 ? 128
               : snap == 128 ? 64
               : snap == 64  ? 0
                             : 256;
        show_status(snap == 0 ? "Snap off" : "Snap " + std::to_string(snap));
    } else if (k == 'o') {
        brush_round = brush_round == 0 ? 1 : 0;
    } else if (k == 'y') {
        layers_panel = !layers_panel;
        if (layers_panel) areas_panel = false;
    } else if (k == kKeyPageUp || k == kKeyPageDown) {
        current_layer += k == kKeyPageUp ? 1 : -1;
        show_status("Layer " + std::to_string(current_layer));
    } else if (k == kKeyHome) {
        zoom = kHomeZoom;
        cam_x = kHomeX;
        cam_y = kHomeY;
    } else if (k == kKeyDelete) {
        ask_to_delete_area();
    } else if (k > 0 && k < 128) {
        if (const char* t = std::strchr(kToolKeys, static_cast<char>(k)); t && *t)
            tool = static_cast<std::int32_t>(t - kToolKeys);
    }
}

void EditMode::ask_to_delete_area() {
    const std::int32_t i = doc.find_area(selected_area);
    if (i < 0) return;
    const std::string id = selected_area;
    EditorDialog ask;
    ask.title = "Delete area \"" + doc.areas[static_cast<std::size_t>(i)].name + "\"?";
    ask.ok_label = "Delete";
    ask.confirm_only = true;
    ask.on_ok = [this, id](const std::vector<std::string>&) {
        doc.delete_area(id);
        selected_area.clear();
        show_status("Deleted (Ctrl+Z brings it back)");
    };
    open_dialog(std::move(ask));
}

void EditMode::ctrl_key(const InputEvent& event) {
    const std::int32_t k = event.key;
    const bool shift = (event.mods & kModShift) != 0;
    if (is_arrow(k)) {
        // Nudging never pans: the flag its key-down just set goes again.
        (k == kKeyUp ? pan_up : k == kKeyDown ? pan_down : k == kKeyLeft ? pan_left : pan_right) = false;
        // Screen directions in world units: up the screen is toward smaller x and y.
        const bool area = doc.find_area(selected_area) >= 0;
        const std::int32_t step =
            area ? (shift ? kFineAreaStep : kAreaStep) : (shift ? kFineGroupStep : kGroupStep);
        const std::int32_t dx = k == kKeyDown || k == kKeyRight ? step : -step;
        const std::int32_t dy = k == kKeyDown || k == kKeyLeft ? step : -step;
        if (!nudge_selection(dx, dy))
            show_status("Select a map group or an area first (Move tool, or the Layers panel: Y)");
        return;
    }
    if (k == kKeyPageUp || k == kKeyPageDown) {
        if (!change_layer(k == kKeyPageUp ? 1 : -1)) show_status("Select a map group or an area first");
        return;
    }
    if (k == 's') {
        save(false);
    } else if (k == 'z' || k == 'y') {
        const bool redo = k == 'y' || shift;
        if (redo ? doc.redo() : doc.undo()) show_status(redo ? "Redo" : "Undo");
    }
    // The tiles and the overlap marks follow whatever the key did to the layout.
    refresh_tiles();
}

void EditMode::dialog_key(const InputEvent& event) {
    EditorDialog& d = *dialog;
    const bool fields = !d.confirm_only && !d.values.empty();
    const std::int32_t n = static_cast<std::int32_t>(d.values.size());
    if (fields) d.focus = std::clamp(d.focus, 0, n - 1);
    if (event.type == kInputText) {
        if (!fields) return;
        std::string& value = d.values[static_cast<std::size_t>(d.focus)];
        for (const char* c = event.text; c < event.text + sizeof event.text && *c; ++c)
            if (*c >= 32 && *c <= 126 && value.size() < EditorDialog::max_value) value += *c;
        return;
    }
    if (event.type != kInputKeyDown) return;
    if (event.key == kKeyEnter) {
        auto on_ok = d.on_ok;
        const std::vector<std::string> values = d.values;
        dialog.reset();
        if (on_ok) on_ok(values);
        return;
    }
    if (event.key == kKeyEscape) {
        dialog.reset();
        return;
    }
    if (!fields) return;
    std::string& value = d.values[static_cast<std::size_t>(d.focus)];
    if (event.key == kKeyBackspace) {
        drop_last_character(value);
    } else if (event.key == kKeyTab || event.key == kKeyDown || event.key == kKeyUp) {
        const bool back = event.key == kKeyUp || (event.mods & kModShift) != 0;
        d.focus = (d.focus + (back ? n - 1 : 1)) % n;
    }
}

void EditMode::pad_event(const InputEvent& event) {
    if (event.type == kInputControllerAxis) {
        if (event.axis < 0 || event.axis > kRightTrigger) return;
        pad_axes[static_cast<std::size_t>(event.axis)] = event.axis_value / kAxisRange;
        if (event.axis == kLeftTrigger && event.axis_value > kTriggerZoom)
            zoom_about(zoom + 1, pointer_x, pointer_y);
        if (event.axis == kRightTrigger && event.axis_value > kTriggerZoom)
            zoom_about(zoom - 1, pointer_x, pointer_y);
        return;
    }
    const bool press = event.type == kInputControllerButtonDown;
    // The platform hands the controller's button number over in the button field.
    const std::int32_t button = event.button;
    if (button == kPadA) {
        const std::int32_t x = static_cast<std::int32_t>(pointer_x), y = static_cast<std::int32_t>(pointer_y);
        if (press && !pad_a_down) pointer_down(x, y, kButtonLeft, 0);
        if (!press && pad_a_down) pointer_up(x, y);
        pad_a_down = press;
        return;
    }
    if (!press) return;
    if (dialog) {
        if (button == kPadB) dialog.reset();
        return;
    }
    switch (button) {
        case kPadB:
            back();
            break;
        case kPadX:
        case kPadY:
            if (button == kPadX ? doc.undo() : doc.redo()) {
                refresh_tiles();
                show_status(button == kPadX ? "Undo" : "Redo");
            }
            break;
        case kPadBack:
            tool = (tool + 1) % kPadTools;
            break;
        case kPadStart:
            save(false);
            break;
        case kPadRightStick:
            areas_panel = !areas_panel;
            break;
        case kPadLeftShoulder:
        case kPadRightShoulder: {
            const std::int32_t step = button == kPadRightShoulder ? 1 : kKindCount - 1;
            paint_kind = kKindKeys[(kind_index(paint_kind) + step) % kKindCount];
            break;
        }
        case kPadUp:
        case kPadDown:
            current_layer += button == kPadUp ? 1 : -1;
            show_status("Layer " + std::to_string(current_layer));
            break;
        case kPadLeft:
        case kPadRight:
            brush_size = std::clamp(brush_size + (button == kPadRight ? 1 : -1), 1, kMaxBrush);
            break;
        default:
            break;
    }
}

void EditMode::tick() {
    ++tick_count;
    if (!loaded) {
        load_all();
        return;
    }
    const double c = (fast_pan ? kFastPanStep : kPanStep) * scale * std::ldexp(1.0, zoom);
    if (pan_up) cam_y -= c;
    if (pan_down) cam_y += c;
    if (pan_left) cam_x -= c;
    if (pan_right) cam_x += c;
    const double lx = stick(pad_axes[kLeftX]), ly = stick(pad_axes[kLeftY]);
    if (lx != 0 || ly != 0) {
        pointer_x = std::clamp(pointer_x + kPointerSpeed * scale * lx, 0.0, view_w - 1.0);
        pointer_y = std::clamp(pointer_y + kPointerSpeed * scale * ly, 0.0, view_h - 1.0);
        pointer_move(static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y));
    }
    const double rx = stick(pad_axes[kRightX]), ry = stick(pad_axes[kRightY]);
    if (rx != 0 || ry != 0) {
        cam_x += std::ldexp(1.0, zoom) * scale * kStickPanSpeed * rx;
        cam_y += std::ldexp(1.0, zoom) * scale * kStickPanSpeed * ry;
    }
    if (status_frames > 0) --status_frames;
    autosave_tick();
}

}  // namespace vr
