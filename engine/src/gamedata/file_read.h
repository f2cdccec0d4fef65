#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// How reading a whole file under a size cap ended.
enum class FileRead {
    ok,
    missing,     // no regular file at the path (nothing there, or a folder)
    unreadable,  // a regular file that could not be opened or read in full
    too_large,   // larger than the cap; nothing was allocated for it
};

// Replaces `out` with the whole regular file at `path`, refusing a file larger than `cap` bytes
// before allocating for it. Each caller names its cap after the largest file it can meet, so a
// damaged or foreign file costs an error rather than memory. `out` is empty unless the result is ok.
FileRead read_file_capped(const std::string& path, std::uint64_t cap, std::vector<std::uint8_t>& out);

// A whole file's bytes in storage that was never zero-filled first: for the large game files that
// are read once and kept, whose every byte the read writes anyway.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;

    std::span<const std::uint8_t> view() const { return {data.get(), size}; }
};

// The same into `out`, which is empty unless the result is ok.
FileRead read_file_capped(const std::string& path, std::uint64_t cap, FileBytes& out);

// True when the regular file at `path` holds exactly `bytes`; a file that cannot be read counts as
// empty. The file is compared a block at a time and never held whole, and a size that differs
// answers without reading it.
bool file_holds(const std::string& path, std::span<const std::uint8_t> bytes);

// The error text of a failed read, naming the file as `name` (the path, or the name the caller's
// messages use): "missing <name>", "cannot read <name>", or "<name>: file too large", with " for "
// and `what` appended when `what` is given ("for a picture"). Empty for ok.
std::string file_read_error(FileRead result, std::string_view name, std::string_view what = {});

// A loader's message about one of a data folder's files, with the file named by its path: a message
// that starts with a bare file name ("creatures.json: not valid JSON") gets `folder` and '/' in front
// of it. Any other message, and any message when `folder` is empty, is returned as it is.
std::string in_data_folder(std::string_view folder, std::string_view message);

}  // namespace vr
