// Every window and overlay of the game, opened one after another in headless runs with a log of the
// texts drawn: no text leaves its box and no two texts are drawn on each other, with the sample
// game's fonts and with a narrower and a wider font, and with the game's fonts no text is cut short.
// The tours cover the sample game's windows, every page of the debug menu, the spellbook with spells
// in it, the turn-combat panel, the load book, the options pages, the debug menu and its story page
// under the story guide and the status line, the paperdoll's hover name and the skip question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/text_draw_log.h"
#include "kit/golden.h"
#include "kit/quick_ghoul.h"
#include "samples/sample_magic.h"
#include "samples/sample_tour.h"
#include "shell/program_run.h"

namespace vr {
namespace {

// A --play script built step by step: a key takes three frames, a screenshot is taken just before
// the frame the next step would come at, unless given its own frame.
class Script {
public:
    Script(std::int32_t first_frame, std::string shots_dir) : frame(first_frame), m_dir(std::move(shots_dir)) {}

    void key(const std::string& k, std::int32_t times = 1) {
        for (std::int32_t i = 0; i < times; ++i) {
            step(frame, "key:" + k);
            step(frame + 1, "keyup:" + k);
            frame += 3;
        }
    }
    void shot(const std::string& name, std::int32_t at = -1) {
        names.push_back(name);
        if (!m_dir.empty()) step(frame + at, "shot:" + m_dir + "/" + name + ".png");
    }
    void step(std::int32_t at, const std::string& what) { m_steps.push_back(std::to_string(at) + ":" + what); }
    std::string text() const {
        std::string s;
        for (const std::string& step : m_steps) s += step + ";";
        if (!s.empty()) s.pop_back();
        return s;
    }

    std::int32_t frame;
    // The screenshots, in order; the same with and without a folder for them.
    std::vector<std::string> names;

private:
    std::string m_dir;
    std::vector<std::string> m_steps;
};

// Writes a data folder for a tour; false with the error when it cannot.
using DataWriter = std::function<bool(const std::string& folder, std::string& error)>;

// One headless run: the sample it plays, its options before --play, its script and its length, and
// the data folder it reads, when it needs one.
struct Tour {
    std::function<kit::SampleGameDesc()> sample;
    std::vector<std::string> options;
    std::function<void(Script&)> steps;
    std::int32_t first_frame = 0;
    std::int32_t frames = 0;
    DataWriter data = nullptr;
};

// The game's windows; the tour ends with a quick save, over which a second run starts at the start menu.
const Tour kWindows = {kit::sample_game,
                       {"--debug", "--skip-opening"},
                       [](Script& s) {
                           s.key("h");
                           s.shot("status_line");
                           s.key("h");
                           s.key("f1");
                           for (int page = 1; page <= 10; ++page) {
                               s.shot("help_" + std::to_string(page));
                               s.key("right");
                           }
                           s.key("esc");
                           s.key("g");
                           s.shot("spellbook_empty");
                           s.key("esc");
                           s.key("z");
                           s.shot("paperdoll");
                           s.key("backspace");
                           s.key("esc");
                           s.shot("menu");
                           s.key("esc");
                           s.key("m");
                           s.shot("atlas", 4);
                           s.frame += 6;
                           s.key("m");
                           s.key("f10");
                           s.shot("debug_menu_root");
                           s.key("esc");
                           s.key("f7");
                       },
                       // After the start-up hint "F10: debug menu" has gone.
                       130, 240};

const Tour kStartMenu = {kit::sample_game, {"--debug", "--start-menu"},
                         [](Script& s) { s.shot("start_menu", 0); }, 130, 132};

// Every page of the debug menu, opened while the start-up hint "F10: debug menu" still shows, then the
// root page's last rows.
const Tour kDebugPages = {kit::sample_game,
                          {"--debug", "--skip-opening"},
                          [](Script& s) {
                              s.key("f10");
                              s.shot("debug_menu_hint");
                              // The rows are counted from the first one, down or up (up goes round
                              // from the first row to the last).
                              struct Page {
                                  const char* name;
                                  const char* key;
                                  std::int32_t rows;
                              };
                              for (const Page& p :
                                   {Page{"steps", "down", 7}, Page{"globals", "down", 9}, Page{"story", "down", 10},
                                    Page{"levels", "down", 11}, Page{"give", "down", 18}, Page{"maps", "down", 21},
                                    Page{"npcs", "down", 22}, Page{"companions", "up", 9},
                                    Page{"virtues", "up", 8}}) {
                                  s.key(p.key, p.rows);
                                  s.key("enter");
                                  s.shot(std::string("debug_page_") + p.name);
                                  s.key("esc");
                                  s.key(p.key[0] == 'd' ? "up" : "down", p.rows);
                              }
                              s.key("up");
                              s.shot("debug_menu_end");
                          },
                          8, 0};

// The magic sample's pouch dragged onto the Avatar and its sorcery focus used: the book holds "Flash".
const Tour kSpellbook = {kit::sample_magic,
                         {"--skip-opening", "--leveling", "off", "--combat", "realtime"},
                         [](Script& s) {
                             for (const char* step : {"1:move:144,90", "2:ldown", "4:move:150,95", "6:move:160,100",
                                                      "8:lup", "12:move:136,119", "13:ldown", "14:lup", "16:ldown",
                                                      "17:lup"}) {
                                 const std::string t(step);
                                 const auto colon = t.find(':');
                                 s.step(std::stoi(t.substr(0, colon)), t.substr(colon + 1));
                             }
                             s.key("g");
                             s.shot("spellbook_spells");
                         },
                         30, 0};

// The fight sample's ghouls come, combat mode goes up, and the Avatar's turn picks an attack's target.
const Tour kTurnCombat = {kit::fight_with_quick_ghoul,
                          {"--skip-opening"},
                          [](Script& s) {
                              s.step(5, "spawn:119,256,0");
                              s.step(5, "spawn:119,-256,0");
                              s.step(6, "key:c");
                              s.step(7, "keyup:c");
                              s.shot("turn_menu", -2);
                              s.key("2");
                              s.shot("turn_target");
                          },
                          183, 0};

// The tour's game in debug mode with the story guide and the status line on: the load book, the
// options pages, the debug menu and its story page, over which neither of them may lie.
const Tour kBooksUnderTheGuide = {kit::sample_tour_game,
                                  {"--debug", "--show-crit", "--skip-opening"},
                                  [](Script& s) {
                                      s.key("h");
                                      s.key("esc");
                                      s.key("down", 3);
                                      s.key("enter");
                                      s.shot("load_book_guide");
                                      // Back on the menu's first entry.
                                      s.key("esc");
                                      s.key("down", 4);
                                      s.key("enter");
                                      s.shot("options_guide");
                                      s.key("esc");
                                      s.key("esc");
                                      s.key("f10");
                                      s.shot("debug_menu_status_line");
                                      s.key("down", 10);
                                      s.key("enter");
                                      s.shot("story_page");
                                      s.key("esc");
                                      s.key("esc");
                                  },
                                  130, 0, kit::write_tour_data};

// The magic sample with levelling on: mana enough for Flash, whose status names its reagents.
const Tour kSpellbookCastable = {kit::sample_magic,
                                 {"--skip-opening", "--combat", "realtime"},
                                 [](Script& s) {
                                     for (const char* step : {"1:move:144,90", "2:ldown", "4:move:150,95",
                                                              "6:move:160,100", "8:lup", "12:move:136,119",
                                                              "13:ldown", "14:lup", "16:ldown", "17:lup"}) {
                                         const std::string t(step);
                                         const auto colon = t.find(':');
                                         s.step(std::stoi(t.substr(0, colon)), t.substr(colon + 1));
                                     }
                                     s.key("g");
                                     s.shot("spellbook_castable");
                                 },
                                 30, 0};

// A helmet with a name dragged onto the paperdoll's figure, and the pointer resting on it: its name
// stands clear of the statistics.
const Tour kPaperdollHover = {kit::sample_game,
                              {"--skip-opening"},
                              [](Script& s) {
                                  for (const char* step : {"2:key:z", "3:keyup:z", "5:move:146,126", "6:ldown",
                                                           "8:move:130,90", "10:move:110,50", "12:move:111,50",
                                                           "13:lup", "15:move:131,30"}) {
                                      const std::string t(step);
                                      const auto colon = t.find(':');
                                      s.step(std::stoi(t.substr(0, colon)), t.substr(colon + 1));
                                  }
                                  s.shot("paperdoll_hover");
                              },
                              22, 0,
                              [](const std::string& folder, std::string& error) {
                                  std::filesystem::create_directories(folder + "/items");
                                  std::ofstream(folder + "/items/equipment.json")
                                      << R"({"items": {"44:0": {"name": "iron helmet", "grade": "light"}}})";
                                  error = "cannot write " + folder + "/items/equipment.json";
                                  return std::filesystem::exists(folder + "/items/equipment.json");
                              }};

// The intro movie chosen from the menu, and Esc: the question whether to skip it.
const Tour kSkipQuestion = {[] {
                                kit::SampleGameDesc g = kit::sample_game();
                                g.intro_movie = true;
                                return g;
                            },
                            {"--skip-opening"},
                            [](Script& s) {
                                s.step(1, "menu:0");
                                s.key("1");
                                s.frame = 50;
                                s.key("esc");
                                s.frame += 6;
                                s.shot("skip_question");
                            },
                            2, 0};

const Tour* const kTours[] = {&kWindows,           &kStartMenu,         &kDebugPages,     &kSpellbook,
                              &kTurnCombat,        &kBooksUnderTheGuide, &kSpellbookCastable,
                              &kPaperdollHover,    &kSkipQuestion};

class TextBoxesRun : public SampleGameRun {
protected:
    // Plays the tour with the game's fonts `spacing` columns apart at `scale`; `shots_dir` takes its
    // screenshots. Gives the screenshots' names.
    std::vector<std::string> play(const Tour& tour, int spacing, const std::string& scale,
                                  const std::string& shots_dir = "") {
        kit::SampleGameDesc g = tour.sample();
        kit::set_font_spacing(g, spacing);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(g), error)) << error;
        Script script(tour.first_frame, shots_dir);
        tour.steps(script);
        std::vector<std::string> args = {"--game", game_dir, "--saves", (folder.path() / "saves").string(),
                                         "--config", (folder.path() / "voren.cfg").string(), "--no-video",
                                         "--frame-scale", scale};
        const std::string data = (folder.path() / "data").string();
        std::filesystem::remove_all(data);
        if (tour.data) {
            EXPECT_TRUE(tour.data(data, error)) << error;
            args.push_back("--data");
            args.push_back(data);
        }
        args.insert(args.end(), tour.options.begin(), tour.options.end());
        if (!script.text().empty()) {
            args.push_back("--play");
            args.push_back(script.text());
        }
        args.push_back("--frames");
        args.push_back(std::to_string(tour.frames > 0 ? tour.frames : script.frame + 2));
        const RunOutput r = run(args);
        EXPECT_EQ(r.exit_code, 0) << script.text() << "\n" << r.err;
        return script.names;
    }
};

std::string first_faults(const TextDrawLog& log) {
    std::string out;
    for (std::size_t i = 0; i < log.faults().size() && i < 40; ++i) out += log.faults()[i] + "\n";
    return out;
}

TEST_F(TextBoxesRun, EveryTextStaysInItsBoxWithANarrowAndAWideFont) {
    for (const int spacing : {0, 4}) {
        std::filesystem::remove_all(folder.path() / "saves");
        for (const Tour* tour : kTours) {
            TextDrawLog log;
            // The wide font is wider than any game's: there a label may end in "..." rather than
            // leave its box; with the game's own width every label fits its column or wraps.
            if (spacing > 1) log.allow_cuts();
            const std::vector<std::string> shots = play(*tour, spacing, "1");
            log.check();
            EXPECT_TRUE(log.faults().empty()) << "spacing " << spacing << ", the tour from " << shots.front() << ", "
                                              << log.faults().size() << " faults:\n"
                                              << first_faults(log);
        }
    }
}

// With the sample game's fonts, the windows keep their texts in their boxes too, and show as stored.
TEST_F(TextBoxesRun, TheWindowsAtTheGamesSizeAndTwiceItAreTheStoredPictures) {
    for (const char* scale : {"1", "2"}) {
        std::filesystem::remove_all(folder.path() / "saves");
        const std::string dir = (folder.path() / (std::string("x") + scale)).string();
        std::filesystem::create_directories(dir);
        for (const Tour* tour : kTours) {
            TextDrawLog log;
            const std::vector<std::string> shots = play(*tour, 1, scale, dir);
            log.check();
            EXPECT_TRUE(log.faults().empty()) << "scale " << scale << ", the tour from " << shots.front() << ", "
                                              << log.faults().size() << " faults:\n"
                                              << first_faults(log);
            for (const std::string& name : shots)
                kit::expect_golden(dir + "/" + name + ".png", "boxed_" + name + (scale[0] == '2' ? "_x2" : ""));
        }
    }
}

}  // namespace
}  // namespace vr
