// A start-up's load of a game folder: the tour's folder with one of its files replaced by the input
// (the first byte chooses the file, the rest are its bytes), opened, loaded and identified as a start
// does, with the file digests kept between inputs as they are between starts. The file an input
// replaced is put back when a later input chooses another, so that every load sees one file changed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "samples/sample_game.h"
#include "samples/sample_tour.h"
#include "temp_files.h"

namespace {

struct Folder {
    vr::fuzz::TempFiles game;
    vr::fuzz::TempFiles cache;
    vr::kit::GameFiles files;
    std::vector<std::string> names;  // the files an input may stand for, in the map's order
    std::string replaced;            // the file the last input wrote, if any
};

Folder& folder() {
    static Folder f;
    static const bool written = [] {
        f.files = vr::kit::game_files(vr::kit::sample_tour_game());
        std::string error;
        if (!vr::kit::write_game_files(f.game.root(), f.files, error)) {
            std::fprintf(stderr, "fuzz: cannot write the tour's game: %s\n", error.c_str());
            std::abort();
        }
        for (const auto& entry : f.files) f.names.push_back(entry.first);
        return true;
    }();
    (void)written;
    return f;
}

void write(const Folder& f, const std::string& name, const std::uint8_t* data, std::size_t size) {
    f.game.write(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder();
    return 0;
}

VR_FUZZ_TARGET {
    if (size == 0) return 0;
    Folder& f = folder();
    const std::string& name = f.names[data[0] % f.names.size()];
    if (!f.replaced.empty() && f.replaced != name) {
        const vr::kit::Bytes& own = f.files.at(f.replaced);
        write(f, f.replaced, own.data(), own.size());
    }
    f.replaced = name;
    write(f, name, data + 1, size - 1);
    vr::GameData game;
    game.digest_cache_path = f.cache.root() + "/digests";
    vr::GameFolder opened;
    if (opened.open(f.game.root())) game.load(std::move(opened));
    return 0;
}
