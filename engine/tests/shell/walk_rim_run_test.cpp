// Walks along the edges of every map a player reaches in the sample folders: the arrows held from the
// middle of each floor toward each side and corner, and the pointer held toward the room's east
// doorway, end without one fall out of the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/sample_creatures.h"
#include "samples/sample_tour.h"
#include "shell/program_run.h"

namespace vr {
namespace {

struct Floor {
    std::uint32_t map;
    std::int32_t x0, y0, tiles;
};

// From the floor's middle, each arrow and each pair of arrows held for 45 frames, then back.
std::string rim_walk(const std::vector<Floor>& floors, int& frame) {
    const std::vector<std::vector<std::string>> holds = {{"up"},         {"right"},        {"down"},
                                                          {"left"},       {"up", "right"},  {"right", "down"},
                                                          {"down", "left"}, {"left", "up"}};
    std::string s;
    for (const Floor& f : floors) {
        const std::int32_t mid_x = f.x0 + f.tiles * 64, mid_y = f.y0 + f.tiles * 64;
        for (const auto& keys : holds) {
            s += std::to_string(frame) + ":warp:" + std::to_string(mid_x) + "," + std::to_string(mid_y) + ",0," +
                 std::to_string(f.map) + ";";
            frame += 3;
            for (const std::string& k : keys) s += std::to_string(frame) + ":key:" + k + ";";
            frame += 45;
            for (const std::string& k : keys) s += std::to_string(frame) + ":keyup:" + k + ";";
            frame += 20;  // the last step and any fall that follows it
        }
    }
    return s;
}

class RimWalk : public SampleGameRun {
protected:
    RunOutput walk(const std::string& game, const std::string& data, const std::string& script, int frames) {
        std::vector<std::string> args = {"--game", game, "--saves", (folder.path() / "saves").string(), "--config",
                                         (folder.path() / "rim.cfg").string(), "--skip-opening", "--no-video",
                                         "--mute", "--no-autosave", "--debug", "--play", script, "--frames",
                                         std::to_string(frames)};
        if (!data.empty()) args.insert(args.end(), {"--data", data});
        return run(args);
    }
};

TEST_F(RimWalk, NoWalkOnTheSampleMapsReachesTheVoid) {
    using namespace kit::sample;
    std::string error;
    // The folder to try the engine on: the room with its porch and the yard beyond it.
    kit::SampleGameDesc plain = kit::sample_game();
    kit::add_start_kit(plain);
    kit::add_yard(plain);
    const std::string plain_dir = (folder.path() / "plain").string();
    ASSERT_TRUE(kit::write_game_files(plain_dir, kit::game_files(plain), error)) << error;
    // The tour: the room, its porch and the pond.
    const std::string tour_game = (folder.path() / "tour/game").string(), tour_data = (folder.path() / "tour/data").string();
    ASSERT_TRUE(kit::write_game_files(tour_game, kit::game_files(kit::sample_tour_game()), error)) << error;
    ASSERT_TRUE(kit::write_tour_data(tour_data, error)) << error;

    const Floor room{start_map, room_x, room_y, room_tiles};
    // The porch, one tile beyond the room's east wall: the arrows from beside its egg run into its rail.
    const Floor porch{start_map, room_x + room_tiles * 128 + 32, room_y + 4 * 128 - 60, 1};
    const Floor yard{yard_map, yard_x, yard_y, yard_tiles};
    const Floor pond{kit::creatures::pond_map, kit::creatures::pond_x, kit::creatures::pond_y, kit::creatures::pond_tiles};

    struct Case {
        const char* name;
        std::string game, data;
        std::vector<Floor> floors;
    };
    for (const Case& c : {Case{"plain", plain_dir, "", {room, porch, yard}},
                          Case{"tour", tour_game, tour_data, {room, porch, pond}}}) {
        int frame = 3;
        std::string script = std::to_string(frame) + ":debug:god;";
        frame += 2;
        script += rim_walk(c.floors, frame);
        // The pointer held toward the east doorway from the room's middle.
        script += std::to_string(frame) + ":warp:" + std::to_string(room_x + 384) + "," + std::to_string(room_y + 384) +
                  ",0,3;";
        script += std::to_string(frame + 3) + ":move:300,170;" + std::to_string(frame + 4) + ":rdown;" +
                  std::to_string(frame + 120) + ":rup;";
        frame += 140;
        const RunOutput r = walk(c.game, c.data, script, frame + 2);
        ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find("void rescue"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find("Cannot warp"), std::string::npos) << c.name << ": " << r.err;
    }
}

}  // namespace
}  // namespace vr
