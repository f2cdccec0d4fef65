#pragma once
#include <string>

#include "gamedata/copy_source.h"

namespace vr {

// The C++ include that describes a copy (data/known_copies): a comment header, `kV210Files` with each
// known file's SHA-1, the CRC-32 tables `kV210ClassCrc`, `kV210FixedCrc` and `kV210NonfixedCrc`, and
// last `kKnownTablesArePlaceholders` set to false, since these tables come from a real copy.
// Only digits, hexadecimal and the fixed text of the format are written; a path or digest that is not
// plain text is escaped inside its string literal, so no byte of the user's files can end a literal or
// add code.
std::string write_known_table(const CopyFingerprint& copy);
inline std::string write_known_table(const CopySource& source) {
    return write_known_table(measure_copy(source));
}

// Writes the include of the copy to `path` (through a temporary file and a rename). False with `error` set
// when it could not be written whole.
bool write_known_table_file(const std::string& path, const CopySource& source, std::string* error = nullptr);

}  // namespace vr
