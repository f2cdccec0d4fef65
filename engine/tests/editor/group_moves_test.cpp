// Arranging map groups in the editor over the layout sample: dragging with seam partners, snapping
// to seams and teleporters, seam upkeep, overlap reports, nudges, layer changes and resets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "editor/layout_view.h"
#include "gamedata/png_file.h"
#include "layout/atlas_layout_file.h"
#include "editor/memory_storage.h"
#include "kit/loaded_sample.h"
#include "samples/layout_sample.h"
#include "editor_fixture.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
constexpr std::int32_t kFar = 65536;

using editor_test::layout_game;

MapGroup group(const std::string& name, std::uint32_t map, std::int32_t dx, std::int32_t dy = 0) {
    MapGroup g;
    g.name = name;
    g.label = name;
    g.maps = {map};
    g.dx = dx;
    g.dy = dy;
    g.derived = "votes";
    g.from_data = true;
    return g;
}

class ArrangeGroups : public testing::Test {
protected:
    ArrangeGroups() {
        const GameData& game = layout_game();
        testing::internal::CaptureStderr();
        editor = std::make_unique<EditMode>(game);
        editor->set_storage(std::make_unique<MemoryStorage>());
        editor->load_all();
        testing::internal::GetCapturedStderr();
        using namespace kit::layout_sample;
        // Groups 2 and 5 hold the two maps of a walkable seam; 6 and 7 stand far from everything.
        editor->doc.file.layout.groups = {group("g0", 100, 0, 8 * kFar), group("g1", 101, kFar, 8 * kFar),
                                          group("West", seam_west, 0),   group("g3", 102, 2 * kFar, 8 * kFar),
                                          group("g4", 103, 3 * kFar, 8 * kFar), group("East", seam_east, kFar),
                                          group("Tower", root_map, 4 * kFar), group("Lonely", lonely_map, 6 * kFar)};
        editor->doc.file.other_keys = R"({"seams":[{"maps":[7,8],"offset":[65536,0]}]})";
        editor->tool = EditMode::tool_segments;
        editor->zoom = 0;  // offset_point and on_group work at zoom 0
        editor->layout_ui();
    }

    const MapGroup& g(std::int32_t i) const { return editor->doc.file.layout.groups[static_cast<std::size_t>(i)]; }
    Json seams() const { return Json::parse(editor->doc.file.other_keys)["seams"]; }

    // The world position of the first occupied chunk of a map, in its own coordinates.
    std::pair<std::int32_t, std::int32_t> first_chunk(std::uint32_t map) const {
        for (const MapFootprint& f : editor->footprints) {
            if (f.map != map) continue;
            for (std::int32_t cy = 0; cy < 64; ++cy)
                for (std::int32_t cx = 0; cx < 64; ++cx)
                    if (f.occupied_at(cx, cy)) return {cx * 512, cy * 512};
        }
        ADD_FAILURE() << "no footprint for map " << map;
        return {0, 0};
    }
    // Centres the view at zoom 0 on group i's first occupied chunk and gives the frame centre.
    std::pair<std::int32_t, std::int32_t> on_group(std::int32_t i) {
        const auto [cx, cy] = first_chunk(g(i).maps.front());
        const double x = g(i).dx + cx + 256, y = g(i).dy + cy + 256;
        editor->cam_x = (x - y) / 4;
        editor->cam_y = (x + y) / 8;
        editor->zoom = 0;
        return {320, 200};
    }
    // A press on group i, motions to the frame point `to` in steps, and a release there.
    void drag_group(std::int32_t i, std::pair<std::int32_t, std::int32_t> to) {
        const auto from = on_group(i);
        editor->pointer_down(from.first, from.second, kButtonLeft, 0);
        for (int s = 1; s <= 4; ++s)
            editor->pointer_move(from.first + (to.first - from.first) * s / 4,
                                 from.second + (to.second - from.second) * s / 4);
        editor->pointer_up(to.first, to.second);
    }
    // The frame point that lies (wx, wy) world units from the frame centre on the plane z = 0.
    std::pair<std::int32_t, std::int32_t> offset_point(double wx, double wy) const {
        double sx = 0, sy = 0, cx = 0, cy = 0;
        editor->to_screen(0, 0, 0, cx, cy);
        editor->to_screen(wx, wy, 0, sx, sy);
        return {static_cast<std::int32_t>(320 + sx - cx), static_cast<std::int32_t>(200 + sy - cy)};
    }
    // Moves group i so that its first occupied chunk lies on group j's first occupied chunk.
    void onto(std::int32_t i, std::int32_t j) {
        const auto [ix, iy] = first_chunk(g(i).maps.front());
        const auto [jx, jy] = first_chunk(g(j).maps.front());
        editor->selected_area.clear();
        editor->selected_group = i;
        ASSERT_TRUE(editor->nudge_selection(g(j).dx + jx - ix - g(i).dx, g(j).dy + jy - iy - g(i).dy));
    }
    // The frame's pixels that are mostly the colour (0xRRGGBB) given.
    std::int32_t pixels_like(std::uint32_t colour, std::vector<std::uint32_t>* out = nullptr) {
        std::vector<std::uint32_t> frame;
        std::int32_t w = 0, h = 0;
        editor->render(frame, w, h, 2);
        // Only the world view counts, not the bars around it.
        std::int32_t n = 0;
        for (std::int32_t i = editor->work_top * w; i < editor->work_bottom * w; ++i) {
            const std::uint32_t px = frame[static_cast<std::size_t>(i)];
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int(px >> shift & 0xFF) - int(colour >> shift & 0xFF)) < 24;
            n += near;
        }
        if (out) *out = frame;
        return n;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const EditStep& s : editor->doc.undo_steps) out.push_back(s.label);
        return out;
    }

    std::unique_ptr<EditMode> editor;
};

TEST_F(ArrangeGroups, JoinedDragMovesSeamPartnersAsOneStep) {
    editor->joined = true;
    EXPECT_EQ(editor->seam_partners(5), (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(editor->seam_partners(3), (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(editor->seam_partners(99).empty());
    drag_group(5, offset_point(2048, -1024));
    EXPECT_EQ(g(5).dx, kFar + 2048);
    EXPECT_EQ(g(5).dy, -1024);
    EXPECT_EQ(g(2).dx, 2048);
    EXPECT_EQ(g(2).dy, -1024);
    EXPECT_EQ(labels(), std::vector<std::string>{"move map group and its seam partners"});
    EXPECT_EQ(editor->status_text, "East (+1 joined) moved to 67584,-1024 (no overlap on any layer)");
    EXPECT_EQ(editor->status_frames, 120);
    for (const std::int32_t i : {2, 5}) {
        EXPECT_FALSE(g(i).from_data);
        EXPECT_EQ(g(i).derived, "manual: moved by hand in the editor (was: votes)");
    }
    // The seam still lines up: no mode is written.
    EXPECT_FALSE(seams()[0].contains("mode"));
    EXPECT_TRUE(editor->doc.undo());
    EXPECT_EQ(g(5).dx, kFar);
    EXPECT_EQ(g(2).dx, 0);
    EXPECT_EQ(g(2).derived, "votes");
    EXPECT_TRUE(g(2).from_data);

    // A press and release in place is a click: no step, the selection message.
    const auto at = on_group(7);
    editor->pointer_down(at.first, at.second, kButtonLeft, 0);
    editor->pointer_up(at.first, at.second);
    EXPECT_EQ(editor->status_text, "Lonely selected (drag to move; Layers panel: Y)");
    EXPECT_TRUE(editor->doc.undo_steps.empty());
}

TEST_F(ArrangeGroups, SavingKeepsTheHandNoteOnce) {
    const fs::path dir = fs::temp_directory_path() / ("arrange_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "areas");
    const std::string layout_path = (dir / "world_layout.json").string();
    {
        std::ofstream(layout_path) << LayoutDocument::write(editor->doc.file);
    }
    testing::internal::CaptureStderr();
    editor->set_storage(std::make_unique<FileStorage>((dir / "areas").string(), layout_path, (dir / "history").string()));
    editor->load_all();
    testing::internal::GetCapturedStderr();
    editor->zoom = 0;
    editor->joined = true;
    drag_group(5, offset_point(1024, 0));
    drag_group(5, offset_point(1024, 0));
    editor->selected_group = 2;
    EXPECT_TRUE(editor->nudge_selection(512, 512));
    testing::internal::CaptureStderr();
    editor->save(true);
    testing::internal::GetCapturedStderr();
    std::ifstream in(layout_path);
    std::stringstream text;
    text << in.rdbuf();
    const Json saved = Json::parse(text.str(), nullptr, false, true);
    ASSERT_TRUE(saved.is_object()) << text.str();
    for (const Json& grp : saved["groups"]) {
        if (grp["name"] != "East" && grp["name"] != "West") continue;
        EXPECT_EQ(grp["source"], "manual");
        EXPECT_EQ(grp["derived"], "manual: moved by hand in the editor (was: votes)");
        EXPECT_EQ(grp["offset"][0], grp["name"] == "East" ? kFar + 2560 : 2560) << grp.dump();
        EXPECT_EQ(grp["offset"][1], 512) << grp.dump();
    }
    fs::remove_all(dir);
}

TEST_F(ArrangeGroups, SeamsBreakAndRejoin) {
    drag_group(5, offset_point(2048, 0));
    ASSERT_EQ(labels(), std::vector<std::string>{"move map group"}) << editor->status_text;
    EXPECT_EQ(editor->status_text,
              "East moved to 67584,0; seam 7-8 broken: its crossing is a teleport now (no overlap on any layer)");
    EXPECT_EQ(seams()[0]["mode"], "teleport");
    EXPECT_TRUE(editor->seam_partners(5) == std::vector<std::int32_t>{5});
    // Back near the seam's offset the drag lines up with it exactly, broken or not.
    drag_group(5, offset_point(-1900, 100));
    EXPECT_EQ(g(5).dx, kFar);
    EXPECT_EQ(g(5).dy, 0);
    EXPECT_EQ(editor->status_text, "East moved to 65536,0, lined up with the seam with map 7; seam 7-8 re-joined "
                                   "(walkable again) (no overlap on any layer)");
    EXPECT_EQ(seams()[0]["mode"], "walk");
    // The mode changes are part of the moves' steps.
    EXPECT_TRUE(editor->doc.undo());
    EXPECT_EQ(seams()[0]["mode"], "teleport");
}

TEST_F(ArrangeGroups, SnapRadiusAndSeamBias) {
    struct Case {
        std::int32_t snap;
        double seam_distance;
        double link_distance;  // < 0: no teleporter
        const char* note;      // nullptr: nothing in reach
    };
    const Case cases[] = {
        {256, 440, -1, "the seam with map 7"},
        {256, 460, -1, nullptr},
        {512, 570, -1, "the seam with map 7"},
        {512, 580, -1, nullptr},
        {256, 100, 30, "the teleporter to map 40"},
        {256, 100, 40, "the seam with map 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seam_distance);
        editor->snap = c.snap;
        // Group 5's seam position is (kFar, 0) and the target stands seam_distance beyond it in x. A
        // teleporter on map 8 at (0, 0) to map 40 (group 6, at 4 kFar) at (t, 0) lines group 5 up
        // at 4 kFar + t, here link_distance short of the target.
        std::string keys = R"({"seams":[{"maps":[7,8],"offset":[65536,0]}])";
        if (c.link_distance >= 0)
            keys += R"(,"links":[{"from_map":8,"to_map":40,"from":[0,0,0],"to":[)" +
                    std::to_string(-3 * kFar + static_cast<std::int32_t>(c.seam_distance - c.link_distance)) +
                    ",0,0]}]";
        editor->doc.file.other_keys = keys + "}";
        const std::optional<SnapTarget> got = editor->snap_offset(5, {5}, kFar + c.seam_distance, 0);
        if (!c.note) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->note, c.note);
    }
    // Groups that move along are no targets; records with maps or offsets that are no numbers are
    // skipped.
    editor->doc.file.other_keys = R"({"seams":[{"maps":[7,8],"offset":[65536,0]}]})";
    EXPECT_FALSE(editor->snap_offset(5, {2, 5}, kFar + 10, 0));
    editor->doc.file.other_keys =
        R"({"seams":[{"maps":["7",8],"offset":[65536,0]},{"maps":[7,8],"offset":["a",0]}],"links":[{"from_map":8,"to_map":40,"from":[0],"to":[0,0]}]})";
    EXPECT_FALSE(editor->snap_offset(5, {5}, kFar + 10, 0));
    EXPECT_TRUE(editor->list_seams().empty());
    EXPECT_EQ(editor->update_seams(), "");
    editor->doc.file.other_keys = "not json";
    EXPECT_FALSE(editor->snap_offset(5, {5}, kFar + 10, 0));
    EXPECT_EQ(editor->update_seams(), "");
    EXPECT_EQ(editor->doc.file.other_keys, "not json");
}

TEST_F(ArrangeGroups, SeamUpkeepCases) {
    // An aligned seam without a mode stays without one; on different layers it is never aligned.
    EXPECT_EQ(editor->update_seams(), "");
    EXPECT_EQ(editor->doc.file.other_keys, R"({"seams":[{"maps":[7,8],"offset":[65536,0]}]})");
    editor->doc.file.layout.groups[5].layer = 1;
    editor->doc.file.layout.groups[5].dz = 0;
    EXPECT_EQ(editor->update_seams(), "; seam 7-8 broken: its crossing is a teleport now");
    // A seam between two maps of one group holds only at offset 0.
    editor->doc.file.layout.groups[2].maps = {7, 8};
    editor->doc.file.other_keys = R"({"seams":[{"maps":[7,8],"offset":[0,0,0],"mode":"teleport"}]})";
    EXPECT_EQ(editor->update_seams(), "; seam 7-8 re-joined (walkable again)");
}

TEST_F(ArrangeGroups, MoveCases) {
    // The grid: (700, 200) from the start lands on (512, 0) from it at snap 512.
    struct Case {
        std::int32_t snap;
        bool shift;
        std::int32_t x, y;
    };
    for (const Case c : {Case{512, false, 512, 0}, Case{512, true, 512, 0}, Case{0, false, 700, 200}}) {
        editor->snap = c.snap;
        editor->begin_group_drag(7);
        editor->shift_held = c.shift;
        editor->drag_dx = 700;
        editor->drag_dy = 200;
        editor->update_group_drag();
        EXPECT_EQ(g(7).dx - 6 * kFar, c.x);
        EXPECT_EQ(g(7).dy, c.y);
        editor->end_group_drag();
        EXPECT_TRUE(editor->doc.undo());
        editor->shift_held = false;
    }
    // Shift keeps the grid even next to a seam position.
    editor->snap = 512;
    editor->begin_group_drag(5);
    editor->shift_held = true;
    editor->drag_dx = 100;
    editor->update_group_drag();
    EXPECT_EQ(g(5).dx, kFar);
    EXPECT_TRUE(editor->snap_note.empty());
    editor->shift_held = false;
    editor->update_group_drag();
    EXPECT_EQ(editor->snap_note, "the seam with map 7");
    editor->end_group_drag();

    // A layer change: layer 1 with z 256 goes to layer 2 with z 512, shown and visible.
    editor->doc.file.layout.groups[7].layer = 1;
    editor->doc.file.layout.groups[7].dz = 256;
    editor->selected_group = 7;
    editor->hidden_layers = {2};
    EXPECT_TRUE(editor->change_layer(1));
    EXPECT_EQ(g(7).layer, 2);
    EXPECT_EQ(g(7).dz, 512);
    EXPECT_EQ(editor->current_layer, 2);
    EXPECT_TRUE(editor->hidden_layers.empty());
    EXPECT_EQ(g(7).derived, "manual: layer changed by hand in the editor (was: votes)");
    EXPECT_EQ(labels().back(), "map group layer");
    EXPECT_EQ(editor->status_text, "Lonely on layer 2 (no overlap on any layer)");

    // Ctrl+arrows: 512 (64 with Shift) for a map group, 128 (8 with Shift) for an area.
    const auto key = [&](std::int32_t k, std::int32_t mods) {
        InputEvent e;
        e.type = kInputKeyDown;
        e.key = k;
        e.mods = kModCtrl | mods;
        editor->handle_event(e);
    };
    const std::int32_t x0 = g(7).dx, y0 = g(7).dy;
    key(kKeyUp, kModShift);
    EXPECT_EQ(g(7).dx, x0 - 64);
    EXPECT_EQ(g(7).dy, y0 - 64);
    key(kKeyRight, 0);
    EXPECT_EQ(g(7).dx, x0 - 64 + 512);
    EXPECT_EQ(g(7).dy, y0 - 64 - 512);
    EXPECT_EQ(editor->status_text, "Lonely at 393664,-576 (no overlap on any layer)");
    editor->doc.new_area("Hall", {0, 0, 0}, 0, "cave");
    editor->select_area(editor->doc.areas.back().id);
    key(kKeyUp, 0);
    EXPECT_EQ(editor->doc.areas.back().origin.x, -128);
    EXPECT_EQ(editor->doc.areas.back().origin.y, -128);
    EXPECT_EQ(editor->status_text, "Moved Hall by -128,-128");
    editor->selected_area.clear();
    editor->selected_group = -1;
    key(kKeyLeft, 0);
    EXPECT_EQ(editor->status_text, "Select a map group or an area first (Move tool, or the Layers panel: Y)");
    key(kKeyPageUp, 0);
    EXPECT_EQ(editor->status_text, "Select a map group or an area first");
}

TEST_F(ArrangeGroups, OverlapReportsAndMarks) {
    onto(7, 6);
    const std::vector<std::string> one = editor->layout_problems();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].rfind("groups Tower and Lonely overlap on layer 0 (", 0), 0u) << one[0];
    EXPECT_EQ(editor->status_text, "Lonely at " + std::to_string(g(7).dx) + "," + std::to_string(g(7).dy) +
                                       " - WARNING: " + one[0]);
    EXPECT_EQ(editor->status_frames, 360);
    EXPECT_EQ(editor->overlapping_groups(), (std::set<std::int32_t>{6, 7}));
    // A second problem: the message names the first and counts the rest.
    editor->doc.file.layout.groups.push_back(group("Annex", kit::layout_sample::shared_map, 9 * kFar));
    editor->doc.file.layout.groups[8].layer = 1;
    editor->doc.file.layout.groups[8].dz = 200;
    onto(8, 6);
    const std::vector<std::string> more = editor->layout_problems();
    ASSERT_GE(more.size(), 2u);
    EXPECT_EQ(editor->status_text, "Annex at " + std::to_string(g(8).dx) + "," + std::to_string(g(8).dy) +
                                       " - WARNING: " + more[0] + " (+" + std::to_string(more.size() - 1) +
                                       " more)");
    EXPECT_NE(more.back().find("share z"), std::string::npos) << more.back();
    EXPECT_EQ(editor->overlapping_groups(), (std::set<std::int32_t>{6, 7, 8}));

    // Names with blanks or the words of the message mark the right groups; heights never count.
    editor->doc.file.layout.groups.pop_back();
    editor->doc.file.layout.groups[6].name = "overlap and share z";
    editor->doc.file.layout.groups[7].name = "x and y";
    editor->doc.file.layout.groups[2].dz = 900;  // a height problem
    editor->overlap_stamp = -1;
    EXPECT_EQ(editor->overlapping_groups(), (std::set<std::int32_t>{6, 7}));
    for (const std::string& text : editor->layout_problems()) EXPECT_EQ(text.find("dz 900"), std::string::npos);

    // A document that does not read back reports why and marks nothing.
    editor->doc.file.other_keys = R"({"seams":[{"maps":[7]}]})";
    editor->overlap_stamp = -1;
    ASSERT_EQ(editor->layout_problems().size(), 1u);
    EXPECT_EQ(editor->layout_problems()[0].rfind("layout: ", 0), 0u);
    EXPECT_TRUE(editor->overlapping_groups().empty());
}

TEST_F(ArrangeGroups, OverlappingAndUnplacedGroupsInTheFrame) {
    editor->cam_x = editor->cam_y = 0;
    on_group(6);
    editor->zoom = 2;
    editor->pointer_x = editor->pointer_y = 1;  // off every group: no hover
    const std::int32_t red_before = pixels_like(0xFF4040);
    onto(7, 6);
    editor->selected_group = -1;
    std::vector<std::uint32_t> frame;
    const std::int32_t red = pixels_like(0xFF4040, &frame);
    EXPECT_GT(red, red_before + 200);
    if (const char* keep = std::getenv("VOREN_KEEP_PNG")) write_png(keep, frame, 640, 400, 1);
    // Unplaced: the mark the derivation writes among the group's other keys.
    // At alpha 120 over the dark backdrop the unplaced colour reads about 0x7F4C31.
    editor->doc.undo();
    EXPECT_LT(pixels_like(0x7F4C31), 50);
    editor->doc.file.layout.groups[6].extra = R"({"unplaced":true})";
    EXPECT_GT(pixels_like(0x7F4C31), 200);
    // A group without any occupied chunk has no outline, selected or not.
    editor->selected_group = 0;
    editor->doc.file.layout.groups[0].dx = editor->doc.file.layout.groups[6].dx;
    editor->doc.file.layout.groups[0].dy = editor->doc.file.layout.groups[6].dy;
    EXPECT_LT(pixels_like(0xFFE060), 20);
    // No snap grid with snap off, the grid hidden or a painting tool.
    std::vector<std::uint32_t> with_grid, without;
    pixels_like(0, &with_grid);
    for (const auto& change : std::vector<std::function<void()>>{[&] { editor->snap = 0; },
                                                                 [&] { editor->show_grid = false; },
                                                                 [&] { editor->tool = EditMode::tool_brush; }}) {
        editor->snap = 512;
        editor->show_grid = true;
        editor->tool = EditMode::tool_segments;
        change();
        pixels_like(0, &without);
        EXPECT_NE(with_grid, without);
    }
}

TEST(LayoutView, LabelsStylesAndGridLines) {
    EXPECT_EQ(grid_line_alpha(-4), 90);
    EXPECT_EQ(grid_line_alpha(-3), 45);
    EXPECT_EQ(grid_line_alpha(8), 90);
    struct Case {
        GroupViewState state;
        const char* label;
        std::uint32_t colour;
        OutlineLine line;
    };
    const auto st = [](bool sel, bool hov, bool ovl, bool unpl, std::int32_t dl) {
        GroupViewState s;
        s.selected = sel;
        s.hovered = hov;
        s.overlapping = ovl;
        s.unplaced = unpl;
        s.dl = dl;
        s.layer = 3 + dl;
        return s;
    };
    const Case cases[] = {
        {st(false, true, true, false, 0), "Drag to move: OVERLAP: Keep", 0xFF60FFFFu, OutlineLine::double_line},
        {st(false, false, true, false, 0), "OVERLAP: Keep", 0xFFFF4040u, OutlineLine::double_line},
        {st(true, false, false, false, -1), "BELOW (layer 2): Keep", 0xFFFFE060u, OutlineLine::double_line},
        {st(true, false, false, false, 2), "ABOVE (layer 5): Keep", 0xFFFFE060u, OutlineLine::double_line},
        {st(false, false, true, false, 2), "ABOVE (layer 5): Keep", 0xFF80FFB0u, OutlineLine::dashed},
        {st(false, false, false, false, -1), "BELOW (layer 2): Keep", 0xFF60A0FFu, OutlineLine::dashed},
        {st(false, false, false, true, 0), "UNPLACED: Keep", 0xFFFF9050u, OutlineLine::single},
        {st(false, false, false, false, 0), "Keep", 0xFFE8E8F0u, OutlineLine::single},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(group_view_label("Keep", c.state), c.label);
        EXPECT_EQ(outline_style(c.state).colour, c.colour) << c.label;
        EXPECT_EQ(outline_style(c.state).line, c.line) << c.label;
    }
    EXPECT_EQ(outline_style(st(false, true, false, false, 1)).alpha, 255);
    EXPECT_EQ(outline_style(st(false, false, false, false, 1)).alpha, 150);
    EXPECT_EQ(group_view_label("Keep (unplaced)", st(false, false, false, true, 0)), "Keep (unplaced)");
    const std::string exact(46, 'a');
    EXPECT_EQ(group_view_label(exact, st(false, false, false, false, 0)), exact);
    EXPECT_EQ(group_view_label(exact + "b", st(false, false, false, false, 0)), std::string(44, 'a') + "..");
    MapGroup mark;
    mark.extra = R"({"unplaced":true})";
    EXPECT_TRUE(group_unplaced(mark));
    mark.derived = "unplaced: not in the layout plan";
    mark.extra.clear();
    EXPECT_FALSE(group_unplaced(mark));
}

class LayoutResets : public ArrangeGroups {
protected:
    LayoutResets() {
        // The Voren spots: every group but g0 two kFar further east, with notes of their own.
        AtlasLayout voren;
        for (const MapGroup& grp : editor->doc.file.layout.groups) {
            if (grp.name == "g0") continue;
            MapGroup spot = grp;
            spot.dx += 2 * kFar;
            spot.derived = "atlas " + grp.name;
            voren.groups.push_back(spot);
        }
        editor->spot_texts[1] = write_atlas_layout(voren);
        // The Baseline: every group one kFar south on layer 1, with seams, links and layers of its own.
        LayoutDocumentFile baseline;
        for (const MapGroup& grp : editor->doc.file.layout.groups) {
            MapGroup spot = grp;
            spot.dy += kFar;
            spot.layer = 1;
            spot.dz = 256;
            spot.derived = "baseline " + grp.name;
            spot.from_data = false;
            baseline.layout.groups.push_back(spot);
        }
        baseline.other_keys = R"({"layers":{"1":"the deep"},"links":[],"seams":[{"maps":[7,8],"offset":[65536,0],"mode":"walk"}]})";
        editor->spot_texts[2] = LayoutDocument::write(baseline);
        editor->doc.file.other_keys = R"({"custom":1,"seams":[{"maps":[7,8],"offset":[65536,0]}],"variants":[]})";
    }
};

TEST_F(LayoutResets, VorenAndBaselineSpots) {
    editor->doc.file.layout.groups[7].layer = 2;
    editor->doc.file.layout.groups[7].dz = 512;
    EXPECT_TRUE(editor->reset_group(7, 1));
    EXPECT_EQ(g(7).dx, 8 * kFar);
    EXPECT_EQ(g(7).layer, 2);
    EXPECT_EQ(g(7).dz, 512);
    EXPECT_EQ(g(7).derived, "reset in the editor to its Voren spot (atlas Lonely)");
    EXPECT_EQ(labels().back(), "reset Lonely to Voren");
    EXPECT_EQ(editor->status_text, "Lonely back at its Voren spot (no overlap on any layer)");
    EXPECT_EQ(editor->current_layer, 2);
    // A partner left behind breaks the seam.
    EXPECT_TRUE(editor->reset_group(5, 1));
    EXPECT_EQ(editor->status_text, "East back at its Voren spot; seam 7-8 broken: its crossing is a teleport now "
                                   "(no overlap on any layer)");
    EXPECT_FALSE(editor->reset_group(0, 1));
    EXPECT_EQ(editor->status_text, "g0: not in Voren");

    // The selection: one group keeps its own label, three share one step.
    editor->selected_group = 3;
    editor->extra_selection.clear();
    EXPECT_TRUE(editor->reset_selection(2));
    EXPECT_EQ(labels().back(), "reset g3 to Baseline");
    EXPECT_EQ(g(3).layer, 1);
    EXPECT_EQ(g(3).dz, 256);
    EXPECT_EQ(g(3).derived, "baseline g3");
    editor->extra_selection = {1, 4};
    EXPECT_TRUE(editor->reset_selection(2));
    EXPECT_EQ(labels().back(), "reset 3 segments to Baseline");
    EXPECT_EQ(editor->status_text.rfind("3 segments back at their Baseline spots", 0), 0u) << editor->status_text;
    editor->spot_texts[2].clear();
    EXPECT_FALSE(editor->reset_selection(2));
    EXPECT_EQ(editor->status_text, "Select segments first (click; Shift+click or a box for more)");
    EXPECT_FALSE(editor->reset_all(2));
}

TEST_F(LayoutResets, ResetAll) {
    const std::vector<MapGroup> before = editor->doc.file.layout.groups;
    EXPECT_TRUE(editor->reset_all(1));
    EXPECT_EQ(labels().back(), "reset all to Voren");
    EXPECT_EQ(editor->status_text, "7 segments back at their Voren spots (no overlap on any layer)");
    EXPECT_EQ(g(2).dx, 2 * kFar);
    EXPECT_TRUE(editor->doc.undo());
    EXPECT_EQ(editor->doc.file.layout.groups, before);

    EXPECT_TRUE(editor->reset_all(2));
    EXPECT_EQ(labels().back(), "reset all to Baseline");
    const Json keys = Json::parse(editor->doc.file.other_keys);
    EXPECT_EQ(keys["custom"], 1);
    EXPECT_EQ(keys["variants"], Json::array());
    EXPECT_EQ(keys["layers"]["1"], "the deep");
    EXPECT_EQ(keys["seams"][0]["mode"], "walk");
    EXPECT_FALSE(keys.contains("layout_revision"));
    EXPECT_EQ(g(5).layer, 1);
    EXPECT_EQ(g(5).dy, kFar);
    EXPECT_TRUE(editor->doc.undo());
    EXPECT_EQ(editor->doc.file.other_keys, R"({"custom":1,"seams":[{"maps":[7,8],"offset":[65536,0]}],"variants":[]})");
}

}  // namespace
}  // namespace vr
