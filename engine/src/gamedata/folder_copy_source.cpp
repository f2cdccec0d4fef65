/*
 * Builds the `CopySource` through which the copy identification reads files and archive entries.
 * `copy_source` connects it to a folder and archives owned elsewhere, while `FolderCopySource`
 * first fills archives of its own and then connects to those.
 */
#include "gamedata/folder_copy_source.h"

#include <vector>

namespace vr {

namespace {

void read_archive(const GameFolder& folder, const std::string& path, Flex& archive) {
    std::vector<std::uint8_t> bytes;
    // A failed parse can leave the entries before a bad row readable, so the archive is replaced
    // to make sure it offers none.
    if (!folder.read(path, bytes) || !archive.parse(std::move(bytes))) archive = Flex();
}

}  // namespace

CopySource copy_source(const GameFolder& folder, const Flex& usecode, const Flex& fixed, const Flex& nonfixed,
                       const std::string& usecode_path) {
    CopySource source;
    source.root = folder.root;
    source.read = [&folder](const std::string& path, std::vector<std::uint8_t>& out) {
        return folder.read(path, out);
    };
    source.usecode_path = usecode_path;
    source.usecode_entry = [&usecode](std::uint32_t n) { return usecode.entry(n); };
    source.fixed_entry = [&fixed](std::uint32_t n) { return fixed.entry(n); };
    source.nonfixed_entry = [&nonfixed](std::uint32_t n) { return nonfixed.entry(n); };
    source.start_save_indexed = !folder.indexed.empty();
    source.gamedat_differs = folder.gamedat_differs;
    return source;
}

FolderCopySource::FolderCopySource(const GameFolder& folder, const std::string& usecode_path) {
    read_archive(folder, usecode_path.empty() ? "USECODE/EUSECODE.FLX" : usecode_path, m_usecode);
    read_archive(folder, "STATIC/FIXED.DAT", m_fixed);
    read_archive(folder, "GAMEDAT/NONFIXED.DAT", m_nonfixed);
    // The path is passed on as given, even when empty, because the identification applies the
    // default itself.
    m_source = copy_source(folder, m_usecode, m_fixed, m_nonfixed, usecode_path);
}

}  // namespace vr
