/*
 * Draws the sample game's window pictures pixel by pixel and builds its helmet, scrambled texts
 * and intro movie in memory. Small helpers make a canvas, fill rectangles and wrap frames into a
 * shape; the builders put the results into the SampleGameDesc they are given, under fixed numbers.
 * Colour 255 is the transparent one, so a canvas filled with it starts out empty. The movie stands
 * apart: it is returned as a Flex whose entries are packed here byte by byte.
 */
#include "samples/sample_windows.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "gamedata/scrambled_text.h"
#include "samples/sample_art.h"
#include "samples/sample_game.h"

namespace vr::kit {
namespace {

using namespace sample;

// The menu book's paper: dark enough that the fonts' light letters and dark shadows both show on it.
constexpr std::uint8_t kPaper = colour(Ramp::gold, 9);

FrameDesc filled(std::int32_t w, std::int32_t h, std::uint8_t c) {
    FrameDesc f;
    f.width = w;
    f.height = h;
    f.pixels.assign(static_cast<std::size_t>(w * h), c);
    return f;
}

// Each pixel is checked against the frame, so a rectangle that hangs over an edge is cut off there
// rather than written into a neighbouring row or past the buffer.
void rect(FrameDesc& f, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t c) {
    for (std::int32_t r = y; r < y + h; ++r)
        for (std::int32_t col = x; col < x + w; ++col)
            if (r >= 0 && r < f.height && col >= 0 && col < f.width)
                f.pixels[static_cast<std::size_t>(r * f.width + col)] = c;
}

ShapeDesc frames_of(std::vector<FrameDesc> frames) {
    ShapeDesc s;
    s.frames = std::move(frames);
    return s;
}

// The paperdoll: a stone panel with a figure whose head is where a helmet is worn.
FrameDesc paperdoll_picture() {
    FrameDesc f = panel_frame(152, 112, Ramp::stone);
    const std::uint8_t skin = colour(Ramp::skin, 10);
    const std::uint8_t cloth = colour(Ramp::blue, 7);
    const std::uint8_t legs = colour(Ramp::leather, 6);
    rect(f, 42, 26, 10, 11, skin);   // head
    rect(f, 36, 38, 22, 30, cloth);  // body
    rect(f, 28, 40, 8, 26, skin);    // arms
    rect(f, 58, 40, 8, 26, skin);
    rect(f, 38, 68, 8, 34, legs);    // legs
    rect(f, 48, 68, 8, 34, legs);
    // The backpack on the figure's right.
    rect(f, 64, 44, 16, 20, colour(Ramp::leather, 8));
    rect(f, 66, 46, 12, 3, colour(Ramp::leather, 11));
    return f;
}

// Three by five digits for the diary's slot numbers.
FrameDesc digit(const std::string& glyphs) {
    // Each string is five rows of three pixels, top row first, with 1 for ink: 7 is 111 001 001
    // 001 001.
    static const char* font[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                   "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                   "111101111101111", "111101111001111"};
    // Three columns of ink and one of space per digit, so "10" is 8 pixels wide; of the 7 rows,
    // the first and last stay transparent.
    const std::int32_t w = static_cast<std::int32_t>(glyphs.size()) * 4;
    FrameDesc f = filled(w, 7, 255);
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        // The character gives the index into the table, so glyphs may hold only the digits 0 to 9.
        const char* bits = font[glyphs[g] - '0'];
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (bits[r * 3 + c] == '1') rect(f, static_cast<std::int32_t>(g) * 4 + c, r + 1, 1, 1, colour(Ramp::system, 2));
    }
    return f;
}

// The menu book's entries by code, as the book names them.
const char* const kMenuEntries[8] = {"Intro Movie", "Load Diary", "Save Diary", "Options",
                                     "Credits",     "Quit",       "Quotes",     "End Game"};

// A button: a framed panel with its word in the middle.
FrameDesc button(std::int32_t w, std::int32_t h, Ramp ramp, const char* word) {
    FrameDesc f = panel_frame(w, h, ramp);
    draw_art_text(f, (w - art_text_width(word)) / 2 + 1, (h - 8) / 2 + 1, word, colour(Ramp::system, 15),
                  colour(Ramp::system, 1));
    return f;
}

// The title on the book's left page: the game's name over an arch of stones.
FrameDesc title_picture() {
    constexpr std::int32_t w = 100, h = 92;
    FrameDesc f = filled(w, h, 255);
    const std::uint8_t ink = colour(Ramp::wood, 2), shadow = colour(Ramp::gold, 13);
    for (const auto& [line, y] : {std::pair{"U8 LUMEN", 4}, {"ARCH", 15}})
        draw_art_text(f, (w - art_text_width(line)) / 2, y, line, ink, shadow);
    const char* sub = "a sample game";
    draw_art_text(f, (w - art_text_width(sub)) / 2, 80, sub, colour(Ramp::wood, 4), shadow);
    // The arch: two pillars and a half ring of stones, lit from the left.
    for (std::int32_t y = 30; y < 76; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // Distances are taken from the arch's centre at (50, 52). From there up, a pixel
            // belongs to the ring when it is 15 to 23 away, compared as squares to avoid a root;
            // below, the pillars cover the columns 15 to 23 to either side, so they meet the ends
            // of the ring.
            const std::int32_t dx = x - w / 2, dy = y - 52;
            const std::int32_t r2 = dx * dx + dy * dy;
            const bool ring = dy <= 0 && r2 >= 15 * 15 && r2 <= 23 * 23;
            const bool pillar = dy > 0 && std::abs(dx) >= 15 && std::abs(dx) <= 23;
            if (!ring && !pillar) continue;
            // Pillars get a joint every sixth row. In the ring the remainder picks squared
            // distances 291 to 296, 388 to 393 and 485 to 490, which gives thin arcs that follow
            // the curve.
            const bool joint = pillar ? (y % 6 == 0) : (r2 % 97 < 6);
            const int shade = joint ? 4 : dx < 0 ? 10 : 7;
            f.pixels[static_cast<std::size_t>(y * w + x)] = colour(Ramp::stone, shade);
        }
    return f;
}

void add_menu_book(SampleGameDesc& g) {
    FrameDesc book = panel_frame(300, 150, Ramp::leather);
    rect(book, 10, 6, 135, 138, kPaper);
    rect(book, 155, 6, 135, 138, kPaper);
    g.gumps.set(35, frames_of({book}));
    g.gumps.set(32, frames_of({title_picture()}));
    std::vector<FrameDesc> entries;
    for (const char* word : kMenuEntries)
        for (int selected = 0; selected < 2; ++selected) {
            // Two frames per entry, plain then selected, so entry i has frames 2i and 2i + 1:
            // Options, the fourth, has 6 and 7.
            FrameDesc e = filled(100, 11, 255);
            if (selected) rect(e, 0, 0, 100, 11, colour(Ramp::red, 7));
            draw_art_text(e, 4, 2, word, selected ? colour(Ramp::system, 15) : colour(Ramp::wood, 2),
                          selected ? colour(Ramp::system, 1) : colour(Ramp::gold, 13));
            entries.push_back(e);
        }
    g.gumps.set(37, frames_of(entries));
    FrameDesc left = filled(20, 16, 255);
    FrameDesc right = filled(20, 16, 255);
    for (int r = 0; r < 16; ++r) {
        // Row r is 16 - r wide. The left triangle starts at column 0 and the right one ends at
        // column 19, so they mirror each other.
        rect(left, 0, r, 16 - r, 1, colour(Ramp::wood, 5));
        rect(right, 4 + r, r, 16 - r, 1, colour(Ramp::wood, 5));
    }
    g.gumps.set(34, frames_of({left, right}));
    std::vector<FrameDesc> digits;
    for (int n = 1; n <= 9; ++n) digits.push_back(digit(std::to_string(n)));
    digits.push_back(digit("10"));
    g.gumps.set(36, frames_of(digits));
    g.gumps.set(46, frames_of({panel_frame(20, 10, Ramp::wood)}));
}

void add_prompt(SampleGameDesc& g) {
    g.gumps.set(17, frames_of({panel_frame(125, 67, Ramp::stone)}));
    const char* question = "Quit the game?";
    FrameDesc words = filled(art_text_width(question), 8, 255);
    draw_art_text(words, 0, 0, question, colour(Ramp::system, 15), colour(Ramp::system, 1));
    g.gumps.set(18, frames_of({words}));
    g.gumps.set(47, frames_of({button(30, 12, Ramp::green, "Yes"), button(30, 12, Ramp::gold, "Yes")}));
    g.gumps.set(50, frames_of({button(30, 12, Ramp::red, "No"), button(30, 12, Ramp::gold, "No")}));
    g.gumps.set(38, frames_of({panel_frame(14, 10, Ramp::blue), panel_frame(14, 10, Ramp::cyan)}));
}

}  // namespace

// The quantity slider: its question over the row of controls, the arrows and OK in words.
void add_slider_art(SampleGameDesc& g) {
    FrameDesc panel = panel_frame(194, 47, Ramp::stone);
    const char* question = "How many?";
    draw_art_text(panel, (194 - art_text_width(question)) / 2, 5, question, colour(Ramp::system, 15),
                  colour(Ramp::system, 1));
    g.gumps.set(slider_gump, frames_of({panel}));
    g.gumps.set(slider_ok_gump, frames_of({button(26, 12, Ramp::green, "OK"), button(26, 12, Ramp::teal, "OK")}));
    g.gumps.set(slider_minus_gump, frames_of({button(12, 12, Ramp::red, "<")}));
    g.gumps.set(slider_plus_gump, frames_of({button(12, 12, Ramp::blue, ">")}));
    g.gumps.set(slider_thumb_gump, frames_of({panel_frame(10, 12, Ramp::gold)}));
}

namespace {

// Joins the lines with a zero byte between neighbours and none after the last, so A and B give A,
// 0, B. The scramble then runs over the joined bytes, separators included.
Bytes scrambled(const std::vector<std::string>& lines) {
    Bytes plain;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) plain.push_back(0);
        plain.insert(plain.end(), lines[i].begin(), lines[i].end());
    }
    return apply_text_scramble(plain, unverified_text_scramble);
}

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A frame object of w × h pixels of colour c at (x, y), compressed runs.
Bytes square(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t c) {
    Bytes b;
    for (std::uint32_t v : {2u, 1u, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)}) put16(b, v);
    // The position goes in negated, in two's complement: x = 40 becomes -40, stored as 65496.
    put16(b, static_cast<std::uint16_t>(-x));
    put16(b, static_cast<std::uint16_t>(-y));
    const std::size_t table = b.size();
    b.resize(table + 2u * static_cast<std::size_t>(h));
    for (std::int32_t row = 0; row < h; ++row) {
        const std::size_t at = table + 2u * static_cast<std::size_t>(row);
        // Counted from the row's own table entry, not from the frame's start. For the 320 × 200
        // picture, row 0 gets 400, the size of the table, and each later row 7 more: 9 bytes of
        // data less the 2 by which its entry moves on.
        const std::size_t offset = b.size() - at;
        b[at] = static_cast<std::uint8_t>(offset);
        b[at + 1] = static_cast<std::uint8_t>(offset >> 8);
        for (std::int32_t left = w; left > 0;) {
            // A run's count has seven bits, as the low bit of the length byte marks one colour for
            // the whole span. A width of 320 becomes runs of 127, 127 and 66 with length bytes
            // 255, 255 and 133.
            const std::int32_t n = left < 127 ? left : 127;
            b.push_back(0);
            b.push_back(static_cast<std::uint8_t>(2 * n + 1));
            b.push_back(c);
            left -= n;
        }
    }
    return b;
}

}  // namespace

void add_window_art(SampleGameDesc& g) {
    g.gumps.set(paperdoll_gump, frames_of({paperdoll_picture()}));
    // Pages are kept at the gump's number less one, so the list must be at least paperdoll_gump
    // long before the entry is set; a longer list is left alone.
    if (g.gump_pages.size() < paperdoll_gump) g.gump_pages.resize(paperdoll_gump);
    g.gump_pages[paperdoll_gump - 1] = {8, 8, 78, 108};
    add_menu_book(g);
    add_prompt(g);

    const std::uint8_t steel = colour(Ramp::grey, 11);
    const std::uint8_t dark = colour(Ramp::grey, 5);
    FrameDesc ground = filled(8, 5, steel);
    rect(ground, 0, 4, 8, 1, dark);
    ground.x_offset = 4;
    ground.y_offset = 8;
    FrameDesc worn = filled(14, 8, steel);
    rect(worn, 0, 6, 14, 2, dark);
    rect(worn, 6, 0, 2, 6, colour(Ramp::red, 10));
    worn.x_offset = 7;
    worn.y_offset = 9;
    g.shapes.set(helmet, frames_of({ground, worn}));
    TypeFlagDesc helmet_flags;
    helmet_flags.equip_slot = 3;
    helmet_flags.footprint_x = helmet_flags.footprint_y = helmet_flags.footprint_z = 1;
    helmet_flags.weight = 3;
    helmet_flags.volume = 3;
    g.type_flags.set(helmet, helmet_flags);

    g.extra_files["STATIC/ECREDITS.DAT"] =
        scrambled({"+Credits", "&U8 Lumen Arch", "~a sample game", "&&&&&&&&", "}Thanks for playing", "+The End",
                   "&Farewell"});
    g.extra_files["STATIC/QUOTES.DAT"] = scrambled({"+Quotes", "}Every room has a door.", "~the builder"});
}

void remove_window_art(SampleGameDesc& g) {
    // A cleared shape leaves its place in the list empty, so the other gumps keep their numbers;
    // numbers past the end are skipped. This has to run after the functions that add the art, or
    // they put the pictures back.
    for (std::size_t n : {1, 6, 9, 10, 11, 17, 18, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45, 46, 47, 50})
        if (n < g.gumps.shapes.size()) g.gumps.shapes[n].reset();
}

FlexDesc sample_movie() {
    FlexDesc m;
    Bytes events;
    // The music, the subtitle with the first frame, a fade to black at the end.
    for (std::uint32_t v : {0u, 3u, 1u, 1u, 14u, 8u, 4u, 18u, 0u, 4u, 8u, 0u, 0xFFFFu, 0u, 0u}) put16(events, v);
    // The order of the pushes gives the entry numbers: events 0, palette 1, the full picture 2,
    // the four squares 3 to 6, then the subtitle and the sound. A new entry in between would
    // renumber those after it.
    m.entries.push_back(events);
    Bytes palette;
    put16(palette, 1);
    // Each colour has three values from 0 to 63. The first rises and the third falls over the
    // whole range; entry 40, used for the full picture, gets 9, 10 and 54.
    for (int i = 0; i < 256; ++i) {
        palette.push_back(static_cast<std::uint8_t>((i * 63) / 255));
        palette.push_back(static_cast<std::uint8_t>(i < 128 ? i / 4 : 63 - (i - 128) / 4));
        palette.push_back(static_cast<std::uint8_t>(63 - (i * 63) / 255));
    }
    m.entries.push_back(palette);
    m.entries.push_back(square(0, 0, 320, 200, 40));
    for (int k = 0; k < 4; ++k) m.entries.push_back(square(40 + 60 * k, 70, 40, 40, static_cast<std::uint8_t>(200 + 10 * k)));
    Bytes subtitle;
    put16(subtitle, 17);
    put16(subtitle, 0);
    put16(subtitle, 170);
    for (char c : std::string("A room waits beyond the door.")) subtitle.push_back(static_cast<std::uint8_t>(c));
    subtitle.push_back(0);
    m.entries.push_back(subtitle);  // entry 7
    // The spoken line: two seconds of a low buzz, long enough to be heard under the skip question.
    constexpr int spoken = 22222;
    Bytes sound;
    put16(sound, 13);
    put16(sound, spoken);
    put16(sound, 0);
    put16(sound, 0);
    put16(sound, 1);
    // The five words take 10 bytes; zeros pad the header so that the samples start at byte 34.
    sound.resize(34, 0);
    // Ten samples at 216, then ten at 40, each 88 away from the middle value 128: a square wave
    // that repeats every 20 samples.
    for (int i = 0; i < spoken; ++i) sound.push_back(static_cast<std::uint8_t>((i / 10) % 2 ? 40 : 216));
    m.entries.push_back(sound);  // entry 8
    return m;
}

}  // namespace vr::kit
