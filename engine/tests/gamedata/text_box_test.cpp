/*
 * Checks that text placed in a box stays inside it, and that a log of drawn texts catches those
 * that do not. A test font of fixed width makes each text's width its character count times 4, so
 * expected places can be worked out by hand. Two tests examine the lines from place_text without
 * drawing; the other two draw on a surface or canvas and then ask a TextDrawLog. The log is never
 * passed to the drawing calls, so it must exist before them. A check() covers the texts drawn
 * since the previous one while faults() keeps growing, so the order of draws and checks matters.
 */
#include "gamedata/text_box.h"

#include "gamedata/font.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/shape.h"
#include "gamedata/text_draw_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "samples/shape_writer.h"

namespace vr {
namespace {

// Every glyph 4 pixels wide and 8 high with its hot spot on the top row; lines are 7 apart.
struct EvenFont {
    kit::Bytes bytes;
    Shape shape;
    Font font;
    EvenFont() {
        kit::ShapeDesc desc;
        for (int n = 0; n < 128; ++n) desc.frames.push_back({4, 8, 0, 0, std::vector<std::uint8_t>(32, 1)});
        bytes = kit::shape_bytes(desc);
        EXPECT_TRUE(shape.parse(bytes));
        // The font is given the address of this object's own member, so a copied EvenFont would
        // carry a font set up with the first one's shape.
        font.init(&shape, 0);
    }
};

std::vector<std::string> texts(const std::vector<BoxLine>& lines) {
    std::vector<std::string> out;
    for (const BoxLine& l : lines) out.push_back(l.text);
    return out;
}

TEST(TextBox, FitsLabelsAndParagraphsInsideTheBox) {
    const EvenFont f;
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* text;
        TextBox box;
        Lines lines;
    };
    // In a width of 40 ten characters fit, so a cut label keeps 7 letters and 3 dots; a width of
    // 10 has room for two dots only. Lines need 8 + 7 * (n - 1) pixels of height: 15 holds exactly
    // two, 7 holds none.
    const Case cases[] = {
        {"a label that fits", "Avatar", {.w = 40, .h = 8, .fit = TextFit::ellipsis}, {"Avatar"}},
        {"a label too wide", "Movement assist", {.w = 40, .h = 8, .fit = TextFit::ellipsis}, {"Movemen..."}},
        {"a label with no room for a letter", "Avatar", {.w = 10, .h = 8, .fit = TextFit::ellipsis}, {".."}},
        {"a paragraph wraps at blanks", "No spells written here yet.", {.w = 44, .h = 40}, {"No spells", "written", "here yet."}},
        {"a paragraph out of lines ends in dots", "No spells written here yet.", {.w = 44, .h = 15}, {"No spells", "written..."}},
        {"a box lower than a line holds nothing", "Level 1", {.w = 80, .h = 7}, {}},
        {"a newline ends a line", "one\ntwo", {.w = 80, .h = 40}, {"one", "two"}},
        {"the engine's % stays", "Zoom 66%", {.w = 80, .h = 8}, {"Zoom 66%"}},
        {"the game's % is a blank", "Zoom 66%~x", {.w = 80, .h = 40, .bytes = TextBytes::game}, {"Zoom 66", "x"}},
    };
    for (const Case& c : cases) {
        const std::vector<BoxLine> placed = place_text(f.font, c.text, c.box);
        EXPECT_EQ(texts(placed), c.lines) << c.what;
        // A case that expects no lines skips this loop, so the comparison above is its whole test.
        for (const BoxLine& l : placed) {
            EXPECT_GE(l.x, c.box.x) << c.what;
            EXPECT_LE(l.x + f.font.text_width(l.text), c.box.x + c.box.w) << c.what;
            EXPECT_LE(l.top + f.font.height(), c.box.y + c.box.h) << c.what;
        }
    }
}

TEST(TextBox, AlignsEachLineInTheBox) {
    const EvenFont f;
    const struct {
        TextAlign align;
        // The box starts at x 10 and is 40 wide. "ab cdefgh" takes 36 and leaves 4, so centring
        // adds 2 and right alignment 4; "ij" takes 8 and leaves 32, which adds 16 or 32.
        std::int32_t first_x, second_x;
    } cases[] = {{TextAlign::left, 10, 10}, {TextAlign::centre, 12, 26}, {TextAlign::right, 14, 42}};
    for (const auto& c : cases) {
        const std::vector<BoxLine> lines = place_text(f.font, "ab cdefgh ij", {10, 20, 40, 30, c.align});
        // Stops the test on a mismatch, since the lines are indexed below.
        ASSERT_EQ(texts(lines), (std::vector<std::string>{"ab cdefgh", "ij"}));
        EXPECT_EQ(lines[0].x, c.first_x);
        EXPECT_EQ(lines[1].x, c.second_x);
        EXPECT_EQ(lines[1].top, 27) << "one line spacing below the first";
    }
}

TEST(TextDrawLog, FindsTextsOutsideTheirBoxAndTextsOnEachOther) {
    const EvenFont f;
    Surface8 s(100, 60);
    TextDrawLog log;

    // Wrapped and shortened texts stay in their boxes, and a paragraph's lines are not "on each other";
    // but a label cut short is a fault of its own, unless cuts are allowed.
    draw_text_box(s, f.font, "One way to draw text in a box, whatever its length.", {2, 2, 60, 30});
    // The streamed front() is evaluated only when the expectation fails, so the empty fault list
    // of a passing run is not read.
    EXPECT_TRUE(log.check()) << log.faults().front();
    draw_text_box(s, f.font, "A label far too long for its place", {2, 40, 50, 8, TextAlign::left, TextFit::ellipsis});
    EXPECT_FALSE(log.check());
    ASSERT_EQ(log.faults().size(), 1u);
    EXPECT_NE(log.faults()[0].find("\"A label far too long for its place\" is cut short"), std::string::npos)
        << log.faults()[0];
    {
        // While this inner log lives it takes the texts drawn; the outer log gains no fault from
        // this label, as its count further down shows.
        TextDrawLog lenient;
        lenient.allow_cuts();
        draw_text_box(s, f.font, "A label far too long for its place", {2, 40, 50, 8, TextAlign::left, TextFit::ellipsis});
        EXPECT_TRUE(lenient.check()) << lenient.faults().front();
    }

    // A deliberately overlong text drawn without measuring it.
    {
        // ClipRect takes right and bottom edges, not a size: 2,2 to 42,10 is the 40x8 box named in
        // the fault, and 20 characters need 80.
        const TextBoxScope box(ClipRect{2, 2, 42, 10});
        f.font.draw_text(s, 2, 2, "Double-click to cast");
    }
    EXPECT_FALSE(log.check());
    ASSERT_EQ(log.faults().size(), 2u);
    EXPECT_NE(log.faults()[1].find("\"Double-click to cast\" at 2,2 80x8 leaves its box 2,2 40x8"), std::string::npos)
        << log.faults()[1];

    // Past the surface's clip with no box of its own.
    s.set_clip(0, 0, 50, 60);
    // Eight characters from x 30 end at 62, past the clip's edge at 50. The clip is widened again
    // before check(), so the fault depends on the clip in force at the draw.
    f.font.draw_text(s, 30, 0, "Zoom 66%");
    s.set_clip(0, 0, 100, 60);
    EXPECT_FALSE(log.check());

    // Two texts on each other; once painted over, the first no longer counts.
    f.font.draw_text(s, 0, 0, "Right button");
    // "Right button" covers x 0 to 48 and y 0 to 8, so this text shares its last 8 columns and 4
    // rows.
    f.font.draw_text(s, 40, 4, "Walk");
    EXPECT_FALSE(log.check());
    f.font.draw_text(s, 0, 0, "Right button");
    s.fill_rect(0, 0, 60, 10, 3);
    f.font.draw_text(s, 40, 4, "Walk");
    EXPECT_TRUE(log.check());
    // One fault each from the cut label, the overlong text, the clipped text and the overlap; the
    // passing check above removed none.
    EXPECT_EQ(log.faults().size(), 4u);
}

TEST(TextDrawLog, CanvasTextsReportTheirEnlargedPlace) {
    const EvenFont f;
    PaletteColours palette{};
    std::vector<std::uint32_t> pixels(200 * 100);
    RgbCanvas canvas(pixels, 200, 100, palette);
    TextDrawLog log;
    // At scale 2 a glyph is 8 wide, so a line of 120 holds 15 characters.
    draw_text_box(canvas, f.font, "The atlas refuses this map until it is edited", {4, 4, 120, 60}, 2);
    EXPECT_TRUE(log.check()) << log.faults().front();
    // Six glyphs of 8 take 48, so the text ends at 208 on a canvas 200 wide.
    canvas.draw_text(f.font, 160, 0, "Avatar", 2);
    ASSERT_FALSE(log.check());
    EXPECT_NE(log.faults()[0].find("at 160,0 48x16 leaves its box 0,0 200x100"), std::string::npos) << log.faults()[0];

    // A dark panel blended over a text hides it from the texts drawn on the panel; a light one does not.
    for (const std::uint8_t alpha : {215, 150}) {
        canvas.draw_text(f.font, 10, 10, "Label", 2);
        canvas.blend_rect(0, 0, 100, 40, 0xFF000000u, alpha);
        canvas.draw_text(f.font, 12, 12, "Help", 2);
        EXPECT_EQ(log.check(), alpha == 215) << static_cast<int>(alpha);
    }
}

}  // namespace
}  // namespace vr
