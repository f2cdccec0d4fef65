// The atlas view: loading its layout, fitting, zooming, layers, and its input as scripted events.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "atlas/atlas_view.h"
#include "atlas_fixture.h"
#include "layout/atlas_layout_file.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

using test::item;
namespace shape = test::shape;

// Button numbers for left and right, and the modifier bit for Ctrl, as the view reads them from an
// event.
constexpr std::int32_t kLeft = 1, kRight = 3, kCtrl = 2;

// Places the items in a short row starting 200 units into the chunk, so all of them stay inside it
// for the small counts used here.
std::vector<kit::MapItemDesc> rocks_in_chunk(std::int32_t cx, std::int32_t cy, std::int32_t n = 5) {
    std::vector<kit::MapItemDesc> out;
    for (std::int32_t i = 0; i < n; ++i) out.push_back(item(shape::rock, cx * 512 + 200 + i, cy * 512 + 200));
    return out;
}

// The derived text is fixed at "data: found", which lets the tests recognise it later inside the
// note written for a moved group.
std::string group_text(const char* name, const char* maps, std::int32_t dx, std::int32_t dy, std::int32_t layer = 0,
                       const char* source = "data") {
    std::ostringstream s;
    s << "{\"name\": \"" << name << "\", \"label\": \"" << name << "\", \"maps\": [" << maps << "], \"offset\": ["
      << dx << ", " << dy << "], \"layer\": " << layer << ", \"source\": \"" << source
      << "\", \"derived\": \"data: found\"}";
    return s.str();
}

std::string layout_text(const std::vector<std::string>& groups, const std::string& comment = "test") {
    std::string text = "{\"comment\": \"" + comment + "\", \"groups\": [";
    for (std::size_t i = 0; i < groups.size(); ++i) text += (i ? ", " : "") + groups[i];
    return text + "]}";
}

// Leaves the type at its default, which the view takes as a key press. A release needs the type
// set to 1, as the panning test does.
AtlasInput key(std::int32_t k, std::int32_t mods = 0, bool repeat = false) {
    AtlasInput e;
    e.key = k;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

AtlasInput pointer(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t button = 0, std::int32_t mods = 0) {
    AtlasInput e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    e.mods = mods;
    return e;
}

constexpr std::int32_t kMove = 2, kDown = 3, kUp = 4, kWheel = 5;

class AtlasViewTest : public testing::Test {
protected:
    AtlasViewTest() {
        data.set_maps({{1, rocks_in_chunk(2, 2)}, {2, rocks_in_chunk(10, 10)}});
    }
    // Written in binary so that the text read back can be compared byte for byte. The temporary
    // stream closes before the path is returned.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the view and destroys the previous one, so a reference kept from an earlier call
    // must not be used after the next. The same file name is written each time, and what the load
    // printed is left in log.
    AtlasView& load(const std::string& text) {
        view = std::make_unique<AtlasView>(data.data, fonts);
        testing::internal::CaptureStderr();
        view->set_layout_file(write("atlas_layout.json", text));
        log = testing::internal::GetCapturedStderr();
        return *view;
    }

    // Data and fonts are declared above the view built from them, so they are also destroyed after
    // it.
    test::AtlasData data;
    std::vector<Font> fonts;
    kit::TempDir dir;
    std::unique_ptr<AtlasView> view;
    std::string log;
};

TEST_F(AtlasViewTest, LoadsItsFileOrDerivesTheLayoutAndSaysWhich) {
    AtlasView& v = load(layout_text({group_text("a", "1", 0, 0), group_text("b", "2", 0, 0, 1)}));
    EXPECT_EQ(log, "atlas: layout " + (dir.path() / "atlas_layout.json").string() + ", 2 groups on layers\n");
    EXPECT_TRUE(v.layered());
    EXPECT_FALSE(v.world_file());

    // A file that cannot be parsed is not fatal: the view derives a layout and adds the reason in
    // parentheses. Maps 1 and 2 have no link, so each becomes its own group.
    load("{ not json");
    EXPECT_EQ(log.rfind("atlas: layout derived from the data (", 0), 0u) << log;
    EXPECT_EQ(view->layout().groups.size(), 2u) << "maps 1 and 2 derived";

    AtlasView bare(data.data, fonts);
    testing::internal::CaptureStderr();
    bare.set_layout_file("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "atlas: layout derived from the data, 2 groups\n");
}

TEST_F(AtlasViewTest, FitAllChoosesTheSmallestZoomThatHoldsEveryGroup) {
    // Both maps go into chunk (0, 0), so the offsets in the layout text alone decide where the
    // groups lie.
    data.set_maps({{1, rocks_in_chunk(0, 0)}, {2, rocks_in_chunk(0, 0)}});
    // With no groups there is nothing to fit, and the view falls back to zoom 6 centred on the
    // origin.
    load(layout_text({}));
    view->fit_all();
    EXPECT_EQ(view->zoom(), 6);
    EXPECT_EQ(view->centre_x(), 0);
    EXPECT_EQ(view->centre_y(), 0);
    // One chunk spans x -128..128; the second group's right edge is (dx - dy + 512) / 4.
    struct Case {
        std::int32_t dx, dy, zoom;
    };
    // The two cases sit on either side of the limit. With 736 the right edge is (1472 + 512) / 4 =
    // 496, making 624 pixels from -128, which zoom 0 still holds; with 738 it is 497, and 625
    // needs zoom 1. The offsets add up to 0, so the height stays the same.
    for (const Case& c : {Case{736, -736, 0}, Case{738, -738, 1}}) {
        load(layout_text({group_text("a", "1", 0, 0), group_text("b", "2", c.dx, c.dy)}));
        view->fit_all();
        EXPECT_EQ(view->zoom(), c.zoom) << c.dx;
    }
}

TEST_F(AtlasViewTest, ZoomStopsAtBothEndsAndWheelAndKeysAgree) {
    load(layout_text({group_text("a", "1", 0, 0)}));
    view->zoom_at(0, 320, 200);
    view->handle_event(key('+'));
    EXPECT_EQ(view->zoom(), 0);
    view->zoom_at(10, 320, 200);
    // Sent as a repeat, so holding the key at the last zoom must leave it there too.
    view->handle_event(key('-', 0, true));
    EXPECT_EQ(view->zoom(), 10);

    view->zoom_at(4, 320, 200);
    view->set_centre(1000, 2000);
    // Game pixel (160, 100) is the middle of the canvas, (320, 200). Zooming about it must leave
    // the centre alone, which the checks on both coordinates rely on.
    view->pointer_x = 160;
    view->pointer_y = 100;
    AtlasInput wheel = pointer(kWheel, 160, 100);
    wheel.wheel = 1;
    view->handle_event(wheel);
    EXPECT_EQ(view->zoom(), 3);
    EXPECT_EQ(view->centre_x(), 1000) << "the point under the pointer at the centre stays";
    // The bracket keys follow the same steps as the wheel: 3 to 2 with ']', back to 3 with '[',
    // and then the wheel at -1 returns to 4.
    view->handle_event(key(']'));
    EXPECT_EQ(view->zoom(), 2);
    view->handle_event(key('['));
    wheel.wheel = -1;
    view->handle_event(wheel);
    EXPECT_EQ(view->zoom(), 4);
    EXPECT_EQ(view->centre_y(), 2000);
}

// Map 1's chunk (2, 2) lies at the canvas centre: game pixel (160, 100). Game pixel (10, 10) is
// empty ground.
TEST_F(AtlasViewTest, ScriptedPointerEvents) {
    struct Case {
        const char* what;
        std::vector<AtlasInput> events;
        bool browse_only;
        bool picked;
        std::int64_t centre_dx;
        std::int32_t group_dx;  // group a's dx afterwards
    };
    // At zoom 0 a pointer pixel is 2 units of the centre, so a 3 pixel drag pans by -6. A group
    // dragged 4 pixels must move 8 on screen, and (dx - dy) / 4 = 8 with opposite offsets gives
    // 16,-16. The first two cases bracket the click: after 2 pixels it still picks, although the
    // view has panned by -2, and after 3 it does not.
    const Case cases[] = {
        {"a click that moves 2 pixels",
         {pointer(kDown, 160, 100, kLeft), pointer(kMove, 161, 101), pointer(kUp, 161, 101, kLeft)}, false, true, -2, 0},
        {"a drag of 3 pixels",
         {pointer(kDown, 160, 100, kLeft), pointer(kMove, 163, 100), pointer(kUp, 163, 100, kLeft)}, false, false, -6, 0},
        {"Ctrl+drag on a group",
         {pointer(kDown, 160, 100, kLeft, kCtrl), pointer(kMove, 164, 100), pointer(kUp, 164, 100, kLeft)}, false,
         false, 0, 16},
        {"Ctrl+drag on empty ground",
         {pointer(kDown, 10, 10, kLeft, kCtrl), pointer(kMove, 20, 10), pointer(kUp, 20, 10, kLeft)}, false, false,
         -20, 0},
        {"right-drag on a group",
         {pointer(kDown, 160, 100, kRight), pointer(kMove, 164, 100), pointer(kUp, 164, 100, kRight)}, false, false,
         0, 16},
        {"right-drag on empty ground",
         {pointer(kDown, 10, 10, kRight), pointer(kMove, 20, 10), pointer(kUp, 20, 10, kRight)}, false, false, 0, 0},
        {"a click while browsing",
         {pointer(kDown, 160, 100, kLeft), pointer(kUp, 160, 100, kLeft)}, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Loaded anew for every case, so neither a moved group nor a changed centre reaches the
        // next one.
        AtlasView& v = load(layout_text({group_text("a", "1", 0, 0), group_text("b", "2", 0, 0)}));
        v.centre_on(1, 1280, 1280, 0, 0);
        v.browse_only = c.browse_only;
        // Read after centring, so the difference below measures the events alone.
        const std::int64_t x0 = v.centre_x();
        for (const AtlasInput& e : c.events) v.handle_event(e);
        const std::optional<AtlasPick> pick = v.take_pick();
        EXPECT_EQ(pick.has_value(), c.picked) << c.what;
        if (pick) {
            EXPECT_EQ(pick->map, 1u) << c.what;
            EXPECT_FALSE(v.take_pick()) << "a pick is taken once";
        }
        EXPECT_EQ(v.centre_x() - x0, c.centre_dx) << c.what;
        const MapGroup& a = v.layout().groups[0];
        EXPECT_EQ(a.dx, c.group_dx) << c.what;
        EXPECT_EQ(a.dy, -c.group_dx) << c.what;
        // Panning and picking leave the layout saved; moving a group is what marks it unsaved.
        EXPECT_EQ(v.unsaved(), c.group_dx != 0) << c.what;
        if (c.group_dx != 0) {
            EXPECT_EQ(a.derived, "manual: moved by hand in atlas mode (was: data: found)") << c.what;
            EXPECT_FALSE(a.from_data);
            EXPECT_EQ(v.message(), "a moved to 16,-16 (S saves)");
        }
    }
}

// The second move must find the hand note already there and keep it. Wrapping it again would nest
// one "was:" inside another and grow with each move.
TEST_F(AtlasViewTest, AGroupMovedTwiceKeepsItsHandNote) {
    AtlasView& v = load(layout_text({group_text("a", "1", 0, 0)}));
    v.centre_on(1, 1280, 1280, 0, 0);
    for (std::int32_t i = 0; i < 2; ++i) {
        v.handle_event(pointer(kDown, 160, 100, kRight));
        v.handle_event(pointer(kMove, 164, 100));
        v.handle_event(pointer(kUp, 164, 100, kRight));
        v.centre_on(1, 1280, 1280, 0, 0);  // follows the group
    }
    EXPECT_EQ(v.layout().groups[0].derived, "manual: moved by hand in atlas mode (was: data: found)");
}

TEST_F(AtlasViewTest, PageKeysStepThroughTheLayersThatExist) {
    AtlasView& v = load(layout_text({group_text("a", "1", 0, 0), group_text("b", "2", 0, 0, 1)}));
    struct Step {
        std::int32_t key, layer;
    };
    // Key 260 goes up a layer and 261 down. The second press of each is at the end of the existing
    // layers: the layer stays, but the message is still shown.
    for (const Step& s : {Step{260, 1}, Step{260, 1}, Step{261, 0}, Step{261, 0}}) {
        v.handle_event(key(s.key));
        EXPECT_EQ(v.layer(), s.layer);
        EXPECT_EQ(v.message(), "layer " + std::to_string(s.layer));
    }
    // In a layout with one layer the key does nothing and leaves no message. This load destroys
    // the view that v refers to, so v must not be used from here on.
    AtlasView& flat = load(layout_text({group_text("a", "1", 0, 0)}));
    flat.handle_event(key(260));
    EXPECT_EQ(flat.layer(), 0);
    EXPECT_EQ(flat.message(), "");
}

TEST_F(AtlasViewTest, SavesTheLayoutToItsSavePathOrSaysWhyNot) {
    AtlasView& v = load(layout_text({group_text("a", "1", 0, 0)}));
    const std::string path = (dir.path() / "atlas_layout.json").string();
    // Regenerating changes the layout in memory and marks it unsaved. The file is written by 's',
    // which then clears the mark.
    v.handle_event(key('g'));
    EXPECT_EQ(v.message(), "layout regenerated from the data (S saves)");
    EXPECT_TRUE(v.unsaved());
    testing::internal::CaptureStderr();
    v.handle_event(key('s'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "atlas: saved " + path + "\n");
    EXPECT_FALSE(v.unsaved());
    EXPECT_EQ(read(path), write_atlas_layout(v.layout()));

    // A layout read from one file (shipped data) is saved to another, and the one read stays as it was.
    const std::string shipped = read(path);
    const std::string mine = (dir.path() / "mine" / "atlas_layout.json").string();
    AtlasView edited(data.data, fonts);
    testing::internal::CaptureStderr();
    // The first path is read and the second is where saving goes.
    edited.set_layout_file(path, mine);
    // The folder "mine" does not exist yet, and this setting lets the save create it. The failing
    // case below leaves it unset.
    edited.make_save_folder = true;
    edited.handle_event(key('g'));
    edited.handle_event(key('s'));
    // Searched for, not compared whole, because the capture began before the load and also holds
    // its message.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("atlas: saved " + mine + "\n"), std::string::npos);
    EXPECT_EQ(read(mine), write_atlas_layout(edited.layout()));
    EXPECT_EQ(read(path), shipped);

    // A folder that is not there: the path and the reason, on screen and in the log; nothing on stdout.
    const std::string nowhere = (dir.path() / "missing" / "atlas_layout.json").string();
    struct Case {
        std::string save_path;
        std::string message;
    };
    for (const Case& c : {Case{nowhere, "Could not save " + nowhere + ": No such file or directory"},
                          Case{"", "Could not save the atlas layout: no layout file to save to"}}) {
        AtlasView bare(data.data, fonts);
        // Begins before the load and ends after the save, so the captured text has the load's line
        // too and is searched for the failure.
        testing::internal::CaptureStderr();
        bare.set_layout_file(c.save_path);
        testing::internal::CaptureStdout();
        bare.handle_event(key('s'));
        // The failure goes to the message and the standard error stream, and standard output must
        // stay empty.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_NE(testing::internal::GetCapturedStderr().find("atlas: " + c.message + "\n"), std::string::npos);
        // A failed save leaves its reason on screen, in the same words as the log.
        EXPECT_EQ(bare.message(), c.message);
    }
}

// The marker of a world layout file may fall across any boundary of the file's text; wherever it lies,
// S and G leave the file alone.
TEST_F(AtlasViewTest, AWorldLayoutFileIsNeverOverwritten) {
    const std::string head = layout_text({group_text("a", "1", 0, 0)});
    // The quoted marker is 7 bytes long, so each of these starts makes it straddle byte 4096: from
    // 4090 it ends at 4096, and from 4095 just its opening quote comes before.
    for (std::size_t at : {std::size_t{4090}, std::size_t{4093}, std::size_t{4095}}) {
        // Drops the closing brace so that two more members can follow the groups.
        std::string text = head.substr(0, head.size() - 1) + ", \"pad\": \"";
        // The 3 stands for the quote, comma and space between the filler and the marker. The
        // assertion below confirms that the marker starts exactly at the chosen byte.
        text += std::string(at - text.size() - 3, 'x') + "\", \"seams\": []}";
        ASSERT_EQ(text.find("\"seams\""), at);
        load(text);
        EXPECT_TRUE(view->world_file()) << at;
        for (std::int32_t k : {'s', 'g'}) {
            view->handle_event(key(k));
            EXPECT_EQ(view->message(),
                      "the stitched world layout is edited in the editor (--edit / ?edit) or regenerated with "
                      "--write-world-layout");
        }
        // Compared after each key, so a write by either one would show.
        EXPECT_EQ(read((dir.path() / "atlas_layout.json").string()), text);
        EXPECT_EQ(view->layout().groups[0].name, "a") << "G derived nothing";
    }
}

TEST_F(AtlasViewTest, TheKeysCloseToggleLabelsAndPan) {
    AtlasView& v = load(layout_text({group_text("a", "1", 0, 0)}));
    v.zoom_at(2, 320, 200);
    v.set_centre(0, 0);
    v.handle_event(key('m'));
    // The key just raises a flag; whoever owns the view has to act on it.
    EXPECT_TRUE(v.close_requested);
    v.handle_event(key('l'));
    EXPECT_FALSE(v.labels());
    // Labels ignore repeats, unlike zooming, because a held key would otherwise flicker them on
    // and off.
    v.handle_event(key('l', 0, true));
    EXPECT_FALSE(v.labels()) << "a repeat toggles nothing";
    v.handle_event(key(259, 1));  // Shift+Right
    // The key event marks the direction as held, and tick does the panning.
    v.tick();
    // The step is 32 pixels scaled by the zoom: 32 << 2 = 128.
    EXPECT_EQ(v.centre_x(), 32 << 2);
    AtlasInput up = key(259);
    // Type 1 is the release. The tick after it must add nothing, so the centre is still 128.
    up.type = 1;
    v.handle_event(up);
    v.tick();
    EXPECT_EQ(v.centre_x(), 32 << 2);
}

TEST_F(AtlasViewTest, CentreOnUsesTheGroupOffsetAndLayer) {
    AtlasView& v = load(layout_text({group_text("a", "1", 400, -800, 2)}));
    // Asks for zoom 12, which is held to the largest, 10.
    v.centre_on(1, 1000, 2000, 16, 12);
    EXPECT_EQ(v.zoom(), 10);
    EXPECT_EQ(v.layer(), 2);
    // The group's offset counts along with the point: 250 + 300 - 500 = 50.
    EXPECT_EQ(v.centre_x(), 1000 / 4 + (400 + 800) / 4 - 2000 / 4);
    // Here the offsets add: 125 + 250 - 50 = 325, and the height of 16 lifts the point to 309.
    EXPECT_EQ(v.centre_y(), 1000 / 8 + 2000 / 8 + (400 - 800) / 8 - 16);
    // Map 77 belongs to no group, so the requested zoom 3 is ignored; the one chunk in the layout
    // fits at zoom 0.
    v.centre_on(77, 0, 0, 0, 3);
    EXPECT_EQ(v.zoom(), 0) << "a map in no group fits everything";
}

}  // namespace
}  // namespace vr
