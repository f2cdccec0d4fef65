// The document operations, each one labelled undo step.
#include <gtest/gtest.h>

#include "editor/layout_document.h"

namespace vr {
namespace {

// Exercises the editing calls of a layout document and the undo steps they leave behind. A call
// that changes something adds a labelled step that undo takes back, while a call with an unknown
// id or index returns false and adds none. Areas are addressed by id, markers by their index
// within an area, and map groups by their index in the layout.
TEST(DocumentOperations, NewAreasRenamesAndRefusedIds) {
    LayoutDocument doc;
    doc.new_area("Old Crypt", {128, 256, 0}, 1, "lava");
    // The id comes from the name in lower case with an underscore for the space. As old_crypt is
    // taken, the second area gets the suffix _2. The returned reference is not to be used after
    // the undo below, which removes that area.
    Area& second = doc.new_area("Old Crypt", {0, 0, 0}, 0, "cave");
    EXPECT_EQ(second.id, "old_crypt_2");
    EXPECT_EQ(second.cell, 128);
    EXPECT_EQ(doc.undo_steps.back().label, "new area Old Crypt");
    EXPECT_EQ(doc.areas[0].layer, 1);
    EXPECT_EQ(doc.areas[0].theme, "lava");
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.find_area("old_crypt_2"), -1);

    // Taken before the refused calls, so that a step left by any one of them would show.
    const std::size_t steps = doc.undo_steps.size();
    EXPECT_FALSE(doc.rename_area("nobody", "x"));
    EXPECT_FALSE(doc.move_area("nobody", 1, 1, 0));
    EXPECT_FALSE(doc.set_area_layer("nobody", 2));
    EXPECT_FALSE(doc.set_area_theme("nobody", "lava"));
    EXPECT_FALSE(doc.set_area_seed("nobody", 3));
    EXPECT_EQ(doc.undo_steps.size(), steps);

    const std::int32_t changes = doc.changes;
    // The result says that the area was found, not that anything changed: giving the same name
    // again returns true.
    EXPECT_TRUE(doc.rename_area("old_crypt", "Old Crypt"));  // unchanged: no step
    EXPECT_EQ(doc.changes, changes);
    // An area's layer is only a number and leaves its height alone, unlike a map group's layer
    // further down.
    EXPECT_TRUE(doc.set_area_layer("old_crypt", 3));
    EXPECT_EQ(doc.areas[0].origin.z, 0);
    // The move is relative: 128 - 128 = 0, 256 + 128 = 384 and 0 + 8 = 8.
    EXPECT_TRUE(doc.move_area("old_crypt", -128, 128, 8));
    EXPECT_EQ(doc.areas[0].origin, (AreaOffset{0, 384, 8}));
    EXPECT_EQ(doc.undo_steps.back().label, "move area");
    EXPECT_TRUE(doc.delete_area("old_crypt"));
    EXPECT_TRUE(doc.areas.empty());
    doc.undo();
    EXPECT_EQ(doc.areas.size(), 1u);
}

TEST(DocumentOperations, Markers) {
    LayoutDocument doc;
    doc.new_area("Hall", {0, 0, 0}, 0, "cave");
    EXPECT_TRUE(doc.add_marker("hall", 1, 2, "door", {"lava"}));
    EXPECT_EQ(doc.areas[0].pois[0].id, "p1");
    EXPECT_EQ(doc.areas[0].pois[0].radius, 2);
    const std::size_t steps = doc.undo_steps.size();
    // The area has one marker, so index 1 is just past the end and -1 lies before the start.
    // Neither call may leave an undo step.
    EXPECT_FALSE(doc.edit_marker("hall", 1, "x", {}));
    EXPECT_FALSE(doc.delete_marker("hall", -1));
    EXPECT_EQ(doc.undo_steps.size(), steps);
    EXPECT_TRUE(doc.edit_marker("hall", 0, "gate", {}));
    EXPECT_EQ(doc.undo_steps.back().label, "edit marker");
    EXPECT_TRUE(doc.delete_marker("hall", 0));
    // Deleting the marker freed its id, so the new one is p1 again.
    EXPECT_TRUE(doc.add_marker("hall", 0, 0, "", {}));
    EXPECT_EQ(doc.areas[0].pois[0].id, "p1");
}

TEST(DocumentOperations, MapGroups) {
    LayoutDocument doc;
    MapGroup g;
    g.name = "road";
    g.layer = 0;
    g.dz = 3;
    g.from_data = true;
    g.derived = "votes";
    doc.file.layout.groups.push_back(g);
    EXPECT_FALSE(doc.move_group(1, 1, 1, 0));
    EXPECT_FALSE(doc.set_group_layer(-1, 2));
    // Moves add up, 512 twice making 1024. The note about the group's source is wrapped on the
    // first move only, so the second does not bury the old text deeper.
    EXPECT_TRUE(doc.move_group(0, 512, 0, 0));
    EXPECT_TRUE(doc.move_group(0, 512, 0, 0));
    // Taken after the moves but read again after the layer change, so that operation has to edit
    // the group in place.
    const MapGroup& moved = doc.file.layout.groups[0];
    EXPECT_EQ(moved.dx, 1024);
    EXPECT_FALSE(moved.from_data);
    EXPECT_EQ(moved.derived, "manual: moved by hand in the editor (was: votes)");
    EXPECT_TRUE(doc.set_group_layer(0, 2));
    // Going up two layers raises the group by 2 * 256 = 512 on top of the 3 it already had.
    EXPECT_EQ(moved.dz, 3 + 512);
    EXPECT_EQ(moved.layer, 2);
    EXPECT_EQ(doc.undo_steps.back().label, "map group layer");
}

}  // namespace
}  // namespace vr
