#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vr {

// How a write through a temporary file ended.
enum class WriteResult {
    written,      // the new contents stand under the real name
    not_created,  // "<path>.tmp" could not be created; nothing was written
    failed,       // a write, the flush to disk, the close or the rename failed; "<path>.tmp" is gone
};

// Writes `bytes` as the whole new contents of `path`: first into "<path>.tmp", which is flushed to
// the disk and then renamed over `path`, whose folder is then synced too, so neither a failure nor a
// power cut leaves a half-written or empty file under the real name, or loses the new name. On a
// failure before the rename `path` is left as it was, a temporary file this call created is removed,
// and `error` (when given) says why: "cannot write <path>.tmp: <reason>" or "cannot rename <path>.tmp
// to <path>: <reason>". When only the folder's sync fails the new contents stand under `path`, the
// result is `failed` and the error is "cannot sync the folder of <path>: <reason>".
WriteResult write_through_tmp(const std::string& path, std::span<const std::uint8_t> bytes,
                              std::string* error = nullptr);

// The same for a copy of the file at `from`, for a file too large or too foreign to be read first:
// `not_created` when the copy into "<path>.tmp" cannot be made.
WriteResult copy_through_tmp(const std::string& from, const std::string& path, std::string* error = nullptr);

// `write_through_tmp` as a yes or no: true when the file was written and put in place.
bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::string* error = nullptr);

}  // namespace vr
