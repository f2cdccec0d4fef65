#pragma once
// How the layout view shows a map group: the outline's colour and line, the label's text, and the
// strength of a snap grid line.
#include <cstdint>
#include <string>

#include "layout/world_layout.h"

namespace vr {

enum class OutlineLine { single, double_line, dashed };

struct OutlineStyle {
    std::uint32_t colour = 0;
    std::int32_t alpha = 0;
    OutlineLine line = OutlineLine::single;
};

// What the view knows of a group when it draws it; dl is its shown layer minus the current one.
struct GroupViewState {
    bool selected = false;
    bool hovered = false;  // under the pointer while nothing is dragged
    bool overlapping = false;
    bool unplaced = false;
    std::int32_t dl = 0;
    std::int32_t layer = 0;  // the shown layer
};

// A map group's or area's label as the view would place it: its text, its box on the canvas, the
// box's blend (none at alpha 0) and its rank (0 the selected group or area, 1 the hovered group and the
// current layer's areas, 2 the others), the lower placed first.
struct ViewLabel {
    std::string text;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t colour = 0;
    std::int32_t alpha = 0;
    std::int32_t rank = 2;
};

// Whether the derivation left the group out of its plan: the mark it writes among the group's other
// keys.
bool group_unplaced(const MapGroup& group);
OutlineStyle outline_style(const GroupViewState& state);
// The label text: the group's label behind the prefixes of its state, cut to 44 characters and ".."
// when longer than 46.
std::string group_view_label(const std::string& label, const GroupViewState& state);
// The alpha of grid line number `index`: every fourth line (negative ones too) is strong.
std::int32_t grid_line_alpha(std::int64_t index);

}  // namespace vr
