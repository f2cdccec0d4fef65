#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vr {

// Writes `bytes` as the whole new contents of `path`: first into "<path>.tmp", which is then renamed
// over `path`, so a failure never leaves a half-written file under the real name. Returns false with
// `error` set (when given) when the temporary file cannot be created, a write falls short, the close
// fails or the rename fails; the temporary file is removed then and `path` is left as it was.
bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::string* error = nullptr);

}  // namespace vr
