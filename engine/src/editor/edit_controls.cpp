// The editor's interface controls, rebuilt every frame from the editor's state, and its modal
// dialog: placing controls in rows, the work band between the bars, hit tests and clicks.
#include <algorithm>

#include "editor/edit_mode.h"

namespace vr {

namespace {

// Labels of the Layers panel are never cut below this many characters.
constexpr std::size_t kShortestLabel = 6;

}  // namespace

// Puts a control at the row cursor (m_row_x, m_row_y) and moves the cursor past it. The returned
// reference points into controls, so it holds just until the next control is added. A swatch of 0
// means no colour patch and no extra width.
EditorControl& EditMode::add_control(const std::string& label, std::function<void()> action, bool active,
                                     bool enabled, const std::string& tooltip, std::uint32_t swatch) {
    const std::int32_t s = ui_scale;
    const Font& font = ui_font();
    const std::int32_t h = (font.line_spacing() + 5) * s, g = 2 * s;
    const std::int32_t w = (font.text_width(label) + 8) * s + (swatch ? 9 * s : 0);
    // Wraps when the right edge would pass the margin. At scale 2 in a view 640 wide the limit is
    // 634: a control 96 wide at x 540 would end at 636, so it goes to x 6 on the next row.
    if (m_row_x + w > view_w - 3 * s) {
        m_row_x = 3 * s;
        m_row_y += h + g;
    }
    EditorControl c;
    c.x = m_row_x;
    c.y = m_row_y;
    c.w = w;
    c.h = h;
    c.label = label;
    c.tooltip = tooltip;
    c.action = std::move(action);
    c.active = active;
    c.enabled = enabled;
    c.swatch = swatch;
    controls.push_back(std::move(c));
    m_row_x += w + g;
    return controls.back();
}

// Shortens a label to fit the panel, then hands it to add_area_control. Callers keep the full text
// themselves, since the control holds the shortened one.
EditorControl& EditMode::add_panel_control(const std::string& label, std::function<void()> action, bool active,
                                           bool enabled, const std::string& tooltip) {
    const std::int32_t s = ui_scale;
    const Font& font = ui_font();
    std::int32_t available = view_w - 4 * s - m_row_x - 2 * s;
    // With less than 40 units left, cutting to the rest of the row would leave hardly any text.
    // The label is then measured against a full panel row, and add_area_control wraps it if it
    // does not fit here.
    if (available < 40 * s) available = (view_w - panel_left) - 10 * s;
    // Each step cuts three characters and adds "..": one character shorter.
    std::string text = label;
    // "Corridor" becomes "Corri..", then "Corr..", and stops there at six characters even if that
    // is still too wide.
    while (text.size() > kShortestLabel && (font.text_width(text) + 8) * s > available)
        text = text.substr(0, text.size() - 3) + "..";
    return add_area_control(text, std::move(action), active, enabled, tooltip);
}

// add_control knows just the view's left margin, so a control that wraps lands at the far left,
// outside the panel. This method notices the changed y and moves the control and the row cursor
// back to the panel's edge.
EditorControl& EditMode::add_area_control(const std::string& label, std::function<void()> action, bool active,
                                          bool enabled, const std::string& tooltip) {
    const std::int32_t s = ui_scale;
    const std::int32_t row_y = m_row_y;
    EditorControl& c = add_control(label, std::move(action), active, enabled, tooltip);
    if (c.y != row_y) {
        // It did not fit the rest of the row: the panel's next row starts at the panel's edge.
        c.x = panel_left + 4 * s;
        c.y = row_y + c.h + 2 * s;
        m_row_y = c.y;
    }
    m_row_x = c.x + c.w + 2 * s;
    return c;
}

void EditMode::panel_newline() {
    const std::int32_t s = ui_scale;
    m_row_x = panel_left + 4 * s;
    m_row_y += (ui_font().line_spacing() + 5) * s + 2 * s;
}

// Starts from an empty list. While a dialog is open its controls are the sole ones laid out, so
// the bars behind it have nothing to click.
void EditMode::layout_ui() {
    controls.clear();
    if (dialog) return layout_dialog();
    layout_bars();
}

// The order matters: the tool bar's last row fixes work_top, the bottom bar fixes work_bottom, and
// only then is a panel laid out, because start_panel reads work_top and the upward shift must not
// catch panel controls.
void EditMode::layout_bars() {
    const std::int32_t s = ui_scale;
    const std::int32_t h = (ui_font().line_spacing() + 5) * s;
    m_row_x = m_row_y = 3 * s;
    layout_tool_bar();
    work_top = m_row_y + h + 3 * s;
    const std::int32_t y0 = view_h - 3 * s - h;
    m_row_x = 3 * s;
    m_row_y = y0;
    work_bottom = y0 - 3 * s;
    layout_bottom_bar();
    // A bottom bar of several rows grows upward: its last row stays at the bottom edge.
    const std::int32_t y1 = m_row_y;
    // With a line spacing of 9 at scale 1 a row takes 14 + 2 = 16, so a bar of two rows moves up
    // by 16 and the work band loses 16. The test on y picks out the bottom bar's controls and
    // leaves the tool bar alone.
    if (y1 > y0) {
        for (EditorControl& c : controls)
            if (c.y >= y0 - 1) c.y -= y1 - y0;
        work_bottom -= y1 - y0;
    }
    // With no panel open the left edge equals the view's width, which amounts to a panel of no
    // width.
    panel_left = view_w;
    if (layers_panel)
        layout_layers_panel();
    else if (areas_panel)
        layout_areas_panel();
}

void EditMode::bar_gap() { m_row_x += 5 * ui_scale; }

// The width is in unscaled units and capped at half the view: 200 at scale 2 asks for 400, but a
// view 640 wide gives 320. The first row starts lower than work_top, leaving room for a heading
// line.
void EditMode::start_panel(std::int32_t width) {
    const std::int32_t s = ui_scale;
    panel_left = view_w - std::min(width * s, view_w / 2);
    m_row_x = panel_left + 4 * s;
    m_row_y = work_top + (ui_font().line_spacing() + 8) * s;
}

void EditMode::layout_dialog() {
    const std::int32_t s = ui_scale;
    const Font& font = ui_font();
    work_top = 0;
    work_bottom = view_h;
    const std::int32_t w = std::min(300 * s, view_w - 20 * s);
    // Two rows per field plus four for the rest: two fields make 8 rows, with the fields at rows 2
    // and 4.
    const std::int32_t rows =
        dialog->confirm_only ? 5 : 2 * static_cast<std::int32_t>(dialog->labels.size()) + 4;
    const std::int32_t r = (font.line_spacing() + 4) * s;
    const std::int32_t dh = rows * r;
    const std::int32_t x0 = (view_w - w) / 2, y0 = (view_h - dh) / 2;
    const std::int32_t h = (font.line_spacing() + 5) * s;
    m_row_x = x0 + 8 * s;
    m_row_y = y0 + dh - h - 6 * s;
    add_control(dialog->ok_label, [this] {
        // The callback and the values are copied out before the reset destroys the dialog that
        // owns them. Resetting first also lets the callback open another dialog, which would be
        // lost if the reset came afterwards.
        auto on_ok = dialog->on_ok;
        const std::vector<std::string> values = dialog->values;
        dialog.reset();
        if (on_ok) on_ok(values);
    }, false, true, "");
    if (!dialog->second_label.empty())
        add_control(dialog->second_label, [this] {
            auto on_second = dialog->on_second;
            dialog.reset();
            if (on_second) on_second();
        }, false, true, "");
    add_control("Cancel", [this] { dialog.reset(); }, false, true, "");
    for (std::size_t i = 0; i < dialog->labels.size(); ++i) {
        EditorControl field;
        field.x = x0 + 8 * s;
        field.y = y0 + r * static_cast<std::int32_t>(2 * i + 2);
        field.w = w - 16 * s;
        field.h = r;
        field.label = kFieldLabel;
        field.action = [this, i] {
            if (dialog) dialog->focus = static_cast<std::int32_t>(i);
        };
        controls.push_back(std::move(field));
    }
}

// Returns true when the interface takes the click, so that it does not reach the map. An open
// dialog takes every click, inside its box or not, with any button; otherwise the interface takes
// clicks over itself but acts on the left button alone.
bool EditMode::click(std::int32_t button, double px, double py) {
    const auto contains = [px, py](const EditorControl& c) {
        return c.x <= px && px < c.x + c.w && c.y <= py && py < c.y + c.h;
    };
    if (dialog) {
        for (const EditorControl& c : controls)
            if (contains(c) && c.enabled && c.action) {
                // The action is copied before it runs, because it may change the interface state,
                // and a rebuilt controls list would destroy the function while it is still
                // running.
                const std::function<void()> run = c.action;
                run();
                break;
            }
        return true;
    }
    if (!over_interface(px, py)) return false;
    const auto hit = std::find_if(controls.begin(), controls.end(), contains);
    if (button != kButtonLeft || hit == controls.end()) return true;
    if (hit->enabled && hit->action) {
        const std::function<void()> run = hit->action;
        run();
    } else if (!hit->tooltip.empty()) {
        show_status(hit->tooltip);
    }
    return true;
}

// There is one dialog at a time: opening a second one destroys the first with its callbacks.
void EditMode::open_dialog(EditorDialog opened) {
    dialog = std::make_unique<EditorDialog>(std::move(opened));
}

}  // namespace vr
