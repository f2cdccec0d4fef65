/*
 * Builds the two fingerprints that can be compared: one from the compiled-in tables, one measured
 * from a copy through its reader functions. Both walk the same file list, so their files stand in
 * the same order.
 */
#include "gamedata/copy_source.h"

#include "data/compat.h"
#include "gamedata/checksums.h"

namespace vr {

std::vector<std::uint32_t> entry_crcs(
    const std::function<std::span<const std::uint8_t>(std::uint32_t)>& entry, std::uint32_t first,
    std::size_t count) {
    // Zeros up front make an unset function look like an archive of empty entries, whose CRC is
    // also 0.
    std::vector<std::uint32_t> out(count, 0);
    if (!entry) return out;
    for (std::size_t i = 0; i < count; ++i) out[i] = crc32(entry(first + static_cast<std::uint32_t>(i)));
    return out;
}

const CopyFingerprint& v210_fingerprint() {
    // Built on the first call and shared by later ones, so the reference stays valid.
    static const CopyFingerprint known = [] {
        CopyFingerprint f;
        for (const KnownFile& file : kV210Files) f.files.push_back({file.path, file.sha1});
        f.class_crc.assign(std::begin(kV210ClassCrc), std::end(kV210ClassCrc));
        f.fixed_crc.assign(std::begin(kV210FixedCrc), std::end(kV210FixedCrc));
        f.nonfixed_crc.assign(std::begin(kV210NonfixedCrc), std::end(kV210NonfixedCrc));
        f.placeholder = kKnownTablesArePlaceholders;
        return f;
    }();
    return known;
}

CopyFingerprint measure_copy(const CopySource& source) {
    CopyFingerprint f;
    std::vector<std::uint8_t> bytes;
    for (const KnownFile& file : kV210Files) {
        // A failed or unset read still adds its path, keeping the positions aligned.
        bool read = source.read && source.read(file.path, bytes);
        f.files.push_back({file.path, read ? sha1_hex(bytes) : std::string()});
    }
    f.class_crc = entry_crcs(source.usecode_entry, kFirstClassEntry, kKnownClassCount);
    f.fixed_crc = entry_crcs(source.fixed_entry, 0, kKnownMapCount);
    f.nonfixed_crc = entry_crcs(source.nonfixed_entry, 0, kKnownMapCount);
    return f;
}

}  // namespace vr
