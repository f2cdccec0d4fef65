/*
 * Builds a usecode file as a Flex archive from a sparse map of classes. Each class contributes
 * twice, a record in the shared name table and an entry of its own, and the class number fixes the
 * position of both. Classes missing from the map keep the zeros and the empty entry set up
 * beforehand.
 */
#include "samples/usecode_writer.h"

#include <algorithm>
#include <stdexcept>

#include "samples/byte_writer.h"

namespace vr::kit {

Bytes usecode_class_entry(const UsecodeClassDesc& cls) {
    ByteWriter w;
    w.bytes(Bytes(cls.header.begin(), cls.header.end()));
    // Without the table the code starts at the body's first byte, and the events are not written
    // at all.
    if (cls.event_table)
        for (auto offset : cls.events) w.u32(offset);
    w.bytes(cls.code);
    return w.take();
}

Bytes usecode_bytes(const UsecodeFileDesc& desc) {
    Bytes names(kUsecodeNameRecordSize * kUsecodeClassCount, 0);
    FlexDesc flex{"voren fixture usecode", {}};
    flex.entries.resize(kUsecodeClassCount + 2);
    flex.entries[0] = desc.entry0;
    for (const auto& [c, cls] : desc.classes) {
        // Checked before c is used as a position in names and entries. The highest class, 1430,
        // lands in entry 1432, the last one.
        if (c >= kUsecodeClassCount) throw std::invalid_argument("usecode class number above 1430");
        if (cls.name.size() > kUsecodeNameLength)
            throw std::invalid_argument("usecode class name over 9 characters");
        ByteWriter record;
        // Padding brings each record to 4 + 9 = 13 bytes. A name of 9 characters fills its field
        // and has no closing zero.
        record.u32(cls.name_word).text(cls.name).fill(kUsecodeNameLength - cls.name.size());
        std::copy(record.data().begin(), record.data().end(),
                  names.begin() + static_cast<std::ptrdiff_t>(kUsecodeNameRecordSize * c));
        flex.entries[c + 2] = usecode_class_entry(cls);
    }
    // Stored only after the loop, which is still filling in names until then.
    flex.entries[1] = std::move(names);
    return flex_bytes(flex);
}

std::filesystem::path write_usecode(const TempDir& dir, const UsecodeFileDesc& desc,
                                    const std::string& relative) {
    return dir.write(relative, usecode_bytes(desc));
}

}  // namespace vr::kit
