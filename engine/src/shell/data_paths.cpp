#include "shell/data_paths.h"

#include "gamedata/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <cstdio>
#include <cstdlib>

#include "gamedata/game_folder.h"

namespace vr {

std::string program_folder_of(const char* base_path, std::string_view argv0) {
    if (base_path) {
        std::string folder = base_path;
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        return folder;
    }
    const std::size_t slash = argv0.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(argv0.substr(0, slash));
}

std::string program_folder(const char* argv0) {
    // The running program's own file, whatever folder or link it was started from.
    std::string base;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof path) {
        base.assign(path, static_cast<std::size_t>(n));
        const std::size_t slash = base.rfind('/');
        base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    }
    return program_folder_of(base.empty() ? nullptr : base.c_str(), argv0 ? argv0 : "");
}

std::string edit_data_folder(const DataPlaces& places) {
    if (!places.data_option.empty()) return places.data_option;
    const std::string home = home_folder();
    return home.empty() ? std::string("data") : home + "/.voren/data";
}

namespace {

// A relative folder taken against the working folder, so that every message about a data file names
// it by its whole path; as given when the working folder cannot be told.
std::string whole_folder(const std::string& folder) {
    if (folder.empty() || folder.front() == '/') return folder;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return folder;
    return folder == "." ? here.string() : here.string() + "/" + folder;
}

}  // namespace

bool installed_program(const std::string& program_dir) {
    if (program_dir.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(program_dir + "/../share/voren/data", ec);
}

std::vector<std::string> data_folders(const DataPlaces& places) {
    std::vector<std::string> out{whole_folder(edit_data_folder(places))};
    auto add = [&out](std::string folder) {
        folder = whole_folder(folder);
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    };
    // An installed program reads only its own data beside the user's: the folders a build or a
    // working folder holds belong to other copies, or to nothing of this program's at all.
    if (installed_program(places.program_dir)) {
        add(places.program_dir + "/../share/voren/data");
        return out;
    }
    if (!places.program_dir.empty()) {
        add(places.program_dir + "/data");
        add(places.program_dir + "/../../data");
    }
    add("data");
    add("engine/data");
    return out;
}

std::vector<std::string> data_file_candidates(const DataPlaces& places, std::string_view name) {
    std::vector<std::string> out;
    for (const std::string& folder : data_folders(places)) out.push_back(folder + "/" + std::string(name));
    return out;
}

std::string data_file_not_found(const DataPlaces& places, std::string_view name) {
    std::string text = std::string(name) + " not found in ";
    const std::vector<std::string> folders = data_folders(places);
    for (std::size_t i = 0; i < folders.size(); ++i) text += (i ? ", " : "") + folders[i];
    return text;
}

namespace {

// Opens for reading and closes again; a folder of the same name does not count. Opened without
// waiting, so that a pipe of that name is passed over rather than waited on.
bool opens_as_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace

std::string find_data_file(const DataPlaces& places, std::string_view name) {
    for (const std::string& candidate : data_file_candidates(places, name))
        if (opens_as_file(candidate)) return candidate;
    return {};
}

std::string default_atlas_layout_path(const DataPlaces& places) {
    const std::string found = find_data_file(places, "atlas_layout.json");
    if (!found.empty()) return found;
    return edit_data_folder(places) + "/atlas_layout.json";
}

std::string atlas_layout_save_path(const DataPlaces& places) {
    return edit_data_folder(places) + "/atlas_layout.json";
}

std::string default_soundfont_path(const DataPlaces& places) {
    return find_data_file(places, "soundfont/u8_gm.sf2");
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

std::string no_home_note(const std::string& saves, const std::string& settings, const std::string& edits) {
    return "home: HOME is not set, so saves go to " + saves + ", settings to " + settings + " and edits to " + edits +
           " (relative names are in the working folder)";
}

std::string settings_file_path() {
    return Settings::default_path();
}

namespace {

// <home>/.voren, made when missing (mode 0755; an existing folder or a failure is left to the write
// into it to report); empty without a home folder.
std::string made_voren_folder() {
    const std::string home = home_folder();
    if (home.empty()) return {};
    const std::string voren = home + "/.voren";
    ::mkdir(voren.c_str(), 0755);
    return voren;
}

}  // namespace

std::string digest_cache_file(const std::string& config_option) {
    if (!config_option.empty()) {
        const std::size_t slash = config_option.rfind('/');
        return slash == std::string::npos ? std::string("digests") : config_option.substr(0, slash + 1) + "digests";
    }
    const std::string voren = made_voren_folder();
    return voren.empty() ? std::string() : voren + "/digests";
}

std::string saves_folder(const std::string& saves_option) {
    if (!saves_option.empty()) return saves_option;
    const std::string voren = made_voren_folder();
    return voren.empty() ? std::string("saves") : voren + "/saves";
}

GameSaves game_saves_folder(const std::string& saves_option, const std::string& identity) {
    if (!saves_option.empty() || identity.empty()) return {saves_folder(saves_option), {}};
    const std::string shared = saves_folder("");
    return {shared + "/game-" + identity.substr(0, 12), shared};
}

bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    if (!read_whole_file(path, bytes)) return false;
    return !bytes.empty();
}

std::string data_folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("data") : path.substr(0, slash);
}

}  // namespace vr
