// The undo journal: which steps are kept, the 200-step limit, and undo, redo and cancel putting
// areas, groups and other keys back.
#include <gtest/gtest.h>

#include "editor/layout_document.h"

namespace vr {
namespace {

// Drives the step journal of a LayoutDocument by editing its public fields directly between
// begin_step, the touch calls and commit_step or cancel_step. A touch has to come before its edit,
// because it records the state that undo and cancel put back. The tests then compare the undo and
// redo lists, the running count of changes and the document itself.
Area area(const std::string& id) {
    Area a;
    a.id = id;
    a.name = id;
    return a;
}

std::vector<std::string> ids(const LayoutDocument& doc) {
    std::vector<std::string> out;
    for (const Area& a : doc.areas) out.push_back(a.id);
    return out;
}

// The constructor fills the document without any touch, so the journal starts empty and the change
// count starts at 0.
class Journal : public ::testing::Test {
protected:
    Journal() {
        doc.areas = {area("a"), area("b"), area("c")};
        MapGroup g;
        g.name = "map40";
        g.maps = {40};
        doc.file.layout.groups = {g};
    }
    // One complete step. The id must exist: find_area gives -1 for an unknown one, and the cast
    // would turn that into a huge index. Passing the current name makes a step that commit_step
    // drops.
    void rename(const std::string& id, const std::string& name) {
        doc.begin_step("Rename");
        doc.touch_area(id);
        doc.areas[static_cast<std::size_t>(doc.find_area(id))].name = name;
        doc.commit_step();
    }
    LayoutDocument doc;
};

TEST_F(Journal, StepsThatChangeNothingAreDropped) {
    rename("a", "a");
    doc.begin_step("Paint");
    doc.touch_area("b");
    doc.commit_step();
    doc.begin_step("Derive");
    doc.touch_group(0);
    // Maps, name and derived all differ after this, yet the step is dropped: these group fields do
    // not count as a change, while dz further down does.
    doc.file.layout.groups[0].maps = {40, 41};
    doc.file.layout.groups[0].name = "map40_41";
    doc.file.layout.groups[0].derived = "again";
    doc.commit_step();
    doc.begin_step("Nothing");
    doc.commit_step();
    EXPECT_TRUE(doc.undo_steps.empty());
    EXPECT_EQ(doc.changes, 0);
    EXPECT_FALSE(doc.undo());

    doc.touch_group(0);  // opens an "edit" step of its own
    EXPECT_TRUE(doc.pending_open);
    EXPECT_EQ(doc.pending.label, "edit");
    doc.file.layout.groups[0].dz = 40;
    doc.commit_step();
    ASSERT_EQ(doc.undo_steps.size(), 1u);
    EXPECT_EQ(doc.changes, 1);
}

TEST_F(Journal, The201stStepDropsTheOldest) {
    for (int i = 1; i <= 201; ++i) rename("a", "name " + std::to_string(i));
    ASSERT_EQ(doc.undo_steps.size(), 200u);
    EXPECT_EQ(doc.changes, 201);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(doc.undo()) << i;
    EXPECT_FALSE(doc.undo());
    // Step 1 held "a" and step 2 held "name 1". The 201st commit dropped step 1, so 200 undos end
    // at what step 2 recorded.
    EXPECT_EQ(doc.areas[0].name, "name 1") << "the first step's before state is gone with it";
    // 201 commits and 200 undos; the undo that found nothing adds none.
    EXPECT_EQ(doc.changes, 401);
}

TEST_F(Journal, ANewStepEmptiesRedo) {
    rename("a", "x");
    rename("a", "y");
    rename("a", "z");
    ASSERT_TRUE(doc.undo());
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.areas[0].name, "x");
    EXPECT_EQ(doc.redo_steps.size(), 2u);
    // A step on another area is enough to empty redo, although it does not clash with the renames
    // of a.
    rename("b", "w");
    EXPECT_TRUE(doc.redo_steps.empty());
    EXPECT_FALSE(doc.redo());
}

TEST_F(Journal, UndoAndRedoDeletionAndCreation) {
    doc.begin_step("Delete");
    doc.touch_area("b");
    doc.areas.erase(doc.areas.begin() + 1);
    doc.commit_step();
    ASSERT_TRUE(doc.undo());
    // Areas are put back by id, not by position: b is no longer in the list, so it is appended.
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"a", "c", "b"})) << "back as the last area";
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"a", "c"}));

    doc.begin_step("New area");
    // Touching an id that does not exist yet records its absence, which is why undo removes d.
    doc.touch_area("d");
    Area d = area("d");
    d.set_cell(1, 1, {'#', 4, ""});
    doc.areas.push_back(d);
    doc.commit_step();
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.find_area("d"), -1);
    ASSERT_TRUE(doc.redo());
    ASSERT_EQ(doc.find_area("d"), 2);
    EXPECT_TRUE(doc.areas[2].same_content(d));
}

TEST_F(Journal, CancelRestoresInReverseOrderAndTheFirstCopyStays) {
    doc.begin_step("Stroke");
    doc.touch_area("a");
    doc.areas[0].name = "a1";
    doc.touch_area("a");  // the copy of the first touch stays
    doc.areas[0].name = "a2";
    doc.touch_area("new");
    doc.areas.push_back(area("new"));
    doc.touch_layout();
    doc.file.other_keys = R"({"note":"x"})";
    doc.touch_group(0);
    doc.touch_group(5);  // beyond the list: nothing
    doc.file.layout.groups[0].layer = 1;
    // Area a, area new, the other keys and group 0; the repeated touch of a and the touch of group
    // 5 add no item.
    ASSERT_EQ(doc.pending.items.size(), 4u);
    doc.cancel_step();
    EXPECT_FALSE(doc.pending_open);
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(doc.areas[0].name, "a");
    EXPECT_EQ(doc.file.other_keys, "");
    EXPECT_EQ(doc.file.layout.groups[0].layer, 0);
    EXPECT_EQ(doc.changes, 0);
    EXPECT_TRUE(doc.undo_steps.empty());

    // Two touches of one area, the second removing what the first added: the reverse order puts the
    // first one's state back last, so the area is as it was before the step.
    doc.begin_step("Two");
    doc.touch_area("x");
    doc.areas.push_back(area("x"));
    doc.touch_area("a");
    doc.areas.erase(doc.areas.begin());
    doc.cancel_step();
    // After the edits the list is b, c, x. Cancelling appends the missing a and removes x, so a
    // ends up last instead of first.
    EXPECT_EQ(ids(doc), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(Journal, UndoCommitsAnOpenStepFirst) {
    rename("c", "older");
    doc.begin_step("Move");
    doc.touch_group(0);
    doc.file.layout.groups[0].dx = 512;
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.file.layout.groups[0].dx, 0) << "the change just made is undone";
    EXPECT_EQ(doc.areas[2].name, "older");
    // The rename, the commit forced by undo and the undo itself make 3; the redo below makes 4.
    EXPECT_EQ(doc.changes, 3);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.file.layout.groups[0].dx, 512);

    // Both lists are emptied but the count stays at 4, so it cannot be read as the number of steps
    // held.
    doc.clear_history();
    EXPECT_FALSE(doc.undo());
    EXPECT_FALSE(doc.redo());
    EXPECT_EQ(doc.changes, 4);
}

}  // namespace
}  // namespace vr
