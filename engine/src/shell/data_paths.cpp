#include "shell/data_paths.h"

#include "gamedata/settings.h"

#include <SDL.h>
#include <sys/stat.h>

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
    char* base = SDL_GetBasePath();
    std::string folder = program_folder_of(base, argv0 ? argv0 : "");
    SDL_free(base);
    return folder;
}

std::vector<std::string> data_file_candidates(const std::string& program_dir, std::string_view name) {
    std::vector<std::string> out;
    const std::string n(name);
    if (!program_dir.empty()) {
        out.push_back(program_dir + "/data/" + n);
        out.push_back(program_dir + "/../../data/" + n);
    }
    out.push_back("data/" + n);
    out.push_back("engine/data/" + n);
    return out;
}

namespace {

// Opens for reading and closes again; a folder of the same name does not count.
bool opens_as_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat st {};
    const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(f);
    return regular;
}

}  // namespace

std::string find_data_file(const std::string& program_dir, std::string_view name) {
    for (const std::string& candidate : data_file_candidates(program_dir, name))
        if (opens_as_file(candidate)) return candidate;
    return {};
}

std::string default_atlas_layout_path(const std::string& program_dir) {
    const std::string found = find_data_file(program_dir, "atlas_layout.json");
    if (!found.empty()) return found;
    return data_file_candidates(program_dir, "atlas_layout.json").front();
}

std::string default_soundfont_path(const std::string& program_dir) {
    return find_data_file(program_dir, "soundfont/u8_gm.sf2");
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

std::string settings_file_path() {
    return Settings::default_path();
}

std::string saves_folder(const std::string& saves_option) {
    if (!saves_option.empty()) return saves_option;
    const std::string home = home_folder();
    if (home.empty()) return "saves";
    const std::string voren = home + "/.voren";
    ::mkdir(voren.c_str(), 0755);  // an existing folder or a failure is left to saving to report
    return voren + "/saves";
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
