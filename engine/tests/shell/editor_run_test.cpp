// The world editor as a run: `--edit` over the layout sample with a data folder of painted areas,
// a headless screenshot, and the log lines that say what it opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "atlas/atlas_derivation.h"
#include "atlas/atlas_view.h"
#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "gamedata/png_file.h"
#include "gamedata/text_draw_log.h"
#include "kit/golden.h"
#include "kit/loaded_sample.h"
#include "kit/log_capture.h"
#include "kit/png_pixels.h"
#include "kit/virtual_pad.h"
#include "layout/atlas_layout_file.h"
#include "samples/layout_sample.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/map_viewer.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class EditorRun : public SampleGameRun {
protected:
    EditorRun() {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        std::string error;
        layout_game = (folder.path() / "layout_game").string();
        EXPECT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
        fs::create_directories(data / "areas");
        const char* old = std::getenv("HOME");
        saved_home = old ? old : "";
        fs::create_directories(folder.path() / "home");
        ::setenv("HOME", (folder.path() / "home").c_str(), 1);
    }
    ~EditorRun() override { ::setenv("HOME", saved_home.c_str(), 1); }

    static Area area(const std::string& id, std::int32_t x, std::int32_t y) {
        Area a;
        a.id = id;
        a.name = id;
        a.origin = {x, y, 0};
        for (std::int32_t r = 0; r < 4; ++r)
            for (std::int32_t c = 0; c < 4; ++c) a.set_cell(c, r, {r == 0 ? '#' : '.', 0, ""});
        return a;
    }

    std::string layout_game;
    fs::path data = folder.path() / "data";
    std::string saved_home;
};

TEST_F(EditorRun, OpensOnTheWorldWithTheStoredAreas) {
    // Map 40's floor lies about (8600, 8600) in the layout sample; the view is put there.
    Area crypt = area("crypt", 8600 - 256, 8600 - 256);
    crypt.revision = 1;
    std::ofstream(data / "areas" / "crypt.json") << write_area(crypt);
    std::ofstream(data / "areas" / "hall.json") << write_area(area("hall", 8600 + 768, 8600));
    std::ofstream(data / "world_layout.json")
        << R"({"groups": [{"name": "start", "maps": [40, 41]}, {"name": "west", "maps": [7], "offset": [40000, 0]}]})";
    const std::string shot = (folder.path() / "e.png").string();
    const std::string atlas = (data / "atlas_layout.json").string();
    // Every label and bar text stays in its box and off the others.
    TextDrawLog texts;
    RunOutput r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--view-map", "40", "--at",
                       "8600,8600,0", "--screenshot", shot, "--frames", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    texts.check();
    EXPECT_TRUE(texts.faults().empty()) << texts.faults().front();
    EXPECT_TRUE(has_line(r.err, "editor: 2 areas, 2 map groups, layout loaded (storage files " + data.string() +
                                    "/areas)"))
        << r.err;
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (edit mode, 2 areas)")) << r.err;
    const kit::RgbPicture picture = kit::decoded_png(shot);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    if (const char* keep = std::getenv("VOREN_KEEP_PNG")) fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    // Floor cells lie where the view puts them at zoom 2: crypt's column 1, row 3 at (304, 204), hall's
    // middle at (368, 244); the pointer stands at the frame's centre.
    const auto floor_like = [&](int x, int y) {
        int count = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const std::uint32_t px = picture.at(x + dx, y + dy);
                count += std::abs(int(px >> 16 & 0xFF) - 0xC8) < 48 && std::abs(int(px >> 8 & 0xFF) - 0xB4) < 48 &&
                         std::abs(int(px & 0xFF) - 0x8C) < 48;
            }
        return count;
    };
    EXPECT_GE(floor_like(304, 204), 15);
    EXPECT_GE(floor_like(368, 244), 15);
    EXPECT_LT(floor_like(100, 300), 5);
    // The backdrop shows the maps: many pixels away from the areas are neither the clear colour nor
    // an area's.
    int backdrop = 0;
    for (int y = 60; y < 340; ++y)
        for (int x = 0; x < 250; ++x) backdrop += picture.at(x, y) != 0x0E1016u;
    EXPECT_GT(backdrop, 500);

    fs::remove(data / "world_layout.json");
    r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--screenshot", shot, "--frames", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("layout from the atlas (storage files "), std::string::npos) << r.err;
}

// What a user sees on opening the editor on one painted area: the tool bar along the top, the
// bottom bar with "Layer 0", the layer strip, the zoom text and the area itself.
TEST_F(EditorRun, OpensWithItsBarsAroundOnePaintedArea) {
    std::ofstream(data / "areas" / "crypt.json") << write_area(area("crypt", 8600 - 256, 8600 - 256));
    const std::string shot = (folder.path() / "e.png").string();
    const std::string atlas = (data / "atlas_layout.json").string();
    // Every label and bar text stays in its box and off the others.
    TextDrawLog texts;
    RunOutput r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--view-map", "40", "--at",
                       "8600,8600,0", "--screenshot", shot, "--frames", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    texts.check();
    EXPECT_TRUE(texts.faults().empty()) << texts.faults().front();
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (edit mode, 1 areas)")) << r.err;
    const kit::RgbPicture picture = kit::decoded_png(shot);
    ASSERT_EQ(picture.width, 640);
    // The bands behind the bars are dark; the bars' buttons are lighter than their band.
    EXPECT_EQ(picture.at(636, 1), picture.at(636, 398));
    std::int32_t lit_top = 0, lit_bottom = 0;
    for (int x = 0; x < 640; ++x) {
        lit_top += (picture.at(x, 8) & 0xFF) > 0x60;
        lit_bottom += (picture.at(x, 392) & 0xFF) > 0x60;
    }
    EXPECT_GT(lit_top, 20);
    EXPECT_GT(lit_bottom, 10);
    kit::expect_golden(shot, "editor_one_area");
}

// The editor driven by a game controller through the whole program: SDL's virtual controller, the
// platform's events, the main loop and the editor. A drags a map group with the Segments tool, Back
// picks the brush, A paints while the left stick moves the pointer, Start saves, X undoes, Start
// saves again and B leaves.
TEST_F(EditorRun, AVirtualControllerArrangesPaintsSavesUndoesAndLeaves) {
    App app;
    const std::string atlas = (data / "atlas_layout.json").string();
    const std::string shots = (folder.path() / "pad").string();
    std::string err;
    ASSERT_FALSE(start(app, {"--game", layout_game, "--edit", "--atlas-layout", atlas, "--view-map", "40", "--at",
                             "8600,8600,0", "--screenshot", shots + "0.png", "--frames", "1"},
                       &err))
        << err;
    ASSERT_TRUE(app.edit_mode);
    EditMode& editor = *app.edit_mode;
    const int index = kit::attach_virtual_pad("Editor Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    // Runs that many more frames; the last one's picture is kept under the next number.
    std::int32_t shot = 0;
    const auto frames = [&](std::int32_t n) {
        app.options.frames = app.frame_count + n;
        app.options.screenshot = shots + std::to_string(++shot) + ".png";
        app.quit = false;
        testing::internal::CaptureStderr();
        run_main_loop(app);
        return testing::internal::GetCapturedStderr();
    };
    const auto button = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(pad, b, down ? SDL_PRESSED : SDL_RELEASED);
        frames(1);
    };
    const auto tap = [&](SDL_GameControllerButton b) {
        button(b, true);
        button(b, false);
    };
    const auto stick = [&](Sint16 x, Sint16 y, std::int32_t ticks) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, x);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, y);
        frames(ticks);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
        frames(1);
    };
    const std::string connected = frames(2);
    EXPECT_NE(connected.find("Editor Pad"), std::string::npos) << connected;
    ASSERT_TRUE(editor.loaded);
    ASSERT_EQ(editor.tool, EditMode::tool_segments);

    // A on the map group under the frame's centre, the stick to the right, A up: the group moved.
    ASSERT_GE(editor.group_at(editor.pointer_x, editor.pointer_y), 0);
    const std::int32_t moved = editor.group_at(editor.pointer_x, editor.pointer_y);
    const MapGroup before = editor.doc.file.layout.groups[static_cast<std::size_t>(moved)];
    button(SDL_CONTROLLER_BUTTON_A, true);
    stick(32767, 0, 20);
    button(SDL_CONTROLLER_BUTTON_A, false);
    const MapGroup& after = editor.doc.file.layout.groups[static_cast<std::size_t>(moved)];
    EXPECT_NE(after.dx - after.dy, before.dx - before.dy);
    EXPECT_EQ(editor.doc.undo_steps.size(), 1u);

    // Back: the brush; A with the stick down paints a stroke that starts Area 1.
    tap(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(editor.tool, EditMode::tool_brush);
    stick(-32767, 0, 20);
    button(SDL_CONTROLLER_BUTTON_A, true);
    stick(0, 32767, 4);
    button(SDL_CONTROLLER_BUTTON_A, false);
    ASSERT_EQ(editor.area_count(), 1u);
    const std::size_t painted = editor.doc.areas[0].cells.size();
    EXPECT_GE(painted, 2u);

    const auto stored_cells = [&]() -> std::int64_t {
        std::string text;
        Area stored;
        std::string error;
        if (!read_stored_text((data / "areas" / "area_1.json").string(), text)) return -1;
        return read_area(stored, text, error) ? static_cast<std::int64_t>(stored.cells.size()) : -2;
    };
    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(editor.status_text.rfind("Saved (2 changes) to files ", 0), 0u) << editor.status_text;  // the area and the layout
    EXPECT_EQ(stored_cells(), static_cast<std::int64_t>(painted));
    std::string layout;
    ASSERT_TRUE(read_stored_text((data / "world_layout.json").string(), layout));
    EXPECT_NE(layout.find("moved by hand in the editor"), std::string::npos);

    tap(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(editor.status_text, "Undo");
    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(stored_cells(), 0);

    // B leaves: nothing is unsaved, so the run ends with the editor, long before its frame limit.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    app.options.frames = app.frame_count + 100;
    app.quit = false;
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(app.frame_count, app.options.frames);
    EXPECT_EQ(app.exit_code, 0);
    if (const char* keep = std::getenv("VOREN_KEEP_PNG"))
        for (std::int32_t i = 1; i <= shot; ++i)
            fs::copy_file(shots + std::to_string(i) + ".png", std::string(keep) + std::to_string(i) + ".png",
                          fs::copy_options::overwrite_existing);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
}

// Without --atlas-layout the editor saves into the data folder: --data when given, else the
// program's own data folder (a build's link to the source tree), else ~/.voren/data, as here where the
// test program has none. A later run, from another working folder, finds what was saved.
TEST_F(EditorRun, SavesWithoutALayoutOptionGoToTheDataFolderAndAreFoundAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> data_option;
        fs::path folder;
    };
    const Case cases[] = {
        {"--data", {"--data", (folder.path() / "mine").string()}, folder.path() / "mine"},
        {"no option", {}, folder.path() / "home/.voren/data"},
    };
    // A --data folder must be there: one that is not is refused before the run.
    fs::create_directories(folder.path() / "mine");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--game", layout_game, "--edit", "--frames", "1"};
        args.insert(args.end(), c.data_option.begin(), c.data_option.end());
        {
            App app;
            ASSERT_FALSE(start(app, args)) << c.what;
            EXPECT_EQ(app.data_folder, c.folder.string()) << c.what;
            ASSERT_TRUE(app.edit_mode) << c.what;
            app.edit_mode->doc.areas.push_back(area("kept", 8600, 8600));
            testing::internal::CaptureStderr();
            app.edit_mode->save(true);
            testing::internal::GetCapturedStderr();
        }
        EXPECT_TRUE(fs::exists(c.folder / "areas/kept.json")) << c.what;
        fs::create_directories(folder.path() / "elsewhere");
        const fs::path here = fs::current_path();
        fs::current_path(folder.path() / "elsewhere");
        App again;
        EXPECT_FALSE(start(again, args)) << c.what;
        fs::current_path(here);
        ASSERT_TRUE(again.edit_mode) << c.what;
        EXPECT_EQ(again.data_folder, c.folder.string()) << c.what;
        EXPECT_EQ(again.edit_mode->area_count(), 1u) << c.what;
    }
}

// The first edit on a new machine: from an empty HOME, and from an empty --data folder, the atlas's S
// and the editor's Ctrl+S each make the folders they need and say which file they wrote.
TEST_F(EditorRun, TheFirstEditsFromAnEmptyHomeOrDataFolderMakeTheirFolders) {
    const fs::path fresh = folder.path() / "fresh";
    fs::create_directories(fresh);
    const struct {
        std::vector<std::string> more;
        fs::path folder;
    } cases[] = {{{}, folder.path() / "home/.voren/data"}, {{"--data", fresh.string()}, fresh}};
    for (const auto& c : cases) {
        ASSERT_FALSE(fs::exists(c.folder / "atlas_layout.json"));
        std::vector<std::string> atlas_args = {"--game", layout_game, "--atlas", "--frames", "1"};
        atlas_args.insert(atlas_args.end(), c.more.begin(), c.more.end());
        {
            App app;
            ASSERT_FALSE(start(app, atlas_args)) << c.folder;
            ASSERT_TRUE(app.viewer);
            AtlasView& atlas = app.viewer->atlas_view();
            AtlasInput s;
            s.key = 's';
            kit::LogCapture log;
            atlas.handle_event(s);
            EXPECT_EQ(atlas.message(), "saved " + (c.folder / "atlas_layout.json").string()) << log.text();
        }
        EXPECT_TRUE(fs::is_regular_file(c.folder / "atlas_layout.json")) << c.folder;
        std::vector<std::string> edit_args = {"--game", layout_game, "--edit", "--frames", "1"};
        edit_args.insert(edit_args.end(), c.more.begin(), c.more.end());
        App app;
        ASSERT_FALSE(start(app, edit_args)) << c.folder;
        ASSERT_TRUE(app.edit_mode);
        app.edit_mode->doc.areas.push_back(area("first", 8600, 8600));
        kit::LogCapture log;
        app.edit_mode->save(true);
        EXPECT_EQ(app.edit_mode->status_text.rfind("Saved (", 0), 0u) << app.edit_mode->status_text << log.text();
        EXPECT_NE(app.edit_mode->status_text.find((c.folder / "areas").string()), std::string::npos)
            << app.edit_mode->status_text;
        EXPECT_TRUE(fs::is_regular_file(c.folder / "areas/first.json")) << c.folder;
    }
}

// A build's program has a data folder beside it, linked to the engine's shipped data: a run reads
// the shipped layout from there, and the editor's Ctrl+S and the atlas's S write into the user's
// data folder, which later runs read first. The shipped folder is read-only here, so any write into
// it would fail the saves.
TEST_F(EditorRun, InABuildsRunEditsLandInTheUsersDataFolderAndTheShippedDataIsOnlyRead) {
    const auto file_text = [](const fs::path& path) {
        std::string text;
        read_stored_text(path.string(), text);
        return text;
    };
    const fs::path shipped = folder.path() / "engine/data";
    const fs::path build = folder.path() / "build/engine/src/shell";
    fs::create_directories(shipped);
    fs::create_directories(build);
    fs::create_directory_symlink(shipped, build / "data");
    AtlasLayout layout = generate_atlas_layout(kit::loaded_sample_game());
    ASSERT_TRUE(save_atlas_layout(layout, (shipped / "atlas_layout.json").string()));
    const std::string shipped_text = file_text(shipped / "atlas_layout.json");
    fs::permissions(shipped, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::path mine = folder.path() / "home/.voren/data";

    {
        App app;
        app.program_dir = build.string();
        ASSERT_FALSE(start(app, {"--game", layout_game, "--atlas", "--frames", "1"}));
        ASSERT_TRUE(app.viewer);
        AtlasView& atlas = app.viewer->atlas_view();
        EXPECT_EQ(atlas.status(), "layout " + (build / "data/atlas_layout.json").string());
        AtlasInput s;
        s.key = 's';
        testing::internal::CaptureStderr();
        atlas.handle_event(s);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(atlas.message(), "saved " + (mine / "atlas_layout.json").string()) << log;
    }
    EXPECT_TRUE(fs::exists(mine / "atlas_layout.json"));
    {
        App app;
        app.program_dir = build.string();
        ASSERT_FALSE(start(app, {"--game", layout_game, "--edit", "--frames", "1"}));
        EXPECT_EQ(app.data_folder, mine.string());
        EXPECT_EQ(app.atlas_layout_path, (mine / "atlas_layout.json").string()) << "the user's edit is read first";
        ASSERT_TRUE(app.edit_mode);
        app.edit_mode->doc.areas.push_back(area("kept", 8600, 8600));
        testing::internal::CaptureStderr();
        app.edit_mode->save(true);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(fs::exists(mine / "areas/kept.json"));
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(shipped)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"atlas_layout.json"}));
    EXPECT_EQ(file_text(shipped / "atlas_layout.json"), shipped_text);
    fs::permissions(shipped, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(EditorRun, DiscardingUnsavedChangesEndsTheRun) {
    App app;
    const std::string atlas = (data / "atlas_layout.json").string();
    ASSERT_FALSE(start(app, {"--game", layout_game, "--edit", "--atlas-layout", atlas, "--frames", "100"}));
    ASSERT_TRUE(app.edit_mode);
    EditMode& editor = *app.edit_mode;
    editor.doc.new_area("Hall", {0, 0, 0}, 0, "cave");
    editor.back();
    ASSERT_TRUE(editor.dialog);
    EXPECT_FALSE(editor.leave_requested);
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    editor.render(frame, w, h, 1);  // lays out the dialog's buttons
    const auto discard = std::find_if(editor.controls.begin(), editor.controls.end(),
                                      [](const EditorControl& c) { return c.label == "Discard"; });
    ASSERT_NE(discard, editor.controls.end());
    editor.click(kButtonLeft, discard->x + 1, discard->y + 1);
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.exit_code, 0);
    // The first world tick ends the run, long before its 100 frames: a tick comes after about 33 ms, so
    // three frames of 16 ms, or fewer when frames take longer.
    EXPECT_LE(app.frame_count, 4);
    EXPECT_FALSE(fs::exists(data / "areas" / "hall.json"));
}

TEST_F(EditorRun, DraggedGroupSnapsBackOntoItsSeam) {
    // West and East hold the two maps of a seam; East sits 65536 east of West.
    std::ofstream(data / "world_layout.json") << R"({"groups": [
        {"name": "start", "label": "Start", "maps": [40, 41]},
        {"name": "west", "label": "West", "maps": [7], "offset": [-65536, 0]},
        {"name": "east", "label": "East", "maps": [8], "offset": [0, 0]}],
      "seams": [{"maps": [7, 8], "offset": [65536, 0]}]})";
    App app;
    const std::string atlas = (data / "atlas_layout.json").string();
    std::string err;
    ASSERT_FALSE(start(app, {"--game", layout_game, "--edit", "--atlas-layout", atlas, "--frames", "10"}, &err)) << err;
    ASSERT_TRUE(app.edit_mode);
    EditMode& editor = *app.edit_mode;
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    testing::internal::CaptureStderr();
    editor.render(frame, w, h, 2);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(editor.doc.file.layout.groups.size(), 3u);
    // The view on East's first occupied chunk at zoom 1.
    std::int32_t chunk_x = -1, chunk_y = -1;
    for (const MapFootprint& f : editor.footprints)
        for (std::int32_t c = 0; f.map == kit::layout_sample::seam_east && chunk_x < 0 && c < 64 * 64; ++c)
            if (f.occupied_at(c % 64, c / 64)) chunk_x = c % 64 * 512 + 256, chunk_y = c / 64 * 512 + 256;
    ASSERT_GE(chunk_x, 0);
    editor.centre_on(kit::layout_sample::seam_east, chunk_x, chunk_y, 0, 1);
    editor.cam_y = (chunk_x + chunk_y) / 8.0;  // the plane z = 0 at the frame's centre
    editor.tool = EditMode::tool_segments;
    editor.snap = 512;
    // Pointer events come in game pixels, half the frame's at scale 2.
    const auto pointer = [&](std::int32_t type, double x, double y) {
        InputEvent e;
        e.type = type;
        e.x = static_cast<std::int32_t>(x / 2);
        e.y = static_cast<std::int32_t>(y / 2);
        e.fx = static_cast<float>(x / 2);
        e.fy = static_cast<float>(y / 2);
        e.button = kButtonLeft;
        editor.handle_event(e);
    };
    // A drag from the frame centre by a world delta, in four motions.
    const auto drag = [&](double wx, double wy) {
        double sx = 0, sy = 0, cx = 0, cy = 0;
        editor.to_screen(0, 0, 0, cx, cy);
        editor.to_screen(wx, wy, 0, sx, sy);
        pointer(kInputPointerMove, 320, 200);
        pointer(kInputButtonDown, 320, 200);
        for (int s = 1; s <= 4; ++s) pointer(kInputPointerMove, 320 + (sx - cx) * s / 4, 200 + (sy - cy) * s / 4);
        pointer(kInputButtonUp, 320 + sx - cx, 200 + sy - cy);
    };
    drag(3072, 1024);
    EXPECT_EQ(editor.status_text,
              "East moved to 3072,1024; seam 7-8 broken: its crossing is a teleport now (no overlap on any layer)");
    editor.cam_x += (3072.0 - 1024) / 4;
    editor.cam_y += (3072.0 + 1024) / 8;
    // Back to 300 units short of the seam's spot: the drag lines up with the seam exactly.
    drag(-3072 + 300, -1024 + 100);
    EXPECT_EQ(editor.doc.file.layout.groups[2].dx, 0);
    EXPECT_EQ(editor.doc.file.layout.groups[2].dy, 0);
    EXPECT_EQ(editor.status_text, "East moved to 0,0, lined up with the seam with map 7; seam 7-8 re-joined "
                                  "(walkable again) (no overlap on any layer)");
    // Both groups in view, nothing selected or hovered.
    editor.selected_group = -1;
    editor.hover_group = -1;
    editor.pointer_x = editor.pointer_y = 2;
    editor.zoom_about(6, 320, 200);
    editor.cam_x -= 65536 / 4 / 2;
    editor.cam_y -= 65536 / 8 / 2;
    editor.render(frame, w, h, 2);
    const std::string shot = (folder.path() / "snapped.png").string();
    ASSERT_TRUE(write_png(shot, frame, w, h, 1));
    if (const char* keep = std::getenv("VOREN_KEEP_PNG")) fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    const kit::RgbPicture picture = kit::decoded_png(shot);
    // The outlines are drawn in the plain colour, about 0x74747D over the dark backdrop.
    std::int32_t outline = 0;
    for (int y = 20; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint32_t px = picture.at(x, y);
            outline += std::abs(int(px >> 16 & 0xFF) - 0x74) < 12 && std::abs(int(px >> 8 & 0xFF) - 0x74) < 12 &&
                       std::abs(int(px & 0xFF) - 0x7D) < 12;
        }
    EXPECT_GT(outline, 30);
}

}  // namespace
}  // namespace vr
