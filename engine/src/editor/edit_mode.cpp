// The editor object as a whole: construction, where its files are, its storage, and what the shell
// drives every frame and tick.
#include "editor/edit_mode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editor/file_storage.h"
#include "gamedata/game_data.h"
#include "gamedata/home_folder.h"

namespace vr {

namespace {

// Sets the editor up over the game data and ties it to a storage. Setting the paths ends in
// installing a file storage, which only marks the document as not loaded; reading it is left to a
// later load. The storage talks back through two callbacks, one for the status line and one that
// makes the next save overwrite.
constexpr std::size_t kUiFont = 6;
// An empty footprint mask: 64 rows of 64 chunk bits, as 512 zero bytes.
constexpr ChunkMask kNothingHidden{};

}  // namespace

EditMode::EditMode(const GameData& game_data) : data(game_data), fonts(game_data.decoded_fonts), tiles(game_data) {
    footprints = all_map_footprints(game_data);
}

EditMode::~EditMode() = default;

void EditMode::set_paths(const std::string& folder) {
    std::string text;
    // A file that cannot be read leaves an empty text in its slot.
    spot_texts[1] = read_stored_text(folder + "/atlas_layout.json", text) ? text : std::string();
    spot_texts[2] = read_stored_text(folder + "/world_layout.baseline.json", text) ? text : std::string();
    const std::string home = home_folder();
    // Without a home folder the history lies in the data folder itself.
    const std::string history = home.empty() ? folder + "/editor_history" : home + "/.voren/editor_history";
    set_storage(std::make_unique<FileStorage>(folder + "/areas", folder + "/world_layout.json", history));
}

void EditMode::set_storage(std::unique_ptr<EditorStorage> new_storage) {
    storage = std::move(new_storage);
    loaded = false;
    if (!storage) return;
    // Both callbacks hold a pointer to this editor, so they must not be called once it is gone.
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
    // Makes the overlap marks count as stale.
    overlap_stamp = -1;
}

// An unknown id still becomes the selection and clears the group, but layer and theme stay as they
// were.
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
    // Static because a reference to it is returned when there are no fonts.
    static const Font empty;
    if (fonts.size() > kUiFont) return fonts[kUiFont];
    return fonts.empty() ? empty : fonts[0];
}

}  // namespace vr
