#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "world/map_record.h"

namespace vr {

class Flex;
class SaveReader;
class SaveWriter;
class TypeFlags;

// The size of one record of a map's item list in the game data.
constexpr std::size_t map_record_size = 16;

// Decodes one map's entry of FIXED.DAT or NONFIXED.DAT: one record per whole 16 bytes, nothing checked
// or changed; bytes after the last whole record are ignored.
std::vector<MapRecord> parse_item_list(std::span<const std::uint8_t> bytes);

// One map's list from FIXED.DAT or NONFIXED.DAT, whose entry number is the map number; empty for a map
// the archive does not hold.
std::vector<MapRecord> read_item_list(const Flex& archive, std::uint32_t map);

// Resolves the nesting of a decoded list: a record whose x (its depth) equals the number of containers
// open before it lies in the innermost one; any other record closes containers down to its depth or
// lies on the map. Only shapes of the container family open a container.
std::vector<NestedRecord> nest_item_list(const std::vector<MapRecord>& records, const TypeFlags& types);

// Appends a list as a saved game keeps it: a u32 count, then each record field by field without `next`,
// the container index as 32 bits.
void save_nested_list(SaveWriter& out, const std::vector<NestedRecord>& list);
// Reads what save_nested_list wrote. The count is cut to `max_saved_list_records` and checked against
// the bytes left before anything is sized by it; a container index that does not point to an earlier
// record of the list is damage too. Damage shows as the reader's bad flag.
std::vector<NestedRecord> load_nested_list(SaveReader& in);

// A map's list never holds more items than there are object ids.
constexpr std::uint32_t max_saved_list_records = 65536;

}  // namespace vr
