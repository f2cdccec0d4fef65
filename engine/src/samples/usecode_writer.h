#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "samples/flex_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {

// Classes the usecode file always holds; class c is entry c + 2 and has record c of the name table.
inline constexpr std::uint32_t kUsecodeClassCount = 1431;
inline constexpr std::size_t kUsecodeNameRecordSize = 13;
inline constexpr std::size_t kUsecodeNameLength = 9;
inline constexpr std::size_t kUsecodeClassHeaderSize = 12;
inline constexpr std::size_t kUsecodeEventSlots = 32;
// The event table at the start of a body; the first byte of `code` is therefore at code offset 128.
inline constexpr std::uint32_t kUsecodeEventTableSize = 4 * kUsecodeEventSlots;

// One class. Its entry is the 12-byte header, then the body: the event table (when `event_table` is
// set) followed by `code`.
struct UsecodeClassDesc {
    std::string name;             // at most 9 characters
    std::uint32_t name_word = 0;  // the 4 bytes in front of the name, not interpreted
    std::array<std::uint8_t, kUsecodeClassHeaderSize> header{};
    bool event_table = true;
    // Per event slot the handler's code offset, counted from the body's first byte; 0 for none.
    std::array<std::uint32_t, kUsecodeEventSlots> events{};
    std::vector<std::uint8_t> code;
};

// A usecode file. Classes not in the map get an all-zero name record and an empty entry (no body).
struct UsecodeFileDesc {
    Bytes entry0;  // not a class; only text searches look into it
    std::map<std::uint32_t, UsecodeClassDesc> classes;
};

// The class's whole entry: header, event table, code; a class without event table and code gives
// just the 12 header bytes.
Bytes usecode_class_entry(const UsecodeClassDesc& cls);

// A Flex of exactly 1433 entries: entry 0, the name table (1431 records of u32 word and 9 name bytes,
// zero padded) as entry 1, then classes 0 to 1430. Throws std::invalid_argument on a class number
// above 1430 or a name longer than 9 characters.
Bytes usecode_bytes(const UsecodeFileDesc& desc);
std::filesystem::path write_usecode(const TempDir& dir, const UsecodeFileDesc& desc,
                                    const std::string& relative = "USECODE/EUSECODE.FLX");

}  // namespace vr::kit
