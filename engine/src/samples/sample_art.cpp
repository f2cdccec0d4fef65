#include "samples/sample_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

namespace vr::kit {

namespace {

struct Base {
    int r, g, b;
};

// The brightest colour of ramps 1 to 15, in 6-bit channels.
constexpr std::array<Base, 15> ramp_bases = {{
    {63, 63, 63},
    {63, 12, 10},
    {20, 58, 16},
    {14, 24, 63},
    {63, 54, 14},
    {50, 32, 14},
    {63, 46, 34},
    {44, 44, 50},
    {28, 48, 18},
    {46, 20, 58},
    {63, 36, 8},
    {16, 56, 60},
    {63, 34, 46},
    {10, 40, 36},
    {40, 26, 18},
}};

// The translucent colours 8 to 14 as they show when drawn without their tables.
constexpr std::array<Base, 7> translucent = {{
    {6, 6, 10},
    {10, 10, 14},
    {20, 20, 24},
    {20, 30, 50},
    {50, 14, 14},
    {14, 44, 18},
    {56, 56, 44},
}};

int ramp_of(std::uint8_t index) {
    return index / 16;
}
int shade_of(std::uint8_t index) {
    return index % 16;
}

// The same ramp, `steps` shades lighter (negative: darker), clamped; ramp 0's greys count as ramp 1.
std::uint8_t shift_shade(std::uint8_t index, int steps) {
    int ramp = ramp_of(index);
    int shade = shade_of(index);
    if (ramp == 0) {
        if (index >= 8 && index <= 14) return index;
        ramp = 1;
        shade = index == 15 ? 15 : index * 2;
    }
    // 255 is the transparent index, so the last ramp stops at shade 14.
    const int top = ramp == 15 ? 14 : 15;
    return static_cast<std::uint8_t>(ramp * 16 + std::clamp(shade + steps, 0, top));
}

std::uint8_t tint(std::uint8_t index, Ramp ramp) {
    const int shade = ramp_of(index) == 0 ? std::min(15, index * 2) : shade_of(index);
    return colour(ramp, shade);
}

}  // namespace

PaletteDesc sample_palette() {
    PaletteDesc p;
    std::set<int> used;
    auto put = [&](int index, Base c) {
        // Nudge blue, then green, until the colour is new, so no two indices show alike.
        for (int tries = 0; used.count(c.r << 12 | c.g << 6 | c.b) != 0; ++tries)
            (tries % 2 ? c.g : c.b) = (tries % 2 ? c.g + 1 : c.b + 1) & 63;
        used.insert(c.r << 12 | c.g << 6 | c.b);
        p.colours[index] = {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                            static_cast<std::uint8_t>(c.b)};
    };
    put(0, {0, 0, 0});
    for (int i = 1; i <= 7; ++i) put(i, {i * 3, i * 3, i * 3 + 1});
    for (int i = 0; i < 7; ++i) put(8 + i, translucent[i]);
    put(15, {63, 63, 63});
    for (int ramp = 1; ramp < 16; ++ramp) {
        const Base b = ramp_bases[ramp - 1];
        for (int s = 0; s < 16; ++s) {
            const int index = ramp * 16 + s;
            if (index == 255) {
                put(index, {63, 0, 63});  // the transparent index; loud if it ever shows
                continue;
            }
            put(index, {b.r * (s + 2) / 17, b.g * (s + 2) / 17, b.b * (s + 2) / 17});
        }
    }
    return p;
}

XformPalDesc sample_xformpal() {
    XformPalDesc x;
    for (int i = 0; i < 256; ++i) {
        const auto d = static_cast<std::uint8_t>(i);
        x.tables[0][i] = d;
        x.tables[1][i] = (i >= 8 && i <= 14) ? static_cast<std::uint8_t>(i - 7) : 0xFF;
        x.tables[2][i] = shift_shade(d, -6);  // shadow
        x.tables[3][i] = shift_shade(d, -4);
        x.tables[4][i] = shift_shade(d, -2);
        x.tables[5][i] = tint(d, Ramp::blue);  // glass
        x.tables[6][i] = tint(d, Ramp::red);
        x.tables[7][i] = tint(d, Ramp::green);
        x.tables[8][i] = shift_shade(d, 4);
    }
    return x;
}

FrameDesc art_frame(const std::vector<std::string>& rows, const std::map<char, std::uint8_t>& legend,
                    std::int32_t x_offset, std::int32_t y_offset) {
    FrameDesc f;
    f.height = static_cast<std::int32_t>(rows.size());
    f.width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
    f.x_offset = x_offset;
    f.y_offset = y_offset;
    for (const std::string& row : rows) {
        if (static_cast<std::int32_t>(row.size()) != f.width)
            throw std::invalid_argument("art rows differ in length");
        for (char c : row) {
            if (c == '.') {
                f.pixels.push_back(kTransparent);
                continue;
            }
            auto it = legend.find(c);
            if (it == legend.end())
                throw std::invalid_argument(std::string("no colour for art character ") + c);
            f.pixels.push_back(it->second);
        }
    }
    f.compression = ShapeCompression::runs;
    return f;
}

FrameDesc iso_box_frame(std::int32_t fx, std::int32_t fy, std::int32_t fz, const BoxStyle& style) {
    // Screen position of a world offset (dx, dy, dz) from the reference corner: x = (dx − dy) / 4,
    // y = (dx + dy) / 8 − dz; the box spans dx in [−fx, 0], dy in [−fy, 0], dz in [0, fz].
    FrameDesc f;
    f.x_offset = fx / 4;
    f.y_offset = (fx + fy) / 8 + fz;
    f.width = (fx + fy) / 4 + 1;
    f.height = f.y_offset + 1;
    f.pixels.assign(static_cast<std::size_t>(f.width) * f.height, kTransparent);
    f.compression = ShapeCompression::runs;

    auto within = [](double v, double lo, double hi) { return v >= lo - 0.01 && v <= hi + 0.01; };
    auto edge = [](double v, double lo, double hi, double w) { return v < lo + w || v > hi - w; };
    for (std::int32_t py = 0; py < f.height; ++py) {
        for (std::int32_t px = 0; px < f.width; ++px) {
            const double sx = px - f.x_offset;
            const double sy = py - f.y_offset;
            std::uint8_t out = kTransparent;
            // Top face at dz = fz.
            const double tdx = 2 * sx + 4 * (sy + fz);
            const double tdy = 4 * (sy + fz) - 2 * sx;
            if (within(tdx, -fx, 0) && within(tdy, -fy, 0)) {
                int shade = 12;
                if (style.pattern == BoxPattern::tiles) {
                    const bool grout = std::fmod(-tdx, 32.0) < 3 || std::fmod(-tdy, 32.0) < 3;
                    shade = grout
                                ? 8
                                : ((static_cast<int>(-tdx / 32) + static_cast<int>(-tdy / 32)) % 2 ? 11 : 12);
                } else if (style.pattern == BoxPattern::planks) {
                    shade = std::fmod(-tdy, 16.0) < 2 ? 8 : 11;
                }
                if (edge(tdx, -fx, 0, 2) || edge(tdy, -fy, 0, 2)) shade -= 2;
                out = colour(style.top, shade);
            } else {
                // The +y face (dy = 0) shows left of the reference corner, the +x face (dx = 0) right of it.
                const bool left_side = sx <= 0;
                const double along = left_side ? 4 * sx : -4 * sx;  // dx or dy, 0 at the corner
                const double dz = (left_side ? sx / 2 : -sx / 2) - sy;
                const double extent = left_side ? fx : fy;
                if (within(along, -extent, 0) && within(dz, 0, fz)) {
                    int shade = left_side ? 9 : 6;
                    if (style.pattern == BoxPattern::bricks) {
                        const int course = static_cast<int>(dz / 8);
                        const double joint = std::fmod(-along + (course % 2) * 16, 32.0);
                        if (std::fmod(dz, 8.0) < 1 || joint < 2) shade -= 3;
                    } else if (style.pattern == BoxPattern::planks) {
                        if (std::fmod(dz, 6.0) < 1) shade -= 3;
                    }
                    if (edge(along, -extent, 0, 2) || edge(dz, 0, fz, 1)) shade -= 2;
                    out = colour(left_side ? style.left : style.right, std::max(shade, 0));
                }
            }
            f.pixels[static_cast<std::size_t>(py) * f.width + px] = out;
        }
    }
    return f;
}

namespace {

using Art = std::vector<std::string>;

const Art front_body = {
    "...hhhhh...", "..hhhhhhh..", "..hsesesh..", "..hsssssh..", "...sssss...", "....sss....", ".ttttttttt.",
    "sttttttttts", "sttttttttts", "s.ttttttt.s", "s.ttttttt.s", "s.bbbbbbb.s", "..ppppppp..", "..ppp.ppp..",
};
const Art back_body = {
    "...hhhhh...", "..hhhhhhh..", "..hhhhhhh..", "..hhhhhhh..", "...hhhhh...", "....sss....", ".ttttttttt.",
    "sttttttttts", "sttttttttts", "s.ttttttt.s", "s.ttttttt.s", "s.bbbbbbb.s", "..ppppppp..", "..ppp.ppp..",
};
const Art side_body = {
    "...hhhhh...", "..hhhhhhs..", "..hhhssse..", "..hhsssss..", "...hssss...", "....sss....", "...ttttt...",
    "...ttttt...", "...tsttt...", "...tsttt...", "...tsttt...", "...bsbbb...", "...ppppp...", "...ppppp...",
};
const Art front_stand = {"..pp...pp..", "..pp...pp..", "..pp...pp..",
                         "..pp...pp..", "..ff...ff..", ".fff...fff."};
const Art front_step = {"..pp...pp..", "..pp...pp..", "..pp...pp..",
                        "..ff...pp..", ".fff...pp..", ".......fff."};
const Art side_stand = {"....pp.....", "....pp.....", "....pp.....",
                        "....pp.....", "....ff.....", "....ffff..."};
const Art side_stride = {"...pp.pp...", "...pp..pp..", "..pp...pp..",
                         "..pp....pp.", "..ff....ff.", ".fff....fff"};

Art mirrored(Art art) {
    for (std::string& row : art) std::reverse(row.begin(), row.end());
    return art;
}

Art joined(const Art& a, const Art& b) {
    Art out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Turned a quarter clockwise: the top row becomes the right column.
Art turned(const Art& art) {
    Art out(art.empty() ? 0 : art[0].size(), std::string(art.size(), '.'));
    for (std::size_t r = 0; r < art.size(); ++r)
        for (std::size_t c = 0; c < art[r].size(); ++c) out[c][art.size() - 1 - r] = art[r][c];
    return out;
}

const Art kneeling_legs = {"..ff...ff..", ".fff...fff."};

}  // namespace

ShapeDesc character_shape(const CharacterLook& look) {
    const std::map<char, std::uint8_t> legend = {{'h', look.hair},  {'s', look.skin}, {'e', look.eyes},
                                                 {'t', look.tunic}, {'b', look.belt}, {'p', look.legs},
                                                 {'f', look.boots}};
    // The feet stand on the middle of a 64 × 64 footprint, 8 pixels above the reference corner.
    constexpr std::int32_t x_offset = 5;
    constexpr std::int32_t y_offset = 20 + 6;
    ShapeDesc shape;
    for (int dir = 0; dir < 8; ++dir) {
        // 0 faces away (screen up-right), 1 and 2 right, 3 and 4 towards the viewer, 5 and 6 left, 7 away.
        const bool away = dir == 0 || dir == 7;
        const bool front = dir == 3 || dir == 4;
        const bool left = dir == 5 || dir == 6;
        Art body = away ? back_body : front ? front_body : side_body;
        Art stand = away || front ? front_stand : side_stand;
        Art step_a = away || front ? front_step : side_stride;
        Art step_b = away || front ? mirrored(front_step) : side_stride;
        if (left) {
            body = mirrored(body);
            stand = mirrored(stand);
            step_a = mirrored(step_a);
            step_b = mirrored(step_b);
        }
        for (const Art* legs : {&stand, &step_a, &stand, &step_b, &stand})
            shape.frames.push_back(art_frame(joined(body, *legs), legend, x_offset, y_offset));
    }
    // Kneeling, the feet where they stood; then lying across the middle of the footprint, head to the right.
    const Art kneeling = joined(front_body, kneeling_legs);
    shape.frames.push_back(art_frame(kneeling, legend, x_offset,
                                     y_offset - static_cast<std::int32_t>(front_stand.size() - kneeling_legs.size())));
    const Art lying = turned(joined(front_body, front_stand));
    shape.frames.push_back(art_frame(lying, legend, static_cast<std::int32_t>(lying[0].size()) / 2,
                                     static_cast<std::int32_t>(lying.size()) + 3));
    return shape;
}

namespace {

// A 5 × 7 glyph per printable character from the blank (32) to '~' (126): five column bytes, bit 0 the
// top row.
constexpr std::array<std::array<std::uint8_t, 5>, 95> glyph_columns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x32}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x04, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x08, 0x54, 0x54, 0x54, 0x3C},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x00, 0x7F, 0x10, 0x28, 0x44}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x02, 0x01, 0x02, 0x04, 0x02},
}};

FrameDesc glyph_frame(const std::array<std::uint8_t, 5>& columns, std::uint8_t ink, std::uint8_t shadow,
                      int spacing) {
    // Trim empty columns on both sides so narrow letters take less room; the blank keeps three.
    int first = 0;
    int last = 4;
    while (first <= last && columns[first] == 0) ++first;
    while (last >= first && columns[last] == 0) --last;
    FrameDesc f;
    if (first > last) {
        f.width = 3 + spacing;
        f.height = 8;
        f.pixels.assign(static_cast<std::size_t>(f.width) * 8, kTransparent);
        return f;
    }
    const int ink_width = last - first + 1;
    f.width = ink_width + 1 + spacing;  // the shadow column and the spacing
    f.height = 8;             // seven rows and the shadow row
    f.pixels.assign(static_cast<std::size_t>(f.width) * f.height, kTransparent);
    auto at = [&](int x, int y) -> std::uint8_t& {
        return f.pixels[static_cast<std::size_t>(y) * f.width + x];
    };
    for (int c = 0; c < ink_width; ++c)
        for (int r = 0; r < 7; ++r)
            if (columns[first + c] >> r & 1) {
                at(c, r) = ink;
                if (at(c + 1, r + 1) == kTransparent) at(c + 1, r + 1) = shadow;
            }
    // Ink wins over a neighbour's shadow.
    for (int c = 0; c < ink_width; ++c)
        for (int r = 0; r < 7; ++r)
            if (columns[first + c] >> r & 1) at(c, r) = ink;
    return f;
}

}  // namespace

std::int32_t art_text_width(std::string_view text) {
    std::int32_t w = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        w += glyph_frame(glyph_columns[byte < 32 || byte > 126 ? 0 : byte - 32], 0, 0, 1).width;
    }
    return w;
}

void draw_art_text(FrameDesc& f, std::int32_t x, std::int32_t y, std::string_view text, std::uint8_t ink,
                   std::uint8_t shadow) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const FrameDesc g = glyph_frame(glyph_columns[byte < 32 || byte > 126 ? 0 : byte - 32], ink, shadow, 1);
        for (std::int32_t r = 0; r < g.height; ++r)
            for (std::int32_t col = 0; col < g.width; ++col) {
                const std::uint8_t p = g.pixels[static_cast<std::size_t>(r * g.width + col)];
                const std::int32_t px = x + col, py = y + r;
                if (p != kTransparent && px >= 0 && px < f.width && py >= 0 && py < f.height)
                    f.pixels[static_cast<std::size_t>(py * f.width + px)] = p;
            }
        x += g.width;
    }
}

ShapeDesc font_shape(std::uint8_t ink, std::uint8_t shadow, int spacing) {
    ShapeDesc shape;
    for (int c = 0; c < 127; ++c) {
        const auto& columns = glyph_columns[c < 32 ? 0 : c - 32];
        shape.frames.push_back(glyph_frame(columns, ink, shadow, spacing));
    }
    return shape;
}

ShapeDesc cursor_shape() {
    const std::map<char, std::uint8_t> legend = {{'k', colour(Ramp::system, 0)},
                                                 {'w', colour(Ramp::system, 15)},
                                                 {'r', colour(Ramp::red, 12)},
                                                 {'g', colour(Ramp::gold, 13)}};
    const FrameDesc pointer =
        art_frame({"k........", "kk.......", "kwk......", "kwwk.....", "kwwwk....", "kwwwwk...", "kwwwwwk..",
                   "kwwwwwwk.", "kwwwwkkkk", "kwkwwk...", "kk.kwwk..", "k...kwwk.", ".....kk.."},
                  legend, 0, 0);
    const FrameDesc refusal = art_frame({"rr.....rr", "rrr...rrr", ".rrr.rrr.", "..rrrrr..", "...rrr...",
                                         "..rrrrr..", ".rrr.rrr.", "rrr...rrr", "rr.....rr"},
                                        legend, 4, 4);
    const FrameDesc crosshair = art_frame(
        {"...g...", "...g...", ".......", "gg.k.gg", ".......", "...g...", "...g..."}, legend, 3, 3);
    // The aiming cross-hair lies over figures and floors of every shade: gold arms and centre dot, each
    // ringed in black, as large as the pointer, with a gap around the dot that keeps the aimed pixel clear.
    const FrameDesc aim = art_frame({"......kkk......", "......kgk......", "......kgk......", "......kgk......",
                                     "......kkk......", "...............", "kkkkk..k..kkkkk", "kgggk.kgk.kgggk",
                                     "kkkkk..k..kkkkk", "...............", "......kkk......", "......kgk......",
                                     "......kgk......", "......kgk......", "......kkk......"},
                                    legend, 7, 7);
    // One arrow per direction, pointing the way the world's directions show on screen.
    const std::array<std::vector<std::string>, 8> arrows = {{
        {"..kkkk", "...wwk", "..wkwk", ".wk..k", "wk....", "k....."},  // up-right
        {"...k..", "...kk.", "kwwwwk", "kwwwwk", "...kk.", "...k.."},  // right
        {"k.....", "wk....", ".wk..k", "..wkwk", "...wwk", "..kkkk"},  // down-right
        {"..kk..", "..kk..", "..kk..", "kwwwwk", ".kwwk.", "..kk.."},  // down
        {".....k", "....kw", "k..kw.", "kwkw..", "kww...", "kkkk.."},  // down-left
        {"..k...", ".kk...", "kwwwwk", "kwwwwk", ".kk...", "..k..."},  // left
        {"kkkk..", "kww...", "kwkw..", "k..kw.", "....kw", ".....k"},  // up-left
        {"..kk..", ".kwwk.", "kwwwwk", "..kk..", "..kk..", "..kk.."},  // up
    }};
    ShapeDesc shape;
    for (int i = 0; i < 48; ++i) {
        if (i < 8)
            shape.frames.push_back(art_frame(arrows[i], legend, 3, 3));
        else if (i == 36)
            shape.frames.push_back(pointer);
        else if (i == 40)
            shape.frames.push_back(refusal);
        else if (i == 34)
            shape.frames.push_back(aim);
        else
            shape.frames.push_back(crosshair);
    }
    return shape;
}

FrameDesc panel_frame(std::int32_t w, std::int32_t h, Ramp ramp) {
    FrameDesc f;
    f.width = w;
    f.height = h;
    f.compression = ShapeCompression::runs;
    f.pixels.resize(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const int border = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
            const int shade = border == 0 ? 2 : border < 3 ? 10 - border : border == 3 ? 4 : 7 + (x + y) % 2;
            f.pixels[static_cast<std::size_t>(y) * w + x] = colour(ramp, shade);
        }
    return f;
}

}  // namespace vr::kit
