// Reading world_layout.json: the groups, seams, links, variants and layers, and the answers to
// files that are missing or malformed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layout/world_layout_file.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

constexpr const char* full_layout = R"({
  // hand-written comment lines are allowed
  "comment": "two maps",
  "groups": [{"name": "town", "maps": [3, 300], "offset": [100, -200, 16.0, 1e30], "layer": 1, "source": "data"},
             {"maps": [4], "offset": [0, 4096]}],
  "seams": [{"maps": [4, 3], "offset": [10, 20, 30], "mode": "walk"},
            {"maps": [3, 5], "mode": "teleport"}],
  "links": [{"from_map": 3, "to_map": 4, "id": 2, "from": [1, 2, 3], "to": [4, 5, 6]}, 7],
  "variants": [{"group": "town", "global": [60, 1], "when_zero": 3, "when_nonzero": 9}],
  "layers": {" 2": "upper", "-1x": "below", "none": "zero", "3": 5},
  "format": "kept by other readers"
})";

TEST(WorldLayoutFile, ReadsGroupsSeamsLinksVariantsAndLayers) {
    WorldLayoutFile layout;
    std::string error;
    ASSERT_TRUE(parse_world_layout(full_layout, layout, error)) << error;
    EXPECT_EQ(layout.comment, "two maps");
    ASSERT_EQ(layout.groups.size(), 2u);
    const MapGroup& town = layout.groups[0];
    EXPECT_EQ(town.name, "town");
    EXPECT_EQ(town.label, "town");
    EXPECT_EQ(town.maps, (std::vector<std::uint32_t>{3, 300}));
    EXPECT_EQ(town.dx, 100);
    EXPECT_EQ(town.dy, -200);
    EXPECT_EQ(town.dz, 16);
    EXPECT_EQ(town.layer, 1);
    EXPECT_EQ(layout.groups[1].dz, 0);
    EXPECT_EQ(layout.groups[1].layer, 0);

    // The teleport seam is dropped; the walkable one is stored smaller map first, offset negated.
    ASSERT_EQ(layout.seams.size(), 1u);
    EXPECT_EQ(layout.seams[0].a, 3u);
    EXPECT_EQ(layout.seams[0].b, 4u);
    EXPECT_EQ(layout.seams[0].dx, -10);
    EXPECT_EQ(layout.seams[0].dy, -20);
    EXPECT_EQ(layout.seams[0].dz, -30);

    ASSERT_EQ(layout.links.size(), 1u);
    EXPECT_EQ(layout.links[0].id, 2);
    EXPECT_TRUE(layout.links[0].has_from);
    EXPECT_EQ(layout.links[0].to[2], 6);
    EXPECT_EQ(layout.links[0].mode, "teleport");
    ASSERT_EQ(layout.variants.size(), 1u);
    EXPECT_EQ(layout.variants[0].global_offset, 60u);
    EXPECT_EQ(layout.variants[0].when_nonzero, 9u);
    EXPECT_EQ(layout.layers, (std::map<std::int32_t, std::string>{{-1, "below"}, {0, "zero"}, {2, "upper"}}));
    EXPECT_EQ(layout.layout_revision, 1);  // a "seams" key without "layout_revision"
}

TEST(WorldLayoutFile, FindSeamAnswersEitherOrderAndNoneForOthers) {
    WorldLayoutFile layout;
    layout.seams.push_back({3, 4, 1, 2, 3});
    ASSERT_NE(layout.find_seam(4, 3), nullptr);
    EXPECT_EQ(layout.find_seam(3, 4), layout.find_seam(4, 3));
    EXPECT_EQ(layout.find_seam(3, 5), nullptr);
    EXPECT_EQ(layout.find_seam(3, 3), nullptr);
}

TEST(WorldLayoutFile, RefusesMalformedLayoutsWithOneLine) {
    struct Case {
        const char* text;
        const char* error_part;
    };
    const Case cases[] = {
        {"{", "parse error"},
        {"[]", "not a JSON object"},
        {R"({"seams": []})", "no \"groups\" array"},
        {R"({"groups": [{"maps": []}]})", "group 0 has no \"maps\""},
        {R"({"groups": [{"maps": [-1]}]})", "group 0 has a map"},
        {R"({"groups": [{"maps": [1]}], "seams": [{"maps": [1]}]})", "seam 0 needs"},
        {R"({"groups": [{"maps": [1]}], "seams": [{"maps": [1, "2"]}]})", "seam 0 needs"},
    };
    for (const Case& c : cases) {
        WorldLayoutFile layout;
        layout.comment = "untouched";
        std::string error;
        EXPECT_FALSE(parse_world_layout(c.text, layout, error)) << c.text;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(layout.comment, "untouched");
    }
    WorldLayoutFile layout;
    std::string error;
    ASSERT_TRUE(parse_world_layout(R"({"groups": []})", layout, error)) << error;
    EXPECT_EQ(layout.layout_revision, 0);
}

TEST(WorldLayoutFile, LoadNamesTheFileInItsErrors) {
    kit::TempDir dir;
    WorldLayoutFile layout;
    std::string error;
    const std::string missing = (dir.path() / "none.json").string();
    EXPECT_FALSE(load_world_layout(missing, layout, error));
    EXPECT_EQ(error, "cannot open " + missing);

    EXPECT_FALSE(load_world_layout(dir.path().string(), layout, error));
    EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;

    const std::string bad = dir.write_text("bad.json", "{\"groups\": 3}").string();
    EXPECT_FALSE(load_world_layout(bad, layout, error));
    EXPECT_EQ(error, bad + ": no \"groups\" array");

    const std::string good = dir.write_text("good.json", full_layout).string();
    ASSERT_TRUE(load_world_layout(good, layout, error)) << error;
    EXPECT_EQ(layout.groups.size(), 2u);
}

TEST(WorldLayoutFile, AFileFarLargerThanAnyLayoutIsRefusedUnread) {
    kit::TempDir dir;
    const std::string path = dir.write_text("world_layout.json", "").string();
    std::filesystem::resize_file(path, (std::uintmax_t{64} << 20) + 1);  // sparse: no disk
    WorldLayoutFile layout;
    std::string error;
    EXPECT_FALSE(load_world_layout(path, layout, error));
    EXPECT_EQ(error, path + ": file too large");
}

}  // namespace
}  // namespace vr
