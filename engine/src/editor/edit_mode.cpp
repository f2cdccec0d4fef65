// The editor object as a whole: construction, where its files are, its storage, and what the shell
// drives every frame and tick.
#include "editor/edit_mode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/file_storage.h"
#include "gamedata/game_data.h"

namespace vr {

namespace {

constexpr std::size_t kUiFont = 6;
constexpr std::int32_t kMaxLevel = 35;
constexpr std::int32_t kMaxBrush = 16;
// The keys that choose the tools, in tool order, and the paint kinds of the keys 1 to 8.
constexpr char kToolKeys[] = "sblrfepm";
constexpr char kKindKeys[] = ".#/+~x=^";
// An empty footprint mask: 64 rows of 64 chunk bits, as 512 zero bytes.
constexpr ChunkMask kNothingHidden{};

}  // namespace

EditMode::EditMode(const GameData& game_data) : data(game_data), tiles(game_data) {
    fonts.resize(game_data.fonts.count());
    for (std::uint32_t i = 0; i < game_data.fonts.count(); ++i)
        fonts[i].init(game_data.fonts.shape(i), static_cast<std::int32_t>(i));
    footprints = all_map_footprints(game_data);
}

EditMode::~EditMode() = default;

void EditMode::set_paths(const std::string& folder) {
    std::string text;
    spot_texts[1] = read_stored_text(folder + "/atlas_layout.json", text) ? text : std::string();
    spot_texts[2] = read_stored_text(folder + "/world_layout.baseline.json", text) ? text : std::string();
    const char* home = std::getenv("HOME");
    const std::string history = home ? std::string(home) + "/.voren/editor_history"
                                     : folder + "/../build/editor_history";
    set_storage(std::make_unique<FileStorage>(folder + "/areas", folder + "/world_layout.json", history));
}

void EditMode::set_storage(std::unique_ptr<EditorStorage> new_storage) {
    storage = std::move(new_storage);
    loaded = false;
    if (!storage) return;
    storage->on_status = [this](const std::string& text, std::int32_t frames) { show_status(text, frames); };
    storage->on_force_save = [this] { force_save = true; };
}

const std::vector<std::string>& EditMode::area_themes() {
    static const std::vector<std::string> themes = {"cave",     "tenebrae", "cemetery", "catacombs", "lava",
                                                    "plateau",  "beach",    "fortress", "ether"};
    return themes;
}

void EditMode::refresh_tiles() {
    for (const MapGroup& group : doc.file.layout.groups)
        for (const std::uint32_t map : group.maps) tiles.set_footprint(map, kNothingHidden);
    overlap_stamp = -1;
}

void EditMode::select_area(const std::string& id) {
    selected_area = id;
    selected_group = -1;
    if (const std::int32_t i = doc.find_area(id); i >= 0) {
        current_layer = doc.areas[static_cast<std::size_t>(i)].layer;
        theme = doc.areas[static_cast<std::size_t>(i)].theme;
    }
}

void EditMode::show_status(const std::string& text, std::int32_t ticks) {
    status_text = text;
    status_frames = ticks;
}

const Font& EditMode::ui_font() const {
    static const Font empty;
    if (fonts.size() > kUiFont) return fonts[kUiFont];
    return fonts.empty() ? empty : fonts[0];
}

void EditMode::handle_event(const InputEvent& event) {
    if (!loaded) return;
    const bool pointer = event.type == kInputPointerMove || event.type == kInputButtonDown ||
                         event.type == kInputButtonUp;
    if (pointer && event.x != kNoPosition) {
        pointer_x = (event.fx >= 0 ? static_cast<double>(event.fx) : event.x + 0.5) * scale;
        pointer_y = (event.fy >= 0 ? static_cast<double>(event.fy) : event.y + 0.5) * scale;
    }
    switch (event.type) {
    case kInputKeyDown:
        shift_held = (event.mods & kModShift) != 0;
        if (dialog) return dialog_key(event);
        if (event.key == kKeyEscape) {
            if (drag != DragMode::none) {
                doc.cancel_step();
                drag = DragMode::none;
            } else if (help_shown) {
                help_shown = false;
            } else {
                back();
            }
        } else if (event.mods & kModCtrl) {
            ctrl_key(event);
        } else if (!event.repeat) {
            tool_key(event.key);
        }
        return;
    case kInputKeyUp:
        shift_held = (event.mods & kModShift) != 0;
        return;
    case kInputPointerMove:
        pointer_move(static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y));
        return;
    case kInputButtonDown:
        pointer_down(static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y), event.button,
                     event.mods);
        return;
    case kInputButtonUp:
        pointer_up(static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y));
        return;
    case kInputWheel:
        if (!dialog) zoom_about(event.wheel >= 1 ? zoom - 1 : zoom + 1, pointer_x, pointer_y);
        return;
    default:
        return;
    }
}

void EditMode::tool_key(std::int32_t key) {
    if (key == kKeyDelete) {
        ask_to_delete_area();
    } else if (key == kKeyPageUp || key == kKeyPageDown) {
        current_layer += key == kKeyPageUp ? 1 : -1;
        show_status("Layer " + std::to_string(current_layer));
    } else if (key == 'g') {
        show_grid = !show_grid;
    } else if (key >= '1' && key <= '8') {
        paint_kind = kKindKeys[key - '1'];
    } else if (key == '[' || key == ']') {
        brush_size = std::clamp(brush_size + (key == ']' ? 1 : -1), 1, kMaxBrush);
    } else if (key == 'o') {
        brush_round = brush_round == 0 ? 1 : 0;
    } else if (key == ',' || key == '.') {
        paint_level = std::clamp(paint_level + (key == '.' ? 1 : -1), 0, kMaxLevel);
        show_status("Height " + std::to_string(paint_level));
    } else if (key > 0 && key < 128) {
        if (const char* t = std::strchr(kToolKeys, static_cast<char>(key)); t && *t)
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
    if (event.key == 's') return save(false);
    const bool shift = (event.mods & kModShift) != 0;
    if (event.key == kKeyUp || event.key == kKeyDown || event.key == kKeyLeft || event.key == kKeyRight) {
        // Screen directions in world units: up the screen is toward smaller x and y.
        const bool area = doc.find_area(selected_area) >= 0;
        const std::int32_t step = area ? (shift ? 8 : 128) : (shift ? 64 : 512);
        const std::int32_t dx = event.key == kKeyDown || event.key == kKeyRight ? step : -step;
        const std::int32_t dy = event.key == kKeyDown || event.key == kKeyLeft ? step : -step;
        if (!nudge_selection(dx, dy)) show_status("Select a map group or an area first (Move tool, or the Layers panel: Y)");
        return;
    }
    if (event.key == kKeyPageUp || event.key == kKeyPageDown) {
        if (!change_layer(event.key == kKeyPageUp ? 1 : -1)) show_status("Select a map group or an area first");
        return;
    }
    if (event.key == 'z' || event.key == 'y') {
        const bool redo = event.key == 'y' || shift;
        if (redo ? doc.redo() : doc.undo()) show_status(redo ? "Redo" : "Undo");
    }
    refresh_tiles();
}

void EditMode::tick() {
    if (!loaded && !load_all()) return;
    ++tick_count;
    if (status_frames > 0) --status_frames;
    autosave_tick();
}

}  // namespace vr
