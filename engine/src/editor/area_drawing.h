#pragma once
// The pixel primitives of the editor's world-space drawing, and the colours of cell kinds.
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

class RgbCanvas;

// Fills the convex quadrilateral with corners in order: opaque for alpha 255 and above, else blended.
// A shape less than a pixel high or wide still gets its one row or column.
void fill_quad(RgbCanvas& canvas, const double xs[4], const double ys[4], std::uint32_t colour, std::int32_t alpha);
// A Bresenham line between the floored ends, at most 8000 points, opaque or blended as fill_quad.
void blend_line(RgbCanvas& canvas, std::uint32_t colour, std::int32_t alpha, double x0, double y0, double x1,
                double y1);
struct AreaPoi;

// The text beside a marker's pin: its note (its id when the note is empty), cut to 26 characters and
// ".." from 29 on, then its tags in brackets.
std::string marker_label(const AreaPoi& marker);
// The texts joined with ", ".
std::string join_tags(const std::vector<std::string>& texts);
// The colour of a cell kind (and of the height brush '^'), 0xAARRGGBB.
std::uint32_t kind_colour(char kind);
// Each colour channel times percent / 100, alpha kept.
std::uint32_t scale_colour(std::uint32_t colour, std::uint32_t percent);
// One pixel blended towards the colour by alpha / 255, made opaque; alpha 255 and above writes it.
void blend_pixel_at(RgbCanvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t colour, std::int32_t alpha);

}  // namespace vr
