// Writes the sample game folder: `make_sample_game [--layout | --stitched] [--no-window-art] DIR
// [--fight | --magic | --creatures | --tour | --tour --magic]`. The run
// script uses it when no game folder is named, so that the engine can be tried without the game's own
// files; --layout adds the maps joined by teleporters that the layout tools derive their layouts from,
// --stitched adds to those maps numbered as the stitched world's plan knows them, and --fight makes
// the sample ready for a fight (a ghoul in the start room), --magic adds to that spell items, reagents
// and a Skull of Quakes beside the Avatar, --creatures adds to the fight a pond map (map 4) with water,
// lava and a serpent body for new creatures. --tour writes the tour instead: the creatures sample without
// its ghoul as DIR/game, and beside it DIR/data with example engine data files for the features that
// need them (run it with `voren --game DIR/game --data DIR/data`); --tour --magic adds to the tour a
// Skull of Quakes and a charm of rock flesh in the start room and a virtue deed to its data, and
// writes DIR/play.txt, a script for --play that fills every optional part of a save and saves it.
// `make_sample_game --story-pack PACK NAME SAVE [NAME SAVE ...]` instead packs save files the
// program wrote into a story checkpoints pack, each kept whole under its name (the run script makes
// the tour's checkpoint so, from a save of the tour). --no-window-art leaves the windows' pictures out
// of the gump archive, as a game whose art has none of them.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "samples/layout_sample.h"
#include "samples/sample_creatures.h"
#include "samples/sample_fight.h"
#include "samples/sample_game.h"
#include "samples/sample_magic.h"
#include "samples/sample_opening.h"
#include "samples/sample_talk.h"
#include "samples/sample_tour.h"
#include "samples/sample_tour_magic.h"
#include "samples/sample_windows.h"
#include "samples/story_pack_writer.h"

#include "gamedata/file_write.h"
#include "gamedata/game_folder.h"
#include "gamedata/log_line.h"

namespace {

// The pack of the named saves at `argv[from]` on: "PACK NAME SAVE [NAME SAVE ...]".
int write_story_pack(int argc, char** argv, int from) {
    if (argc - from < 3 || (argc - from - 1) % 2 != 0) {
        std::fprintf(stderr, "usage: make_sample_game --story-pack PACK NAME SAVE [NAME SAVE ...]\n");
        return 2;
    }
    const std::string pack = argv[from];
    std::vector<vr::kit::StoryPackEntryDesc> entries;
    for (int i = from + 1; i + 1 < argc; i += 2) {
        vr::kit::StoryPackEntryDesc entry;
        entry.name = argv[i];
        if (!vr::read_whole_file(argv[i + 1], entry.image) || entry.image.empty()) {
            vr::log_line("make_sample_game: cannot read the save %s", argv[i + 1]);
            return 1;
        }
        entries.push_back(std::move(entry));
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pack).parent_path(), ec);
    std::string error;
    if (!vr::write_file_replacing(pack, vr::kit::story_pack_bytes(entries), &error)) {
        vr::log_line("make_sample_game: %s", error.c_str());
        return 1;
    }
    std::printf("%s\n", pack.c_str());
    return 0;
}

// The tour with magic's script, as one line for `voren --play "$(cat DIR/play.txt)"`.
bool write_play_script(const std::string& path, std::string& error) {
    const std::string text = std::string(vr::kit::tour_magic::play_script) + "\n";
    return vr::write_file_replacing(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &error);
}

// What each kind of sample holds, one line each; --help prints it on stdout, a bad command line on
// stderr.
constexpr const char* usage_text =
    "usage: make_sample_game [--layout | --stitched] [--no-window-art] DIR"
    " [--fight | --magic | --creatures | --tour | --tour --magic]\n"
    "       make_sample_game --story-pack PACK NAME SAVE [NAME SAVE ...]\n"
    "Writes a small sample game folder into DIR, to try the engine on: voren --game DIR\n"
    "  (no kind)       a room with a villager to talk to, a chest, crates, the Avatar's backpack,\n"
    "                  and a yard beyond the porch\n"
    "  --fight         the sample ready for a fight: a ghoul in the start room\n"
    "  --magic         the fight with spell items, reagents and a Skull of Quakes beside the Avatar\n"
    "  --creatures     the fight with a pond map (map 4) of water, lava and a serpent, for new creatures\n"
    "  --tour          the tour: DIR/game, and DIR/data with example engine data files for its features\n"
    "                  (voren --game DIR/game --data DIR/data)\n"
    "  --tour --magic  the tour with a Skull of Quakes, a charm of rock flesh and a virtue deed,\n"
    "                  and DIR/play.txt, a --play script that saves a full game\n"
    "  --layout        adds maps joined by teleporters, which the layout tools derive their layouts from\n"
    "  --stitched      --layout, with the maps numbered as the stitched world's plan knows them\n"
    "  --no-window-art leaves the windows' pictures out of the game's art, so that they are drawn plainly\n"
    "  --story-pack    packs saves the program wrote into a story checkpoints pack, each under its NAME\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "--story-pack") return write_story_pack(argc, argv, 2);
    bool layout = false, stitched = false, plain = false, fight = false, magic = false, creatures = false, tour = false;
    const char* dir = nullptr;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--layout")
            layout = true;
        else if (arg == "--stitched")
            layout = stitched = true;
        else if (arg == "--fight")
            fight = true;
        else if (arg == "--magic")
            magic = true;
        else if (arg == "--creatures")
            creatures = true;
        else if (arg == "--tour")
            tour = true;
        else if (arg == "--no-window-art")
            plain = true;
        else if (!dir && !arg.starts_with("--"))
            dir = argv[i];
        else
            usage = true;
    }
    const bool tour_magic = tour && magic;
    if (usage || !dir || (fight + magic + creatures + tour - tour_magic) > 1) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    try {
        vr::kit::SampleGameDesc game =
            tour_magic  ? vr::kit::sample_tour_magic_game()
            : tour      ? vr::kit::sample_tour_game()
            : magic     ? vr::kit::sample_magic()
            : creatures ? vr::kit::sample_creatures()
            : fight     ? vr::kit::sample_fight()
                        : vr::kit::sample_game();
        if (layout) {
            vr::kit::LayoutSampleDesc desc;
            desc.plan_maps = stitched;
            vr::kit::add_layout_sample(game, desc);
        }
        // The folder to try the engine on has the opening, someone to talk to, the Avatar's kit and
        // the yard beyond the porch (the tour has its own talk, kit and porch); the tests' folders go
        // without.
        vr::kit::add_sample_opening(game);
        if (!tour) {
            vr::kit::add_villager_talk(game);
            vr::kit::add_start_kit(game);
            if (!layout) vr::kit::add_yard(game);
        }
        if (plain) vr::kit::remove_window_art(game);
        std::string error;
        const std::string game_dir = tour ? std::string(dir) + "/game" : std::string(dir);
        if (!vr::kit::write_game_files(game_dir, vr::kit::game_files(game), error) ||
            (tour_magic && !vr::kit::write_tour_magic_data(std::string(dir) + "/data", error)) ||
            (tour && !tour_magic && !vr::kit::write_tour_data(std::string(dir) + "/data", error)) ||
            (tour_magic && !write_play_script(std::string(dir) + "/play.txt", error))) {
            vr::log_line("make_sample_game: %s", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        vr::log_line("make_sample_game: %s", e.what());
        return 1;
    }
    std::printf("%s\n", dir);
    return 0;
}
