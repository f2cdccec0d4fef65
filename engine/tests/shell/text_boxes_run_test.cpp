// Every window and overlay of the game, opened one after another in a headless run with a log of the
// texts drawn: no text leaves its box and no two texts are drawn on each other, with the sample
// game's fonts and with a narrower and a wider font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/text_draw_log.h"
#include "kit/golden.h"
#include "shell/program_run.h"

namespace vr {
namespace {

class TextBoxesRun : public SampleGameRun {
protected:
    void use_font_spacing(int spacing) {
        kit::SampleGameDesc g = kit::sample_game();
        kit::set_font_spacing(g, spacing);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(g), error)) << error;
    }

    // The windows the tour opens, by the name of their screenshot.
    static std::vector<std::string> shot_names() {
        std::vector<std::string> names = {"status_line"};
        for (int page = 1; page <= kHelpPages; ++page) names.push_back("help_" + std::to_string(page));
        for (const char* n : {"spellbook_empty", "paperdoll", "menu", "atlas", "debug_menu_root", "start_menu"})
            names.push_back(n);
        return names;
    }
    static constexpr int kHelpPages = 10;
    static constexpr int kTourFrames = 240;

    // Opens the windows one after another; `shots` adds a screenshot of each.
    static std::string tour(const std::string& shots_dir) {
        std::vector<std::string> steps;
        // After the start-up hint "F10: debug menu" has gone.
        std::int32_t frame = 130;
        auto key = [&](const std::string& k) {
            steps.push_back(std::to_string(frame) + ":key:" + k);
            steps.push_back(std::to_string(frame + 1) + ":keyup:" + k);
            frame += 3;
        };
        auto shot = [&](const std::string& name, std::int32_t at = -1) {
            if (!shots_dir.empty())
                steps.push_back(std::to_string(frame + at) + ":shot:" + shots_dir + "/" + name + ".png");
        };
        key("h");
        shot("status_line");
        key("h");
        key("f1");
        for (int page = 0; page < kHelpPages; ++page) {
            shot("help_" + std::to_string(page + 1));
            key("right");
        }
        key("esc");
        key("g");
        shot("spellbook_empty");
        key("esc");
        key("z");
        shot("paperdoll");
        key("backspace");
        key("esc");
        shot("menu");
        key("esc");
        key("m");
        shot("atlas", 4);
        frame += 6;
        key("m");
        key("f10");
        shot("debug_menu_root");
        key("esc");
        key("f7");
        std::string script;
        for (const std::string& s : steps) script += s + ";";
        script.pop_back();
        return script;
    }

    // The tour ends with a quick save, over which a second run starts at the start menu.
    RunOutput run_tour(const std::string& shots_dir, const std::string& scale) {
        std::filesystem::remove_all(folder.path() / "saves");
        const std::vector<std::string> common = {"--game", game_dir, "--saves", (folder.path() / "saves").string(),
                                                 "--config", (folder.path() / "voren.cfg").string(), "--no-video",
                                                 "--debug", "--frame-scale", scale};
        std::vector<std::string> args = common;
        for (const char* a : {"--skip-opening", "--play"}) args.push_back(a);
        args.push_back(tour(shots_dir));
        args.push_back("--frames");
        args.push_back(std::to_string(kTourFrames));
        const RunOutput r = run(args);
        if (r.exit_code != 0) return r;
        args = common;
        args.push_back("--start-menu");
        if (!shots_dir.empty()) {
            args.push_back("--play");
            args.push_back("130:shot:" + shots_dir + "/start_menu.png");
        }
        args.push_back("--frames");
        args.push_back("132");
        return run(args);
    }
};

std::string first_faults(const TextDrawLog& log) {
    std::string out;
    for (std::size_t i = 0; i < log.faults().size() && i < 40; ++i) out += log.faults()[i] + "\n";
    return out;
}

TEST_F(TextBoxesRun, EveryTextStaysInItsBoxWithEachFont) {
    for (const int spacing : {1, 0, 4}) {
        use_font_spacing(spacing);
        TextDrawLog log;
        const RunOutput r = run_tour("", spacing == 1 ? "2" : "1");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        log.check();
        EXPECT_TRUE(log.faults().empty()) << "spacing " << spacing << ", " << log.faults().size() << " faults:\n"
                                          << first_faults(log);
    }
}

TEST_F(TextBoxesRun, TheWindowsAtTheGamesSizeAndTwiceItAreTheStoredPictures) {
    for (const char* scale : {"1", "2"}) {
        const std::string dir = (folder.path() / (std::string("x") + scale)).string();
        std::filesystem::create_directories(dir);
        const RunOutput r = run_tour(dir, scale);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        for (const std::string& name : shot_names())
            kit::expect_golden(dir + "/" + name + ".png", "boxed_" + name + (scale[0] == '2' ? "_x2" : ""));
    }
}

}  // namespace
}  // namespace vr
