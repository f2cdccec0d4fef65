// The editor's documents: an area file, the layout document and a downloaded bundle.
#include "editor/area_file.h"
#include "editor/layout_document.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    const std::string text = vr::fuzz::text(data, size);
    std::string error;
    vr::Area area;
    vr::read_area(area, text, error);
    vr::LayoutDocumentFile file;
    vr::LayoutDocument::read(file, text, error);
    vr::LayoutDocument document;
    document.import_bundle(text, error);
    return 0;
}
