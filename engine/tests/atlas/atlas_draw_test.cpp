// Drawing the atlas: outlines, labels and their collisions, layers, the status line, and the export.
#include <gtest/gtest.h>

#include <fstream>

#include "atlas/atlas_view.h"
#include "atlas_fixture.h"
#include "gamedata/rgb_canvas.h"
#include "kit/png_size.h"
#include "layout_sample_data.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

using test::item;

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// The outline colour looked for when a group lies one layer above the current one.
constexpr std::uint32_t kAboveColour = 0xFF6A4A2A;
// A group's label sits on the middle of its chunk (256, 256): screen (0, 64), canvas row 264.
constexpr std::int32_t kLabelRow = 264;

// The rocks stand at x 256 to 260, so all five stay inside chunk (0, 0).
std::vector<kit::MapItemDesc> rocks_at_origin() {
    std::vector<kit::MapItemDesc> out;
    for (std::int32_t i = 0; i < 5; ++i) out.push_back(item(test::shape::rock, 256 + i, 256));
    return out;
}

MapGroup group(const char* label, std::uint32_t map, std::int32_t dx, std::int32_t dy, std::int32_t layer = 0) {
    MapGroup g;
    g.name = g.label = label;
    g.maps = {map};
    g.dx = dx;
    g.dy = dy;
    g.layer = layer;
    g.from_data = true;
    return g;
}

using kit::decoded_png_size;
class AtlasDrawTest : public testing::Test {
protected:
    // Loading a layout logs to the standard error stream. The capture keeps that line out of the
    // test output.
    AtlasDrawTest() {
        testing::internal::CaptureStderr();
        view.set_layout_file("");
        testing::internal::GetCapturedStderr();
    }
    // Draws the overlay on a white canvas whose top-left corner is full-scale (-320, -200).
    void overlay(bool labels = true) {
        // Refilled before each drawing, so the counts below describe the last overlay alone.
        pixels.assign(640 * 400, kWhite);
        RgbCanvas canvas(pixels, 640, 400, data.data.palette8);
        view.draw_overlay(canvas, -320, -200, 0, labels);
    }
    std::int64_t count(std::uint32_t colour) const { return std::count(pixels.begin(), pixels.end(), colour); }
    // The width of the darkened run on a row.
    std::int64_t box_width(std::int32_t row) const {
        // A label box darkens white to a grey, whose red and blue are equal. The outline colours
        // have unequal red and blue (0x3A and 0x8C, for instance), so an outline crossing the row
        // is not counted.
        return std::count_if(pixels.begin() + row * 640, pixels.begin() + (row + 1) * 640,
                             [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF && (p >> 16 & 0xFF) == (p & 0xFF); });
    }

    // Three maps with five rocks each in chunk (0, 0).
    struct ThreeMaps : test::AtlasData {
        ThreeMaps() { set_maps({{1, rocks_at_origin()}, {2, rocks_at_origin()}, {3, rocks_at_origin()}}); }
    };
    // The view is built from data and fonts, and members are initialised in the order they are
    // declared, so both must stay above it.
    ThreeMaps data;
    std::vector<Font> fonts;  // none: texts count 7 pixels a byte
    AtlasView view{data.data, fonts};
    std::vector<std::uint32_t> pixels;
};

TEST_F(AtlasDrawTest, WithoutFontsTextsCountSevenPixelsAByte) {
    EXPECT_EQ(view.text_font().text_width("abc"), 21);
    // The buffer is still empty here; draw itself has to size it to the canvas.
    view.draw(pixels, -1);
    EXPECT_EQ(pixels.size(), 640u * 400u);
}

TEST_F(AtlasDrawTest, OfTwoOverlappingLabelsTheFirstDrawnStays) {
    // Both groups have the same offset and chunk, so their labels want the same spot. The box is
    // the text plus 6 pixels: 20 for "aa" and 48 for "bbbbbb". A run of 48 in the first drawing
    // would mean the second label was drawn too.
    view.layout().groups = {group("aa", 1, 0, 0), group("bbbbbb", 2, 0, 0)};
    overlay();
    EXPECT_EQ(box_width(kLabelRow), 2 * 7 + 6) << "index order: the first group's box";
    view.layout().groups = {group("bbbbbb", 2, 0, 0), group("aa", 1, 0, 0)};
    overlay();
    EXPECT_EQ(box_width(kLabelRow), 6 * 7 + 6);

    overlay(false);
    EXPECT_EQ(box_width(kLabelRow), 0) << "labels off: outlines alone";
    // The row has no box, yet outline pixels remain, so switching labels off did not skip the
    // whole overlay.
    EXPECT_GT(count(0xFF3A5E8C), 0);
}

TEST_F(AtlasDrawTest, OnlyTheNeighbouringLayersAreOutlinedWithoutLabels) {
    kit::TempDir dir;
    const std::string path = (dir.path() / "l.json").string();
    // From layer 0, a group on layer 1 is a neighbour and gets its outline, while one on layer 2
    // is too far away.
    for (std::int32_t layer : {2, 1}) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the view reads it.
        std::ofstream(path) << R"({"groups": [{"name": "low", "label": "low", "maps": [1], "offset": [0, 0]},
            {"name": "up", "label": "upper", "maps": [2], "offset": [0, 0], "layer": )"
                            << layer << "}]}";
        testing::internal::CaptureStderr();
        view.set_layout_file(path);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(view.layered());
        overlay();
        EXPECT_EQ(count(kAboveColour) > 0, layer == 1) << layer;
        // The box for "low" is 3 * 7 + 6 = 27 pixels wide. The other group sits on the same spot,
        // and its label "upper" would give 41.
        EXPECT_EQ(box_width(kLabelRow), 3 * 7 + 6) << "only the current layer's label";
    }
}

TEST_F(AtlasDrawTest, TheStatusLineShowsTheScale) {
    // The scale is 2 shifted left by the zoom: zoom 0 gives 1:2 and zoom 10 gives 1:2048.
    view.zoom_at(0, 320, 200);
    EXPECT_EQ(view.status_line().rfind("Atlas  zoom 1:2  3 groups", 0), 0u) << view.status_line();
    view.zoom_at(10, 320, 200);
    EXPECT_EQ(view.status_line().rfind("Atlas  zoom 1:2048  ", 0), 0u);
}

// One chunk at offset (0, 0) spans x -128..128 and y -160..128; the second group's offset makes the
// joined bounds 488 x 489, and 1000 x 1001 with the margins.
TEST_F(AtlasDrawTest, ExportSizeFollowsTheBoundsAndAnEmptyLayoutFails) {
    kit::TempDir dir;
    const std::string out = (dir.path() / "a.png").string();
    // The second group moves right by (1268 - 340) / 4 = 232 and down by (1268 + 340) / 8 = 201,
    // which stretches 256 x 288 to 488 x 489.
    view.layout().groups = {group("a", 1, 0, 0), group("b", 2, 1268, 340)};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(view.export_image(out, 3, true));
    const std::string log = testing::internal::GetCapturedStderr();
    // At 1/8 the width is 1000 / 8 = 125 exactly, while 1001 / 8 is rounded up to 126 so the last
    // partial row is kept.
    EXPECT_EQ(decoded_png_size(out), std::make_pair(125, 126));
    EXPECT_EQ(log.rfind("export: 125x126 at 1/8 native\nexport: ", 0), 0u) << log;

    const std::string none = (dir.path() / "none.png").string();
    // Without groups there are no bounds, so the export stops at the size check and leaves no file
    // behind.
    view.layout().groups.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(view.export_image(none, 3, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "export: bad size 0x0\n");
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(AtlasDrawTest, TheExportShowsTheMapsAndPlainLeavesOutTheOverlay) {
    // Uses the layout sample's game data instead of the fixture's bare rocks, so that there are
    // maps to render.
    const GameData& game = test::layout_sample_data();
    AtlasView sample(game, fonts);
    testing::internal::CaptureStderr();
    sample.set_layout_file("");
    kit::TempDir dir;
    const std::string with = (dir.path() / "with.png").string(), plain = (dir.path() / "plain.png").string();
    EXPECT_TRUE(sample.export_image(with, 3, false));
    EXPECT_TRUE(sample.export_image(plain, 3, true));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" block renders, "), std::string::npos) << log;
    // Equal sizes show that the overlay does not widen the picture, so the differing bytes below
    // come from what is drawn in it.
    EXPECT_EQ(decoded_png_size(with), decoded_png_size(plain));
    std::ifstream a(with, std::ios::binary), b(plain, std::ios::binary);
    const std::string ta{std::istreambuf_iterator<char>(a), {}}, tb{std::istreambuf_iterator<char>(b), {}};
    EXPECT_NE(ta, tb) << "outlines and labels";
}

}  // namespace
}  // namespace vr
