#include "gamedata/file_read.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace vr {

FileRead read_file_capped(const std::string& path, std::uint64_t cap, std::vector<std::uint8_t>& out) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return FileRead::missing;
    // The size is taken from the open stream, so the cap holds for the bytes actually read even when
    // the file changes in between.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return FileRead::unreadable;
    const std::streamoff size = in.tellg();
    if (size < 0) return FileRead::unreadable;
    if (static_cast<std::uint64_t>(size) > cap) return FileRead::too_large;
    in.seekg(0, std::ios::beg);
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return FileRead::unreadable;
    } catch (const std::length_error&) {
        return FileRead::unreadable;
    }
    in.read(reinterpret_cast<char*>(out.data()), size);
    // A file that shrinks while it is read is a failure, not zero-filled bytes.
    if (in.gcount() != size) {
        out.clear();
        return FileRead::unreadable;
    }
    return FileRead::ok;
}

std::string file_read_error(FileRead result, std::string_view name, std::string_view what) {
    const std::string named(name);
    switch (result) {
        case FileRead::ok:
            return {};
        case FileRead::missing:
            return "missing " + named;
        case FileRead::unreadable:
            return "cannot read " + named;
        case FileRead::too_large:
            return named + ": file too large" + (what.empty() ? std::string() : " for " + std::string(what));
    }
    return {};
}

}  // namespace vr
