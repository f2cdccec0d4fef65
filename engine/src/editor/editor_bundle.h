#pragma once
// The editor bundle, "voren-editor-bundle": the layout document and every area in one file. It is
// spliced from the texts of the layout and area writers, so every embedded part keeps exactly the
// layout of its own file. LayoutDocument::import_bundle reads it back.
#include <string>

#include "editor/layout_document.h"

namespace vr {

// The bundle text of the document. Normalises every area in place and rebuilds the layout's area
// entries first (LayoutDocument::sync_area_entries); records no undo step.
std::string write_editor_bundle(LayoutDocument& doc);

// Where the editor exports and imports its bundle: $HOME/.voren/editor_bundle.json, or
// .voren/editor_bundle.json under the working folder without HOME. The folder is made (mode 0755)
// each time the path is asked for; a failure there shows when the file is opened.
std::string editor_bundle_path();

}  // namespace vr
