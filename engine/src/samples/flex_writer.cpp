#include "samples/flex_writer.h"

#include <stdexcept>

#include "samples/byte_writer.h"

namespace vr::kit {

FlexDesc& FlexDesc::set(std::size_t n, Bytes bytes) {
    if (entries.size() <= n) entries.resize(n + 1);
    entries[n] = std::move(bytes);
    return *this;
}

Bytes flex_bytes(const FlexDesc& desc) {
    ByteWriter w;
    std::string title = desc.title.substr(0, kFlexTitleSize);
    w.text(title).fill(kFlexTitleSize - title.size(), 0x1A);
    w.u16(0).u32(static_cast<std::uint32_t>(desc.entries.size())).fill(kFlexHeaderSize - w.size());

    std::uint64_t offset = kFlexHeaderSize + 8 * std::uint64_t{desc.entries.size()};
    for (const auto& entry : desc.entries) {
        if (offset > UINT32_MAX) throw std::length_error("Flex fixture larger than 4 GiB");
        w.u32(entry.empty() ? 0 : static_cast<std::uint32_t>(offset))
            .u32(static_cast<std::uint32_t>(entry.size()));
        offset += entry.size();
    }
    for (const auto& entry : desc.entries) w.bytes(entry);
    return w.take();
}

std::filesystem::path write_flex(const TempDir& dir, const std::string& relative, const FlexDesc& desc) {
    return dir.write(relative, flex_bytes(desc));
}

}  // namespace vr::kit
