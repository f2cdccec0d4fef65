#pragma once
// The world editor: one object holding the layout document being edited, the storage it comes from
// and goes to, and the state of the editor's view, tools and interface. The shell drives it: input
// events to handle_event, world steps to tick, frames to render; it leaves through leave_requested.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "atlas/layout_check.h"
#include "atlas/map_footprint.h"
#include "atlas/map_tiles.h"
#include "editor/area_paint.h"
#include "editor/dresser_preview.h"
#include "editor/editor_storage.h"
#include "editor/layout_document.h"
#include "editor/layout_view.h"
#include "gamedata/font.h"
#include "layout/world_layout.h"
#include "platform/input_event.h"

namespace vr {

class GameData;
class RgbCanvas;

// What the pointer is doing between a press and its release.
enum class DragMode { none, pan, stroke, shape, area, groups, box, used };

// One seam of the layout's stitched keys as snapping and the seam upkeep read it: b's group sits at
// (dx, dy, dz) from a's group; a broken seam ("mode" "teleport") is not walkable.
struct SeamRef {
    std::int32_t a = 0, b = 0;
    std::int32_t dx = 0, dy = 0, dz = 0;
    bool walkable = true;
};

// Where a dragged map group lines up with a seam or a teleporter.
struct SnapTarget {
    std::int32_t x = 0, y = 0;
    std::string note;
};

// One rectangle of the editor's interface, rebuilt every frame.
struct EditorControl {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::string label;
    std::string tooltip;  // the message line's help; the status message when a click cannot run
    std::function<void()> action;
    bool active = false;
    bool enabled = true;
    std::uint32_t swatch = 0;  // a colour sample before the label; 0 for none
};

// The label that marks a dialog field's hit area, which is never drawn.
inline const std::string kFieldLabel = "\x1f" "ield";

// The modal dialog: a title, text fields, and up to three buttons (ok, an optional second, Cancel).
struct EditorDialog {
    static constexpr std::size_t max_value = 200;

    std::string title;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    std::int32_t focus = 0;
    std::string ok_label = "OK";
    std::string second_label;  // empty: no second button
    std::function<void(const std::vector<std::string>&)> on_ok;
    std::function<void()> on_second;
    bool confirm_only = false;  // a question without fields
};

class EditMode {
public:
    static constexpr std::int32_t min_zoom = -2;
    static constexpr std::int32_t max_zoom = 10;
    static constexpr std::uint32_t clear_colour = 0xFF0E1016u;
    static constexpr std::int32_t status_ticks = 120;

    // The tools, by number, in tool bar order.
    static constexpr std::int32_t tool_segments = 0;
    static constexpr std::int32_t tool_brush = 1;
    static constexpr std::int32_t tool_line = 2;
    static constexpr std::int32_t tool_rect = 3;
    static constexpr std::int32_t tool_fill = 4;
    static constexpr std::int32_t tool_erase = 5;
    static constexpr std::int32_t tool_marker = 6;
    static constexpr std::int32_t tool_move = 7;
    // The height brush: it paints levels only and keeps every cell's kind.
    static constexpr char height_kind = '^';

    // Builds the editor over the loaded game data, which must outlive it and lends it the decoded
    // fonts: its own map tiles and the footprints of every map.
    explicit EditMode(const GameData& game_data);
    ~EditMode();
    EditMode(const EditMode&) = delete;
    EditMode& operator=(const EditMode&) = delete;

    // Reads the spot texts of the data folder and installs a FileStorage over <folder>/areas,
    // <folder>/world_layout.json and the history under $HOME/.voren/editor_history (without HOME,
    // <folder>/../build/editor_history).
    void set_paths(const std::string& folder);
    // Installs a storage (or none); the next tick or frame loads everything again from it.
    void set_storage(std::unique_ptr<EditorStorage> new_storage);
    // The nine area themes, in the order the theme buttons step through.
    static const std::vector<std::string>& area_themes();
    // Gives every map of the layout an empty footprint mask, so no chunk is hidden.
    void refresh_tiles();
    // Makes the area the selection and takes its layer and theme.
    void select_area(const std::string& id);
    // Shows a message in the status line for that many ticks.
    void show_status(const std::string& text, std::int32_t ticks = status_ticks);

    // Loading and saving.
    bool load_all();
    // Stores every changed area and the layout, and the shown dressing beside its area once that area
    // is stored as it was dressed.
    void save(bool force);
    bool has_unsaved_changes();
    bool compute_unsaved_changes() const;
    void autosave_tick();
    // Closes what is open, or leaves, asking first when there are unsaved changes.
    void back();

    // The view.
    void to_screen(double x, double y, double z, double& sx, double& sy) const;
    void to_world(double sx, double sy, double z, double& x, double& y) const;
    void zoom_about(std::int32_t new_zoom, double px, double py);
    void centre_on(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t zoom);
    // Where a map group is shown under the current spots view.
    void group_spot(std::size_t group, std::int32_t& x, std::int32_t& y, std::int32_t& layer) const;
    std::vector<TilePlacement> maps_on_layer(std::int32_t layer) const;
    void draw_maps(std::vector<std::uint32_t>& frame);
    std::int32_t draw_layer_maps(std::vector<std::uint32_t>& frame, std::int32_t layer, std::int32_t alpha,
                                 double deadline);

    // Painted areas with their labels; the second adds the labels to `labels` instead.
    void draw_areas(RgbCanvas& canvas) const;
    void draw_areas(RgbCanvas& canvas, std::vector<ViewLabel>& labels) const;
    void draw_cell_grid(RgbCanvas& canvas) const;
    // One area's cells, at the given fill and edge alphas.
    void draw_area_cells(RgbCanvas& canvas, const Area& area, std::int32_t layer_alpha,
                         std::int32_t edge_alpha) const;
    // One marker pin with its label.
    void draw_marker(RgbCanvas& canvas, const Area& area, const AreaPoi& marker) const;

    // The pointer in the work area: a press, the motions that follow and the release, in frame
    // pixels; the modifiers are the input event's.
    void pointer_down(std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t mods);
    void pointer_move(std::int32_t x, std::int32_t y);
    void pointer_up(std::int32_t x, std::int32_t y);
    // The last area on the current layer with a cell or a marker under the point (at the paint level
    // or at its base), or -1.
    std::int32_t area_at(double x, double y) const;
    // The last map group on the current layer whose footprint lies under the point, or -1.
    std::int32_t group_at(double x, double y) const;
    // The area a painting tool acts on (the selected one on the current layer, else the one under
    // the point, else with `create` a new "Area N" there, each selected) as an index, or -1; and the
    // cell under the point in it.
    std::int32_t paint_target(bool create, double x, double y, std::int32_t& column, std::int32_t& row);
    // Where a new area made under the frame point starts: the 128 grid corner below the world point
    // at the paint level's height.
    AreaOffset new_area_origin(double x, double y) const;
    // What the painting tools put down: the current kind, level and theme, or the erase value.
    CellPaint paint_value(bool erase) const;
    // Paints the brush line from the stroke cell to the cell in the selected area.
    void stroke_to(std::int32_t column, std::int32_t row);
    // The cell under a frame point in an area, on its plane of the paint level.
    void cell_under(const Area& area, double x, double y, std::int32_t& column, std::int32_t& row) const;
    // Whether a press there belongs to the interface: a control, the bars or an open side panel.
    bool over_interface(double x, double y) const;

    // Selecting segments. The map groups selected: the primary first, then the further ones.
    std::vector<std::int32_t> selected_groups() const;
    // Selects the map groups on the current, shown layer that the box meets; returns how many.
    std::int32_t select_in_box(bool adds, double x0, double y0, double x1, double y1);
    // Makes the group the primary selection and shows its layer; with `centre` the view moves to it.
    void select_group(std::int32_t index, bool centre);
    // Arranging map groups. The groups joined to one through walkable seams, itself included, sorted;
    // empty for an index outside the groups.
    std::vector<std::int32_t> seam_partners(std::int32_t index) const;
    // The groups a move of this one takes along: its seam partners while `joined`, else itself.
    std::vector<std::int32_t> moving_set(std::int32_t index) const;
    // A press on a map group: it becomes the primary selection and the drag holds it (one undo step).
    void begin_group_drag(std::int32_t index);
    // Moves the dragged groups to the drag target: on the snap grid, or lined up with a seam or a
    // teleporter within reach unless Shift is held.
    void update_group_drag();
    void end_group_drag();
    // Moves the selected area, else the selected map group with its moving set; false when nothing is
    // selected.
    bool nudge_selection(std::int32_t dx, std::int32_t dy);
    // Moves the selection one layer up (+1) or down (-1); false when nothing is selected.
    bool change_layer(std::int32_t delta);

    // The seams of the layout's stitched keys that name two maps, in file order.
    std::vector<SeamRef> list_seams() const;
    // The nearest seam or teleporter position of group g within reach of the unrounded target, the
    // groups in `moving` being no targets; nothing when none lies within max(snap, 384).
    std::optional<SnapTarget> snap_offset(std::int32_t g, const std::vector<std::int32_t>& moving, double tx,
                                          double ty) const;
    // Marks every seam whose groups left its offset as a teleport, and every broken one whose groups
    // sit at it again as walkable; the note for the status line (empty when nothing changed).
    std::string update_seams();

    // The overlap problems of the layout as it would be saved, in the check's order; one record
    // "layout: " + the error, of no group, when the document does not read back.
    std::vector<LayoutProblem> overlap_problems() const;
    // Their texts.
    std::vector<std::string> layout_problems() const;
    // Shows the message with the verdict of the overlap check.
    void report_layout(const std::string& message);
    // The groups named by the overlap problems, computed again only after the document changed.
    const std::set<std::int32_t>& overlapping_groups() const;

    // Putting map groups back at their spot in the Voren (1) or the Baseline (2) layout; each returns
    // whether anything was reset.
    bool reset_group(std::int32_t index, std::int32_t source);
    bool reset_selection(std::int32_t source);
    bool reset_all(std::int32_t source);
    // The shown name of a group: its label, else its name.
    std::string group_label(std::int32_t index) const;

    // The marker dialog for the cell under the point: a new marker, or the one standing there.
    void marker_at(double x, double y);

    // The interface: controls, dialogs and the frame.
    void layout_ui();
    EditorControl& add_control(const std::string& label, std::function<void()> action, bool active,
                               bool enabled, const std::string& tooltip, std::uint32_t swatch = 0);
    EditorControl& add_panel_control(const std::string& label, std::function<void()> action, bool active,
                                     bool enabled, const std::string& tooltip);
    EditorControl& add_area_control(const std::string& label, std::function<void()> action, bool active,
                                    bool enabled, const std::string& tooltip);
    void panel_newline();
    // Offers a button press to the interface; true when the interface used it up.
    bool click(std::int32_t button, double px, double py);
    // Opens a dialog, replacing any open one.
    void open_dialog(EditorDialog opened);
    // A key for the open dialog.
    void dialog_key(const InputEvent& event);
    void draw_interface(RgbCanvas& canvas);
    void draw_dialog(RgbCanvas& canvas);
    // Every control but the dialog fields, in list order; sets hovered_control.
    void draw_controls(RgbCanvas& canvas);
    // The cells a press of the current tool would paint, outlined under the pointer; a rectangle
    // too large to paint shows only its border.
    void draw_tool_preview(RgbCanvas& canvas) const;
    // The layout view: the snap grid, then every map group's outline and label.
    // The labels are added to `labels`, for `draw_view_labels`.
    void draw_groups(RgbCanvas& canvas, std::vector<ViewLabel>& labels) const;
    // The labels in rank order, each kept inside the canvas and off the ones placed before it.
    void draw_view_labels(RgbCanvas& canvas, std::vector<ViewLabel>& labels) const;
    void draw_snap_grid(RgbCanvas& canvas) const;
    void draw_select_box(RgbCanvas& canvas) const;
    // The strip naming the current layer, and the help overlay.
    void draw_layer_strip(RgbCanvas& canvas) const;
    void draw_help(RgbCanvas& canvas) const;
    // The overlay's lines, in order.
    static const std::vector<std::string>& help_lines();
    // What the message line shows: the status message, else the hovered control's tooltip, else what
    // lies under the pointer in the work band; uses the last frame's controls and hovered_control.
    std::string status_line_text() const;
    // "1:8", "4:1" ..., then "  rendering" while tiles are missing and "  unsaved".
    std::string zoom_text();

    // Layers. The name the layout's "layers" object gives the layer, or empty.
    std::string layer_name(std::int32_t layer) const;
    // Layer 0, the current layer and every layer a map group or an area is on, ascending.
    std::vector<std::int32_t> layers_in_use() const;
    // "L1 z256  3g 0a", then two blanks and the name when it has one.
    std::string layer_label(std::int32_t layer) const;
    // Selects the area, takes its layer and theme and centres the view on its cells and markers.
    void select_and_centre_area(const std::string& id);
    // A new area in the middle of the view, on the 128 grid, as one undo step; it becomes the selection.
    void new_area_in_view();

    // The editor bundle at editor_bundle_path(). Export writes the document's bundle through a
    // temporary file, so a failed write keeps the old bundle, and reports "Wrote <path>" or "Could not
    // write <path>" (logging why).
    void export_bundle();
    // Reads the bundle file ("No <path> to load" when it cannot be opened) and imports its text.
    void import_bundle_file();
    // Imports a bundle or a single area text: the imported areas take the stored revisions of their
    // ids (0 when not stored) so that the next save writes them; the last area becomes the selection.
    // False, with "Could not load: " and the reason shown and the document unchanged, on failure.
    bool import_bundle_text(const std::string& text);

    // The dresser preview. True when the process-wide tile kit is loaded, loading it from
    // tilekit_path first when no load was tried yet; a failure is logged once per process.
    bool ensure_tilekit();
    // Why Dress is off while there is no kit, for the status line and the Dress button's hint: the
    // path where no kit was found, or why the kit there does not read.
    std::string no_tilekit_text() const;
    // Dresses the selected area and, when anything could be placed, shows it as the preview.
    void dress_selected();
    // What the Dress button and the d key do: drop a shown preview, else dress the selected area.
    void toggle_dress();
    // Gives the selected area the next dresser seed (one undo step) and redresses a shown preview.
    void new_seed();
    // Whether the preview no longer shows the area: its seed or its file text changed since.
    bool preview_stale(const Area& area) const;
    // Keeps the preview in step with its area (redressing a stale one unless a drag is going on) and
    // draws its picture; the frame calls it after the cell grid.
    void draw_dresser_preview(RgbCanvas& canvas);
    // The report panel over the bottom bar: the first report lines and how many more the log holds;
    // drawn while a preview with a report is shown and neither a dialog nor the help is open.
    void draw_dresser_report(RgbCanvas& canvas);
    // Its layout for this frame's interface; the preview must exist.
    DresserReportPanel dresser_report_panel() const;

    // What the shell calls: every input event, and one tick per world step.
    void handle_event(const InputEvent& event);
    void tick();
    // The key table, for keys and text when no dialog is open.
    void key(const InputEvent& event);
    // Controller buttons and axes.
    void pad_event(const InputEvent& event);
    // Fills the frame (0xAARRGGBB, 320 x 200 times the window scale, at least 2) and reports its size.
    void render(std::vector<std::uint32_t>& frame, std::int32_t& width, std::int32_t& height,
                std::int32_t window_scale);

    // The editor's interface font: game font 6 when there are seven, else font 0, else an empty font.
    const Font& ui_font() const;
    std::size_t area_count() const { return doc.areas.size(); }

    LayoutDocument doc;
    std::int32_t tool = 0;
    char paint_kind = '.';
    std::int32_t brush_round = 0;
    std::int32_t brush_size = 1;
    std::int32_t current_layer = 0;
    std::int32_t paint_level = 0;
    std::string theme = "cave";
    std::string selected_area;
    std::int32_t selected_group = -1;
    bool show_grid = true;
    bool areas_panel = false;
    bool layers_panel = false;
    bool joined = false;
    std::int32_t snap = 512;
    std::int32_t spots_view = 0;
    std::set<std::int32_t> extra_selection;
    std::set<std::int32_t> hidden_layers;
    bool help_shown = false;
    std::string status_text;
    std::int32_t status_frames = 0;

    const GameData& data;
    std::span<const Font> fonts;  // the game data's decoded fonts
    MapTiles tiles;
    std::vector<MapFootprint> footprints;
    std::unique_ptr<EditorStorage> storage;
    std::unique_ptr<EditorStorage> shipped_storage;
    AtlasLayout atlas;
    bool loaded = false;
    bool opened_from_game = false;
    bool leave_requested = false;
    bool autosave = false;
    double tile_budget_ms = 10.0;
    std::int64_t tiles_missing = 0;

    std::int32_t scale = 2;
    std::int32_t view_w = 640, view_h = 400;
    std::int32_t ui_scale = 1;
    double cam_x = 0, cam_y = 0;
    std::int32_t zoom = 3;
    double pointer_x = 320, pointer_y = 200;
    bool pan_up = false, pan_down = false, pan_left = false, pan_right = false;
    bool fast_pan = false;  // Shift at the last key event
    // Left stick x, y, right stick x, y, left and right trigger: the last raw value / 32768.
    std::array<double, 6> pad_axes{};
    bool pad_a_down = false;
    std::int32_t list_scroll = 0;  // the first entry the segment list shows

    std::vector<EditorControl> controls;
    std::int32_t hovered_control = -1;
    std::int32_t panel_left = 0, work_top = 0, work_bottom = 0;
    std::unique_ptr<EditorDialog> dialog;
    DragMode drag = DragMode::none;
    std::int32_t drag_button = 0;
    double press_x = 0, press_y = 0, last_x = 0, last_y = 0;
    std::int32_t stroke_col = 0, stroke_row = 0, anchor_col = 0, anchor_row = 0;
    bool shift_held = false;
    double drag_dx = 0, drag_dy = 0;
    std::int32_t moved_dx = 0, moved_dy = 0;

    std::map<std::string, std::string> saved_area_texts;
    std::map<std::string, std::int32_t> saved_area_revisions;
    std::string saved_layout_text;
    std::int32_t layout_revision = 0;
    bool force_save = false;
    bool layout_replaced = false;
    // A stored layout text that did not read: kept aside before a save overwrites it.
    std::string unreadable_layout;

    std::int32_t hover_group = -1;
    std::vector<std::int32_t> drag_groups;
    std::int32_t drag_start_x = 0, drag_start_y = 0;
    std::string snap_note;
    std::array<std::string, 3> spot_texts;
    double box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;
    bool box_adds = false;
    // The overlap marks and the change count they were computed at; -1 means stale.
    mutable std::set<std::int32_t> overlap_groups;
    mutable std::int32_t overlap_stamp = -1;
    bool autosaving = false;
    std::int32_t autosave_seen_change = 0, autosave_quiet_ticks = 0;
    std::int32_t saved_generation = 0;
    std::int32_t unsaved_cache_change = -1, unsaved_cache_generation = -1;
    bool unsaved_cache = false;
    std::int32_t tick_count = 0;
    std::string tilekit_path;
    std::unique_ptr<DresserPreview> dresser_preview;

    // The footprint of a map, or null when it has none.
    const MapFootprint* footprint_of(std::uint32_t map) const;

private:
    // Row placement of add_control.
    std::int32_t m_row_x = 0, m_row_y = 0;
    void layout_dialog();
    void layout_bars();
    void layout_tool_bar();
    void layout_bottom_bar();
    void layout_layers_panel();
    void layout_segment_list();
    void layout_selection_controls();
    void layout_areas_panel();
    void bar_gap();
    // The panel's first row, below its heading.
    void start_panel(std::int32_t width);
    void undo_button();
    void redo_button();
    void load_stored_areas(EditorStorage& from);
    // The plain keys of a key press that is no repeat.
    void plain_key(const InputEvent& event);
    // Delete with an area selected: asks first, then deletes it as one undo step.
    void ask_to_delete_area();
    void ctrl_key(const InputEvent& event);
    // The press of a painting tool, and the select-and-move press of the others.
    void tool_press(double x, double y);
    void select_press(double x, double y);
    void shift_click(double x, double y);
    void begin_box(bool adds);
    void end_box();
    void end_shape(double x, double y);
};

}  // namespace vr
