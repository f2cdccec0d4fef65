// Writes the fuzz targets' first inputs from the project's own writers: `vr_fuzz_seeds DIR
// [ENGINE_DATA]` fills DIR/<target>/ with the sample games' files, their archives' entries, the
// tour's engine data files and those of the ENGINE_DATA folder, and the test kit's SoundFont fixtures. The
// saves, settings and story pack that a run of the program writes are added by scripts/fuzz, which
// then has `vr_fuzz_seeds --sections SAVES DIR` cut every save in SAVES (and the tour world's own) into
// its sections over the tour's world for DIR/save_section/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "combat/creatures.h"
#include "combat/spells.h"
#include "editor/dresser/dress.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/dresser_area.h"
#include "editor/dresser/tilekit_file.h"
#include "gamedata/flex.h"
#include "gamedata/save_writer.h"
#include "growth/virtues.h"
#include "kit/soundfont_writer.h"
#include "party/party.h"
#include "processes/rock_flesh.h"
#include "samples/layout_sample.h"
#include "samples/sample_creatures.h"
#include "samples/sample_game.h"
#include "samples/sample_magic.h"
#include "samples/sample_music.h"
#include "samples/sample_tour.h"
#include "world/spell_table.h"
#include "sample_world.h"
#include "save_sections.h"

namespace fs = std::filesystem;

namespace {

fs::path out_dir;
int written = 0;

void seed(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path dir = out_dir / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string flat(std::string name) {
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    return name;
}

// Every entry of a Flex, up to `most` of them, as seeds of `target`.
void seed_entries(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& file,
                  std::uint32_t most) {
    vr::Flex flex;
    if (!flex.parse(std::vector<std::uint8_t>(file))) return;
    std::uint32_t taken = 0;
    for (std::uint32_t n = 0; n < flex.count() && taken < most; ++n) {
        const auto entry = flex.entry(n);
        if (entry.empty()) continue;
        seed(target, name + "_" + std::to_string(n), {entry.begin(), entry.end()});
        ++taken;
    }
}

// shapes.json lists, each with a shape of the archive as its file, as the custom_shapes target takes
// them: the list, a zero byte, the file.
void seed_custom_shapes(const std::string& name, const std::vector<std::uint8_t>& archive) {
    vr::Flex flex;
    if (!flex.parse(std::vector<std::uint8_t>(archive))) return;
    for (std::uint32_t n = 1; n < flex.count() && n < 4; ++n) {
        const auto entry = flex.entry(n);
        if (entry.empty()) continue;
        const std::string list = R"({"shapes": [{"number": 2048, "file": "1.shp", "anim_from": )" + std::to_string(n) +
                                 R"(, "typeflags_from": )" + std::to_string(n) + R"(}, {"number": 2049, "frames_from": )" +
                                 std::to_string(n) + "}]}";
        std::vector<std::uint8_t> input(list.begin(), list.end());
        input.push_back(0);
        input.insert(input.end(), entry.begin(), entry.end());
        seed("custom_shapes", name + "_" + std::to_string(n), input);
    }
}

void seed_game(const std::string& game, const vr::kit::GameFiles& files) {
    for (const auto& [path, bytes] : files) {
        const std::string name = game + "_" + flat(path);
        const bool flex_file = path.size() > 4 && path.substr(path.size() - 4) == ".FLX";
        if (flex_file) seed("flex", name, bytes);
        if (path == "STATIC/U8SHAPES.FLX" || path == "STATIC/U8GUMPS.FLX" || path == "STATIC/U8FONTS.FLX") {
            seed("shape_archive", name, bytes);
            seed_entries("shape", name, bytes, 40);
        }
        if (path == "STATIC/U8SHAPES.FLX") seed_custom_shapes(name, bytes);
        if (path == "STATIC/U8FONTS.FLX") seed_entries("font", name, bytes, 20);
        if (path == "STATIC/U8MOUSE.SHP") seed("shape", name, bytes);
        if (path == "STATIC/U8PAL.PAL" || path == "STATIC/XFORMPAL.DAT") seed("palette", name, bytes);
        if (path == "STATIC/TYPEFLAG.DAT") seed("type_flags", name, bytes);
        if (path == "STATIC/ANIM.DAT") seed("anim_data", name, bytes);
        if (path.find("USECODE") != std::string::npos) {
            seed("usecode_file", name, bytes);
            seed("usecode_run", name, bytes);
        }
        if (path == "SOUND/SOUND.FLX") seed_entries("sonarc", name, bytes, 40);
        if (path.find("MUSIC.FLX") != std::string::npos) seed_entries("xmidi", name, bytes, 40);
        if (path == "SAVEGAME/U8SAVE.000") seed("flex", name, bytes);
    }
}

// Each file of the tour's game as the game_folder target takes it: its place in the folder's list,
// then its bytes.
void seed_game_folder(const vr::kit::GameFiles& files) {
    std::uint8_t index = 0;
    for (const auto& [path, bytes] : files) {
        std::vector<std::uint8_t> input = {index++};
        input.insert(input.end(), bytes.begin(), bytes.end());
        seed("game_folder", flat(path), input);
    }
}

// The engine data file each reader of the engine_data target takes, by its first byte.
const std::map<std::string, int> data_readers = {
    {"creatures.json", 0}, {"virtues.json", 1},     {"companions.json", 2},  {"monster_levels.json", 3},
    {"quest_xp.json", 4},  {"stat_growth.json", 5}, {"quest_stats.json", 6}, {"critpath.json", 7},
    {"villager.json", 8},  {"speech.json", 9},      {"stages.json", 11},     {"servant.json", 13},
    {"usecode.json", 14},  {"text.json", 15},       {"abilities.json", 12},  {"item_powers.json", 12},
};

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The readers of the engine_data target that take several files, by their first byte, and the files
// they take, parted by zero bytes; a folder that lacks the first file seeds none.
const std::vector<std::pair<int, std::vector<std::string>>> data_file_sets = {
    {11, {"stages.json", "greetings.json"}},
    {16, {"banter.json", "banter_points.json"}},
    {17, {"items/equipment.json"}},
    {18, {"dialog/index.json", "dialog/villager.json", "avatar_title.json"}},
};

// The dresser's files, with the first byte the dresser_files target reads them by: the kit, and the
// dressed file of every painted area of the folder dressed with it.
void seed_dresser_files(const fs::path& folder, const std::string& prefix) {
    if (!fs::exists(folder / "tilekit.json")) return;
    const std::string kit_text = text_of(folder / "tilekit.json");
    seed("dresser_files", prefix + "tilekit", bytes_of(std::string(1, '\0') + kit_text));
    vr::TileKit kit;
    std::string error;
    if (!vr::read_tilekit(kit_text, kit, error) || !fs::is_directory(folder / "areas")) return;
    for (const auto& entry : fs::directory_iterator(folder / "areas")) {
        vr::DresserArea area;
        if (!vr::read_dresser_area(text_of(entry.path()), area, error)) continue;
        const vr::DressResult result = vr::dress_area(area, kit, 1, vr::DressOptions{});
        seed("dresser_files", prefix + "dressed_" + entry.path().stem().string(),
             bytes_of(std::string(1, '\1') + vr::write_dressed(area, result)));
    }
}

void seed_data_folder(const fs::path& folder, const std::string& prefix) {
    for (const auto& [reader, files] : data_file_sets) {
        if (!fs::exists(folder / files[0])) continue;
        std::string input(1, static_cast<char>(reader));
        for (std::size_t n = 0; n < files.size(); ++n) {
            if (n > 0) input += '\0';
            if (fs::exists(folder / files[n])) input += text_of(folder / files[n]);
        }
        seed("engine_data", prefix + "set_" + std::to_string(reader), bytes_of(input));
    }
    seed_dresser_files(folder, prefix);
    if (fs::exists(folder / "story_jump.json")) seed("story_jump", prefix + "story_jump", bytes_of(text_of(folder / "story_jump.json")));
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().extension() == ".png") {
            seed("png", prefix + flat(fs::relative(entry.path(), folder).string()), bytes_of(text_of(entry.path())));
            continue;
        }
        if (entry.path().extension() != ".json") continue;
        const std::string text = text_of(entry.path());
        const std::string file = entry.path().filename().string();
        const std::string name = prefix + flat(fs::relative(entry.path(), folder).string());
        if (const auto reader = data_readers.find(file); reader != data_readers.end()) {
            std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(reader->second)};
            input.insert(input.end(), text.begin(), text.end());
            seed("engine_data", name, input);
        }
        if (file == "map_content.json") seed("map_patches", name, bytes_of(text));
        if (file.find("layout") != std::string::npos) seed("layout_files", name, bytes_of(text));
        if (entry.path().parent_path().filename() == "areas" || file.find("layout") != std::string::npos)
            seed("editor_documents", name, bytes_of(text));
    }
}

// Every section of the image that reads whole over the tour's world, one seed each.
void seed_sections(const std::string& name, const std::vector<std::uint8_t>& image) {
    const vr::fuzz::SaveSections cut = vr::fuzz::cut_sections(vr::fuzz::tour_world(), image);
    for (std::size_t n = 0; n < cut.read; ++n) {
        if (cut.bytes[n].empty()) continue;  // an optional section the image does not hold
        const auto section = static_cast<vr::SaveSection>(n);
        seed("save_section", name + "_" + std::to_string(n) + "_" + flat(vr::save_section_word(section)),
             vr::fuzz::section_seed(n, cut.bytes[n]));
    }
}

// The tour's world with something in each optional section, besides the save of the tour with
// magic that scripts/fuzz has its script make: an item power's cooldown, a heard exchange, a spawned
// creature place, a virtue mark, a spell in the book and a statue.
void fill_optional_sections(vr::World& world) {
    world.item_power_cooldowns["skull_of_quakes"] = 40;
    if (vr::Party* party = vr::party_of(world)) party->banter.done.insert("pond_talk");
    if (vr::Creatures* creatures = vr::creatures_of(world)) creatures->spawned.insert("pond");
    if (vr::Virtues* virtues = vr::virtues_of(world)) virtues->marks.insert("Valor/deed/d1");
    if (vr::Spells* spells = vr::spells_of(world); spells && vr::spell_by_key(2)) spells->book.insert(2);
    if (vr::rock_flesh::StatueSet* statues = vr::rock_flesh::statues_of(world)) statues->statues[1] = {9, 12, -1, false};
}

int write_sections(const fs::path& saves) {
    vr::World& world = vr::fuzz::tour_world();
    vr::SaveWriter own;
    if (!world.save_game(own, "tour")) return 1;
    seed_sections("tour_world", own.bytes());
    fill_optional_sections(world);
    vr::SaveWriter full;
    if (!world.save_game(full, "every section")) return 1;
    seed_sections("tour_full", full.bytes());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(saves, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        seed_sections(entry.path().stem().string(), image);
    }
    std::printf("vr_fuzz_seeds: %d section seeds in %s\n", written, (out_dir / "save_section").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--sections") {
        out_dir = argv[3];
        return write_sections(argv[2]);
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vr_fuzz_seeds DIR [ENGINE_DATA] | --sections SAVES DIR\n");
        return 2;
    }
    out_dir = argv[1];
    seed_game("sample", vr::kit::game_files(vr::kit::sample_game()));
    seed_game("magic", vr::kit::game_files(vr::kit::sample_magic()));
    seed_game("creatures", vr::kit::game_files(vr::kit::sample_creatures()));
    vr::kit::SampleGameDesc layout = vr::kit::sample_game();
    vr::kit::add_layout_sample(layout);
    seed_game("layout", vr::kit::game_files(layout));
    seed_game("tour", vr::kit::game_files(vr::kit::sample_tour_game()));
    seed_game_folder(vr::kit::game_files(vr::kit::sample_tour_game()));
    seed("xmidi", "sample_song", vr::kit::sample_song());

    const fs::path tour_data = out_dir / "tour-data";
    std::string error;
    if (!vr::kit::write_tour_data(tour_data.string(), error)) {
        std::fprintf(stderr, "vr_fuzz_seeds: %s\n", error.c_str());
        return 1;
    }
    seed_data_folder(tour_data, "tour_");
    fs::remove_all(tour_data);
    if (argc == 3) seed_data_folder(argv[2], "engine_");

    seed("soundfont", "kit_default", vr::kit::write_soundfont());
    vr::kit::SoundFontDesc two;
    two.presets.push_back({"Second", 1, 0, {{17, 20}}});
    two.instrument_zones = {{{43, 0x3C00}}, {{43, 0x7F3D}, {54, 1}}};
    seed("soundfont", "kit_two_zones", vr::kit::write_soundfont(two));
    std::printf("vr_fuzz_seeds: %d seeds in %s\n", written, out_dir.c_str());
    return 0;
}
