#include "samples/palette_writer.h"

#include "samples/byte_writer.h"

namespace vr::kit {

Bytes palette_bytes(const PaletteDesc& desc) {
    ByteWriter w;
    for (auto b : desc.header) w.u8(b);
    for (const auto& c : desc.colours) w.u8(c.r).u8(c.g).u8(c.b);
    return w.take();
}

std::filesystem::path write_palette(const TempDir& dir, const PaletteDesc& desc,
                                    const std::string& relative) {
    return dir.write(relative, palette_bytes(desc));
}

Bytes xformpal_bytes(const XformPalDesc& desc) {
    Bytes tables;
    tables.reserve(kXformTableCount * kXformTableSize);
    for (const auto& t : desc.tables) tables.insert(tables.end(), t.begin(), t.end());
    FlexDesc flex;
    flex.set(0, std::move(tables)).set(1, desc.entry1);
    return flex_bytes(flex);
}

std::filesystem::path write_xformpal(const TempDir& dir, const XformPalDesc& desc,
                                     const std::string& relative) {
    return dir.write(relative, xformpal_bytes(desc));
}

}  // namespace vr::kit
