// The editor's export and import of its bundle file: a transfer file in the user's home folder, not a
// second storage, so an import only changes the document and the next save stores it.
#include "editor/edit_mode.h"
#include "editor/editor_bundle.h"
#include "editor/file_storage.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"

namespace vr {

namespace {

// A failure stays long enough to read its path and reason.
constexpr std::int32_t kLoadFailedTicks = 240;

}  // namespace

void EditMode::export_bundle() {
    const std::string text = write_editor_bundle(doc);
    const std::string path = editor_bundle_path();
    // Through a temporary file, so that a full disk leaves the bundle written last as it was.
    if (std::string error; !write_file_atomic(path, text, &error)) {
        const std::string line = could_not_save(path, error);
        log_line("editor: download: %s", line.c_str());
        show_status(line, kLoadFailedTicks);
        return;
    }
    show_status("Wrote " + path);
}

void EditMode::import_bundle_file() {
    const std::string path = editor_bundle_path();
    std::string text;
    if (!read_stored_text(path, text)) {
        show_status("No " + path + " to load");
        return;
    }
    import_bundle_text(text);
}

bool EditMode::import_bundle_text(const std::string& text) {
    std::string error;
    if (!doc.import_bundle(text, error)) {
        show_status("Could not load: " + error, kLoadFailedTicks);
        return false;
    }
    // The stored revisions, so that the next save writes over what is stored instead of meeting
    // conflicts, and saves areas the storage does not hold as new.
    for (Area& area : doc.areas) {
        const auto stored = saved_area_revisions.find(area.id);
        area.revision = stored == saved_area_revisions.end() ? 0 : stored->second;
    }
    doc.file.revision = layout_revision;
    refresh_tiles();
    if (!doc.areas.empty()) select_area(doc.areas.back().id);
    show_status("Loaded " + std::to_string(doc.areas.size()) + " areas (Save keeps them)");
    return true;
}

}  // namespace vr
