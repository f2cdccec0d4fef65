#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vr {

// What the copy identification looks at in one game folder: its files and the entries of its usecode
// and map archives. The engine fills it from the opened game folder and the loaded game data; tests
// fill it from bytes held in memory.
struct CopySource {
    // The folder's root text; a second identification of the same root reuses the file digests.
    std::string root;
    // Reads a game file by its relative path ("STATIC/U8PAL.PAL") into `out`; false when it cannot.
    std::function<bool(const std::string& path, std::vector<std::uint8_t>& out)> read;
    // The usecode file the game data uses; empty means "USECODE/EUSECODE.FLX".
    std::string usecode_path;
    // Entry n of the usecode archive, FIXED.DAT and NONFIXED.DAT: an empty view for a missing or empty
    // entry. An unset function counts as an archive without entries.
    std::function<std::span<const std::uint8_t>(std::uint32_t n)> usecode_entry;
    std::function<std::span<const std::uint8_t>(std::uint32_t n)> fixed_entry;
    std::function<std::span<const std::uint8_t>(std::uint32_t n)> nonfixed_entry;
    // The folder's start-of-game save supplied the GAMEDAT files, and the folder's own GAMEDAT differs.
    bool start_save_indexed = false;
    bool gamedat_differs = false;
};

// The fingerprint of one copy: every known file with its SHA-1 (empty when it could not be read) and
// the CRC-32 of every usecode class entry and map entry (0 for an empty or missing entry).
struct CopyFingerprint {
    struct File {
        std::string path;
        std::string sha1;
    };
    std::vector<File> files;
    std::vector<std::uint32_t> class_crc;
    std::vector<std::uint32_t> fixed_crc;
    std::vector<std::uint32_t> nonfixed_crc;
    // Stand-in tables that describe no copy (data/compat.h); an identification against them compares
    // nothing.
    bool placeholder = false;
};

// The copy the engine's fixes were written for, built once from the compiled-in tables (data/compat.h),
// marked as a placeholder while those are stand-ins.
const CopyFingerprint& v210_fingerprint();

// Measures a copy the way the known tables were made: the 14 known paths read as named (no usecode
// file substitution), usecode classes 0 to 1430 (archive entries 2 to 1432) and maps 0 to 255.
CopyFingerprint measure_copy(const CopySource& source);

// Usecode class n is entry n + 2 of the usecode archive; the first two entries hold the file's tables.
inline constexpr std::uint32_t kFirstClassEntry = 2;

// The CRC-32 of entries first to first + count - 1 of an archive given as an entry function; 0 for
// each entry when the function is unset or the entry empty.
std::vector<std::uint32_t> entry_crcs(
    const std::function<std::span<const std::uint8_t>(std::uint32_t)>& entry, std::uint32_t first,
    std::size_t count);

}  // namespace vr
