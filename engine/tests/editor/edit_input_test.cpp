// The editor driven as the shell drives it: input events, ticks and frames only. Painting, saving,
// undoing and deleting through the keys; the key, dialog, wheel and controller rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "editor/memory_storage.h"
#include "editor_fixture.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
using editor_test::layout_game;
using editor_test::quietly;

InputEvent key_event(std::int32_t key, std::int32_t mods = 0, bool repeat = false) {
    InputEvent e;
    e.type = kInputKeyDown;
    e.key = key;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

InputEvent text_event(const char* text) {
    InputEvent e;
    e.type = kInputText;
    copy_utf8_prefix(e.text, text);
    return e;
}

InputEvent pointer_event(std::int32_t type, float x, float y) {
    InputEvent e;
    e.type = type;
    e.button = kButtonLeft;
    e.x = static_cast<std::int32_t>(x);
    e.y = static_cast<std::int32_t>(y);
    e.fx = x;
    e.fy = y;
    return e;
}

InputEvent pad_button(std::int32_t button, bool press = true) {
    InputEvent e;
    e.type = press ? kInputControllerButtonDown : kInputControllerButtonUp;
    e.button = button;
    return e;
}

InputEvent pad_axis(std::int32_t axis, std::int32_t value) {
    InputEvent e;
    e.type = kInputControllerAxis;
    e.axis = axis;
    e.axis_value = value;
    return e;
}

class EditInput : public testing::Test {
protected:
    EditInput() {
        const GameData& game = layout_game();  // loads under a capture of its own
        quietly([&] {
            editor = std::make_unique<EditMode>(game);
            editor->set_storage(std::make_unique<MemoryStorage>());
            editor->load_all();
        });
        editor->centre_on(kit::layout_sample::root_map, 8600, 8600, 0, 0);
        frame();
    }
    void frame() {
        std::int32_t w = 0, h = 0;
        quietly([&] { editor->render(pixels, w, h, 1); });
    }
    void send(const InputEvent& e) {
        quietly([&] { editor->handle_event(e); });
    }
    void press_key(std::int32_t key, std::int32_t mods = 0, bool repeat = false) {
        send(key_event(key, mods, repeat));
    }
    // A brush dab in the middle of the view: a new area with one cell.
    void dab() {
        press_key('b');
        send(pointer_event(kInputButtonDown, 160, 100));
        send(pointer_event(kInputButtonUp, 160, 100));
    }

    std::unique_ptr<EditMode> editor;
    std::vector<std::uint32_t> pixels;
};

// Painting, saving, undoing and deleting as a user does it, with the files on disk following.
TEST(EditInputRun, PaintSaveUndoDeleteAndLeaveThroughEventsAndTicks) {
    kit::TempDir dir;
    editor_test::TempHome home(dir.path() / "home");
    const std::string data = (dir.path() / "data").string();
    EditMode editor(layout_game());
    editor.tile_budget_ms = -1;
    quietly([&] { editor.set_paths(data); });
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    const auto run_frame = [&] {
        quietly([&] {
            editor.tick();
            editor.render(frame, w, h, 1);
        });
    };
    run_frame();  // the first tick loads
    ASSERT_TRUE(editor.loaded);
    editor.centre_on(kit::layout_sample::root_map, 8600, 8600, 0, 0);
    run_frame();
    const auto send = [&](const InputEvent& e) { quietly([&] { editor.handle_event(e); }); };
    const auto stored_cells = [&]() -> std::int64_t {
        std::string text;
        if (!read_stored_text(data + "/areas/area_1.json", text)) return -1;
        Area a;
        std::string error;
        return read_area(a, text, error) ? static_cast<std::int64_t>(a.cells.size()) : -2;
    };

    send(key_event('b'));
    send(pointer_event(kInputPointerMove, 150, 100));
    send(pointer_event(kInputButtonDown, 150, 100));
    send(pointer_event(kInputPointerMove, 160, 103));
    run_frame();
    send(pointer_event(kInputPointerMove, 175, 108));
    send(pointer_event(kInputButtonUp, 175, 108));
    run_frame();
    const std::size_t painted = editor.doc.areas.at(0).cells.size();
    EXPECT_GE(painted, 3u);

    send(key_event('s', kModCtrl));
    EXPECT_EQ(editor.status_text, "Saved (2 changes) to files " + data + "/areas");
    EXPECT_EQ(stored_cells(), static_cast<std::int64_t>(painted));
    send(key_event('z', kModCtrl));
    EXPECT_EQ(editor.status_text, "Undo");
    send(key_event('s', kModCtrl));
    EXPECT_EQ(editor.status_text, "Saved (1 change) to files " + data + "/areas");
    EXPECT_EQ(stored_cells(), 0);
    // The message stays for 120 ticks, then the line is free again.
    for (int i = 0; i < 119; ++i) run_frame();
    EXPECT_EQ(editor.status_frames, 1);
    run_frame();
    EXPECT_EQ(editor.status_frames, 0);

    send(key_event(kKeyDelete));
    ASSERT_TRUE(editor.dialog);
    EXPECT_EQ(editor.dialog->title, "Delete area \"Area 1\"?");
    run_frame();
    send(key_event(kKeyEnter));
    EXPECT_FALSE(editor.dialog);
    EXPECT_EQ(editor.area_count(), 0u);
    EXPECT_EQ(editor.status_text, "Deleted (Ctrl+Z brings it back)");
    EXPECT_EQ(stored_cells(), 0);  // deleting is a change like any other: on disk after a save only
    run_frame();
    send(key_event(kKeyEscape));
    ASSERT_TRUE(editor.dialog);
    EXPECT_EQ(editor.dialog->title, "Save your changes before leaving?");
    EXPECT_FALSE(editor.leave_requested);
}

TEST_F(EditInput, KeyRules) {
    // A held '+' zooms with every repeat; a held Page Up changes the layer once.
    editor->zoom = 5;
    press_key('+');
    press_key('+', 0, true);
    press_key('=', 0, true);
    EXPECT_EQ(editor->zoom, 2);
    press_key('-', 0, true);
    EXPECT_EQ(editor->zoom, 3);
    press_key(kKeyPageUp);
    press_key(kKeyPageUp, 0, true);
    press_key(kKeyPageUp, 0, true);
    EXPECT_EQ(editor->current_layer, 1);
    EXPECT_EQ(editor->status_text, "Layer 1");
    press_key(kKeyPageDown);

    // Holding Ctrl+Z undoes step after step.
    dab();
    editor->doc.rename_area(editor->selected_area, "Renamed");
    ASSERT_EQ(editor->doc.undo_steps.size(), 3u);
    press_key('z', kModCtrl);
    press_key('z', kModCtrl, true);
    press_key('z', kModCtrl, true);
    EXPECT_TRUE(editor->doc.undo_steps.empty());
    press_key('z', kModCtrl | kModShift, true);
    EXPECT_EQ(editor->doc.undo_steps.size(), 1u);
    EXPECT_EQ(editor->status_text, "Redo");

    // n steps through the snap values.
    struct SnapCase {
        std::int32_t from, to;
        const char* status;
    };
    for (const SnapCase& c : {SnapCase{512, 256, "Snap 256"}, SnapCase{64, 0, "Snap off"},
                              SnapCase{0, 512, "Snap 512"}, SnapCase{300, 256, "Snap 256"}}) {
        editor->snap = c.from;
        press_key('n');
        EXPECT_EQ(editor->snap, c.to) << c.from;
        EXPECT_EQ(editor->status_text, c.status) << c.from;
    }

    // Ctrl+arrow with nothing selected: the long message, and the view does not pan.
    editor->selected_area.clear();
    editor->selected_group = -1;
    const double cam_x = editor->cam_x, cam_y = editor->cam_y;
    press_key(kKeyRight, kModCtrl);
    EXPECT_EQ(editor->status_text, "Select a map group or an area first (Move tool, or the Layers panel: Y)");
    EXPECT_FALSE(editor->pan_right);
    editor->tick();
    EXPECT_EQ(editor->cam_x, cam_x);
    EXPECT_EQ(editor->cam_y, cam_y);
    // A plain arrow pans while it is held: 6 frame pixels a tick, 24 with Shift, at any zoom.
    const double pixel = std::ldexp(1.0, editor->zoom);  // view units a frame pixel
    press_key(kKeyRight);
    editor->tick();
    EXPECT_DOUBLE_EQ(editor->cam_x, cam_x + 6 * editor->scale * pixel);
    press_key(kKeyRight, kModShift);
    editor->tick();
    EXPECT_DOUBLE_EQ(editor->cam_x, cam_x + 30 * editor->scale * pixel);
    InputEvent up = key_event(kKeyRight);
    up.type = kInputKeyUp;
    send(up);
    editor->tick();
    EXPECT_DOUBLE_EQ(editor->cam_x, cam_x + 30 * editor->scale * pixel);
}

TEST_F(EditInput, EscapeClosesOneThingAtATime) {
    editor->help_shown = true;
    editor->areas_panel = true;
    press_key(kKeyEscape);
    EXPECT_FALSE(editor->help_shown);
    EXPECT_TRUE(editor->areas_panel);
    press_key(kKeyEscape);
    EXPECT_FALSE(editor->areas_panel);
    press_key('y');
    EXPECT_TRUE(editor->layers_panel);
    press_key('y', 0, true);  // a held y does not flicker the panel
    EXPECT_TRUE(editor->layers_panel);
    press_key(kKeyTab);
    EXPECT_TRUE(editor->areas_panel);
    EXPECT_FALSE(editor->layers_panel);
    press_key('y');
    press_key(kKeyEscape);
    EXPECT_FALSE(editor->layers_panel);
    EXPECT_FALSE(editor->leave_requested);
    press_key(kKeyEscape);  // nothing left open and nothing unsaved: the editor is left
    EXPECT_TRUE(editor->leave_requested);
    editor->leave_requested = false;
    // A stroke under way is cancelled with its open step; the area it started stays.
    press_key('b');
    send(pointer_event(kInputButtonDown, 160, 100));
    EXPECT_EQ(editor->drag, DragMode::stroke);
    press_key(kKeyEscape);
    EXPECT_EQ(editor->drag, DragMode::none);
    ASSERT_EQ(editor->area_count(), 1u);
    EXPECT_TRUE(editor->doc.areas[0].cells.empty());
    EXPECT_FALSE(editor->dialog);
    press_key(kKeyEscape);
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Save your changes before leaving?");
}

TEST_F(EditInput, DialogKeys) {
    bool ran = false;
    std::vector<std::string> got = {"unset"};
    EditorDialog confirm;
    confirm.confirm_only = true;
    confirm.on_ok = [&](const std::vector<std::string>& values) {
        ran = true;
        got = values;
    };
    editor->open_dialog(confirm);
    send(text_event("abc"));  // typing means nothing in a question
    press_key(kKeyEnter);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(editor->dialog);

    EditorDialog fields;
    fields.labels = {"Name", "Note"};
    fields.values = {"", "Caf\xc3\xa9"};
    editor->open_dialog(fields);
    // Only printable characters of a text event are kept; keys of the editor do nothing here.
    send(text_event("a\tb\xc3\xa9"));
    send(text_event("hello"));
    press_key('g');
    press_key('z', kModCtrl);
    EXPECT_EQ(editor->dialog->values[0], "abhello");
    EXPECT_TRUE(editor->show_grid);
    // The wheel does not zoom behind a dialog.
    const std::int32_t zoom = editor->zoom;
    InputEvent wheel;
    wheel.type = kInputWheel;
    wheel.wheel = 1;
    send(wheel);
    EXPECT_EQ(editor->zoom, zoom);
    // Backspace takes a whole character, however many bytes it has.
    press_key(kKeyTab);
    press_key(kKeyBackspace);
    EXPECT_EQ(editor->dialog->values[1], "Caf");
    press_key(kKeyUp, kModShift);  // with Shift: back, wrapping
    EXPECT_EQ(editor->dialog->focus, 0);
    press_key(kKeyUp);
    EXPECT_EQ(editor->dialog->focus, 1);
    // Typing stops at 200 characters.
    editor->dialog->values[1] = std::string(198, 'x');
    send(text_event("12345"));
    EXPECT_EQ(editor->dialog->values[1], std::string(198, 'x') + "12");
    press_key(kKeyEscape);
    EXPECT_FALSE(editor->dialog);
    // Without a dialog the wheel zooms about the pointer: in from 1 up, out otherwise.
    wheel.wheel = 0;
    send(wheel);
    EXPECT_EQ(editor->zoom, zoom + 1);
    wheel.wheel = 2;
    send(wheel);
    send(wheel);
    EXPECT_EQ(editor->zoom, zoom - 1);
}

TEST_F(EditInput, Controller) {
    // Sticks: under a quarter of the range nothing moves; at full deflection the pointer moves
    // 5 x scale frame pixels a tick.
    editor->pointer_x = 300;
    editor->pointer_y = 200;
    const double cam_x = editor->cam_x;
    send(pad_axis(0, 8000));
    send(pad_axis(2, -8000));
    editor->tick();
    EXPECT_EQ(editor->pointer_x, 300);
    EXPECT_EQ(editor->cam_x, cam_x);
    send(pad_axis(0, 32768 - 1));
    editor->tick();
    EXPECT_NEAR(editor->pointer_x, 300 + 5 * editor->scale, 0.01);
    editor->tick();  // a stick held still keeps moving
    EXPECT_NEAR(editor->pointer_x, 300 + 10 * editor->scale, 0.01);
    send(pad_axis(0, -32768));
    for (int i = 0; i < 200; ++i) editor->tick();
    EXPECT_EQ(editor->pointer_x, 0);  // held within the frame
    send(pad_axis(0, 0));
    send(pad_axis(2, 32767));
    editor->tick();
    EXPECT_GT(editor->cam_x, cam_x);

    // Triggers zoom at every event above 20000.
    const std::int32_t zoom = editor->zoom;
    send(pad_axis(5, 25000));
    send(pad_axis(5, 30000));
    send(pad_axis(5, 10000));
    EXPECT_EQ(editor->zoom, zoom - 2);
    send(pad_axis(4, 21000));
    EXPECT_EQ(editor->zoom, zoom - 1);

    // X with nothing to undo: no message and no refresh of the tiles and overlap marks.
    editor->overlapping_groups();
    const std::int32_t stamp = editor->overlap_stamp;
    ASSERT_NE(stamp, -1);
    editor->status_text.clear();
    send(pad_button(2));
    EXPECT_EQ(editor->status_text, "");
    EXPECT_EQ(editor->overlap_stamp, stamp);

    // A paints at the pointer like the left button; X undoes it, Y redoes it.
    editor->pointer_x = 320;
    editor->pointer_y = 200;
    editor->tool = EditMode::tool_brush;
    send(pad_button(0));
    send(pad_button(0, false));
    ASSERT_EQ(editor->area_count(), 1u);
    ASSERT_FALSE(editor->doc.areas[0].cells.empty());
    send(pad_button(2));
    EXPECT_EQ(editor->status_text, "Undo");
    EXPECT_TRUE(editor->doc.areas[0].cells.empty());
    EXPECT_EQ(editor->overlap_stamp, -1);
    send(pad_button(3));
    EXPECT_EQ(editor->status_text, "Redo");

    // Back steps through the tools but never reaches Move; the shoulders cycle the paint kinds.
    editor->tool = EditMode::tool_marker;
    send(pad_button(4));
    EXPECT_EQ(editor->tool, EditMode::tool_segments);
    editor->tool = EditMode::tool_move;
    send(pad_button(4));
    EXPECT_EQ(editor->tool, EditMode::tool_brush);
    editor->paint_kind = '.';
    send(pad_button(9));
    EXPECT_EQ(editor->paint_kind, '^');
    send(pad_button(10));
    send(pad_button(10));
    EXPECT_EQ(editor->paint_kind, '#');
    editor->paint_kind = '?';
    send(pad_button(10));
    EXPECT_EQ(editor->paint_kind, '#');
    // The d-pad: layer up and down with a message, brush size within 1 to 16.
    send(pad_button(11));
    EXPECT_EQ(editor->status_text, "Layer 1");
    send(pad_button(12));
    send(pad_button(12));
    EXPECT_EQ(editor->current_layer, -1);
    editor->brush_size = 16;
    send(pad_button(14));
    EXPECT_EQ(editor->brush_size, 16);
    editor->brush_size = 1;
    send(pad_button(13));
    EXPECT_EQ(editor->brush_size, 1);
    // The right stick's press shows the areas panel and leaves the layers panel alone.
    editor->layers_panel = true;
    send(pad_button(8));
    EXPECT_TRUE(editor->areas_panel);
    EXPECT_TRUE(editor->layers_panel);
    // B closes a dialog first, then leaves.
    editor->open_dialog(EditorDialog{});
    send(pad_button(1));
    EXPECT_FALSE(editor->dialog);
    EXPECT_FALSE(editor->leave_requested);
}

TEST_F(EditInput, NothingHappensUntilLoaded) {
    const GameData& game = layout_game();
    EditMode waiting(game);
    waiting.handle_event(key_event('b'));
    EXPECT_EQ(waiting.tool, EditMode::tool_segments);
    waiting.show_status("waiting", 5);
    quietly([&] { waiting.tick(); });  // the tick that loads does nothing else
    EXPECT_EQ(waiting.tick_count, 1);
    EXPECT_TRUE(waiting.loaded);
    EXPECT_EQ(waiting.status_frames, 5);
}

}  // namespace
}  // namespace vr
