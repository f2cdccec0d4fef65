// The engine's own shapes: `shapes/shapes.json` and the shape files it names, installed into the
// tour's shape archive, animations and type flags. The input's zero bytes part the list from the
// files, which are written as 1.shp, 2.shp and so on beside it.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "gamedata/game_data.h"
#include "samples/sample_game.h"
#include "samples/sample_tour.h"
#include "temp_files.h"

namespace {

// The tour's shapes, animations and type flags, the tables the shapes list installs into.
struct Tables {
    std::vector<std::uint8_t> shapes, anim, type_flags;
};

const Tables& tables() {
    static const Tables t = [] {
        const vr::kit::GameFiles files = vr::kit::game_files(vr::kit::sample_tour_game());
        return Tables{files.at("STATIC/U8SHAPES.FLX"), files.at("STATIC/ANIM.DAT"), files.at("STATIC/TYPEFLAG.DAT")};
    }();
    return t;
}

// Shape files an input may carry beside the list.
constexpr std::size_t kMostFiles = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tables();
    return 0;
}

VR_FUZZ_TARGET {
    static const vr::fuzz::TempFiles files;
    // A game data of the input's own, holding the three tables: installing shapes changes it, and one
    // kept from input to input would end each input holding other memory than it began with.
    const Tables& t = tables();
    vr::GameData data_of_game;
    std::string why;
    if (!data_of_game.shapes.load(std::vector<std::uint8_t>(t.shapes), why) || !data_of_game.anim.load(t.anim) ||
        !data_of_game.type_flags.load(t.type_flags))
        std::abort();
    const std::vector<std::string> texts = vr::fuzz::parts(data, size);
    files.write("shapes.json", texts[0]);
    for (std::size_t n = 1; n <= kMostFiles; ++n) {
        const std::string name = std::to_string(n) + ".shp";
        if (n < texts.size())
            files.write(name, texts[n]);
        else
            files.remove(name);
    }
    std::string error;
    data_of_game.load_custom_shapes(files.root(), error);
    return 0;
}
