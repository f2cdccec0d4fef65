// The companions' pictures over tiny PNG files in a grey palette (grey v is index v): loading and
// its failures logged once, names that would leave the data folder, the two-times enlargement on
// every neighbour pattern, the background scatter, and the three paperdoll compositions.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gamedata/surface8.h"
#include "gumps/paperdoll_gump.h"
#include "kit/png_writer.h"
#include "party/party_fixture.h"
#include "party/picture_art.h"
#include "samples/shape_writer.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// Packs one value into red, green and blue with full opacity in the lowest byte, so grey(101) is
// 0x656565FF. The value must stay below 256, or it would spill into the next channel.
constexpr std::uint32_t grey(std::uint32_t v) {
    return v << 24 | v << 16 | v << 8 | 0xFF;
}

constexpr std::uint16_t sheet_actor = 200, own_actor = 201, head_actor = 202;

// One companion for each way to a picture: a framed sheet, an own figure, and a head set on the
// background. The fourth names a paperdoll that gives no picture.
const char* const art_companions = R"({"companions": [
  {"id": "sheet", "name": "Sheet", "art": {"portrait": "face.png", "sheet_portrait": "big.png"}},
  {"id": "own", "name": "Own", "art": {"shape": 60, "paperdoll": "own"}},
  {"id": "head", "name": "Head", "art": {"paperdoll_head": {"file": "head.png", "dx": -34, "dy": 0}}},
  {"id": "plain", "name": "Plain", "art": {"paperdoll": "borrowed"}}
]})";

// The paperdoll background used below: 100 × 110, value 40 outside the figure area, row 96 of
// value 60, the area itself background (22) with a body (80, columns 20 to 30) and a head (90,
// rows 20 to 33, columns 43 to 56) drawn in.
kit::FrameDesc background_frame() {
    // Order matters here, since later loops draw over earlier ones. Row 96 is first filled across
    // the whole width, then the figure area covers columns 20 to 71 of it, which leaves the 60
    // only at the left and right edges. The head goes on last, over the area's 22.
    kit::FrameDesc f;
    f.width = 100;
    f.height = 110;
    f.pixels.assign(100 * 110, 40);
    const auto put = [&](int c, int r, std::uint8_t v) { f.pixels[static_cast<std::size_t>(r) * 100 + c] = v; };
    for (int c = 0; c < 100; ++c) put(c, 96, 60);
    for (int r = 15; r <= 100; ++r)
        for (int c = 20; c <= 71; ++c) put(c, r, c <= 30 ? 80 : 22);
    for (int r = 20; r <= 33; ++r)
        for (int c = 43; c <= 56; ++c) put(c, r, 90);
    return f;
}

struct PictureWorld : kit::PartyWorld {
    kit::TempDir dir;

    PictureWorld() : kit::PartyWorld(art_companions) {
        // Makes palette entry i the grey of value i, so a PNG pixel grey(v) is expected back as
        // index v and the checks can be read without a colour table.
        for (int i = 0; i < 256; ++i)
            t.data.palette8[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                                           static_cast<std::uint8_t>(i)};
        // Picture names are resolved against this folder, so it has to be set before the first
        // picture is asked for.
        party.data_folder = dir.path().string();
        member(0, sheet_actor);
        member(1, own_actor);
        member(2, head_actor);
        member(3, 203);
    }
    std::string folder() const { return dir.path().string(); }
    // Returns nothing because a fatal assertion needs a void function. If it fails, only this
    // helper is left, and the calling test goes on.
    void png(const std::string& name, int w, int h, const std::vector<std::uint32_t>& pixels) {
        ASSERT_TRUE(kit::write_rgba_png(folder() + "/" + name, w, h, pixels)) << name;
    }
    void install_background() {
        std::string error;
        kit::ShapeDesc shape;
        shape.frames.push_back(background_frame());
        ASSERT_TRUE(t.data.gumps.set_shape(1, kit::shape_bytes(shape), error)) << error;
    }
    // A null table means that the actor is not recoloured and the value stays as it is. The tests
    // compare through this, so they do not depend on which recolouring an actor gets.
    std::uint8_t recoloured(std::uint16_t actor, std::uint8_t v) {
        const RemapTable* r = party.paperdoll_recolour(actor);
        return r ? (*r)[v] : v;
    }
};

// Pixels lie row by row, so the index is row times width plus column. Both must lie inside the
// frame, as nothing checks them here.
std::uint8_t at(const ShapeFrame& f, int c, int r) {
    return f.pixels[static_cast<std::size_t>(r) * f.width + c];
}

TEST(PartyPictures, APngTurnsIntoPaletteIndicesAndIsKept) {
    PictureWorld p;
    // The first pixel has an alpha of 0 and becomes 255, the transparent index. That is why the
    // opaque 255 has to move down to 254, and the 8 rises to 16, the lowest index allowed.
    p.png("face.png", 3, 2, {0, grey(101), grey(102), grey(103), grey(8), grey(255)});
    const ShapeFrame* face = p.party.picture("face.png");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->width, 3);
    EXPECT_EQ(face->height, 2);
    EXPECT_EQ(face->x_offset, 0);
    EXPECT_EQ(face->pixels, (std::vector<std::uint8_t>{255, 101, 102, 103, 16, 254}))
        << "transparent stays 255; colours keep to 16 to 254";
    EXPECT_EQ(p.party.picture("face.png"), face) << "read once, then served from the cache";
    // The same address as before, so the portrait is taken from the same cache and not loaded a
    // second time.
    EXPECT_EQ(p.party.sheet_portrait(sheet_actor), face);
    EXPECT_EQ(p.party.sheet_portrait(own_actor), nullptr) << "no portrait named";
    EXPECT_EQ(p.party.sheet_portrait(1), nullptr) << "the Avatar is no companion";
}

// Asks for each name twice within one capture. As the whole output is compared, a failure that was
// logged again on the second request would show.
TEST(PartyPictures, AFileThatFailsIsLoggedOnceAndNamesOutsideTheFolderAreRefused) {
    PictureWorld p;
    p.dir.write_text("text.png", "no picture here");
    // A name may begin with two dots. Only ".." as a whole path component leaves the folder, so
    // this file must load.
    p.png("..dots.png", 1, 1, {grey(50)});
    struct Case {
        // A std::string and not a char pointer, because one name holds a NUL. Its length is given
        // as 13: eight for "face.png", one for the NUL and four for ".txt".
        std::string name;
        std::string log;  // empty: the picture loads
    };
    const std::string folder = p.folder();
    const Case cases[] = {
        {"nope.png", "party: picture nope.png: missing " + folder + "/nope.png\n"},
        {"text.png", "party: picture text.png: " + folder + "/text.png: not a PNG\n"},
        {"../face.png", "party: picture ../face.png: leaves the data folder\n"},
        {"art/../../face.png", "party: picture art/../../face.png: leaves the data folder\n"},
        {"..", "party: picture ..: leaves the data folder\n"},
        {"/etc/face.png", "party: picture /etc/face.png: an absolute path\n"},
        {"art\\face.png", "party: picture art\\face.png: holds a backslash\n"},
        {std::string("face.png\0.txt", 13), "party: picture face.png: holds a NUL\n"},
        {"..dots.png", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const ShapeFrame* first = p.party.picture(c.name);
        const ShapeFrame* second = p.party.picture(c.name);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.name << ": logged once";
        // A picture comes back exactly when no log line is expected, so a refusal is never silent.
        EXPECT_EQ(first == nullptr, !c.log.empty()) << c.name;
        EXPECT_EQ(second, first) << c.name;
    }
}

TEST(PartyPictures, TheEnlargementFollowsTheNeighboursOnEveryPattern) {
    // The centre of a 3 × 3 picture with every choice of its four neighbours from three colours. A
    // corner of the doubled pixel takes the colour of its two adjacent neighbours when they agree
    // and each differs from the neighbour across the centre from the other.
    constexpr std::uint8_t centre = 9, corner = 7;
    int patterns = 0;
    // The code is read as four digits in base 3, one for each neighbour, which gives 3 to the
    // power of 4, or 81 patterns. Code 5, for example, is up 2, left 1, right 0 and down 0.
    for (int code = 0; code < 81; ++code) {
        const std::uint8_t up = code % 3, left = code / 3 % 3, right = code / 9 % 3, down = code / 27 % 3;
        ShapeFrame f;
        f.width = f.height = 3;
        // The centre is 9 and the corners are 7, values no neighbour can have. A corner pixel that
        // leaked into the result would be noticed at once.
        f.pixels = {corner, up, corner, left, centre, right, corner, down, corner};
        const ShapeFrame big = scale2x(f);
        ASSERT_EQ(big.width, 6);
        // States the rule for one quarter of the doubled pixel. With left and up both 1 and right
        // and down both 0, the upper left quarter becomes 1. If right were 1 too, it would keep
        // the centre's 9.
        const auto expect = [&](std::uint8_t beside, std::uint8_t above, std::uint8_t across_beside,
                                std::uint8_t across_above) {
            return beside == above && beside != across_above && above != across_beside ? above : centre;
        };
        const std::array<std::uint8_t, 4> want = {expect(left, up, right, down), expect(right, up, left, down),
                                                  expect(left, down, right, up), expect(right, down, left, up)};
        // The centre at column 1, row 1 doubles into columns 2 and 3 of rows 2 and 3.
        const std::array<std::uint8_t, 4> got = {at(big, 2, 2), at(big, 3, 2), at(big, 2, 3), at(big, 3, 3)};
        EXPECT_EQ(got, want) << "up " << int{up} << " left " << int{left} << " right " << int{right} << " down "
                             << int{down};
        ++patterns;
    }
    // Proves that the loop really went through all patterns.
    EXPECT_EQ(patterns, 81);

    // At the edges the missing neighbours are the pixel itself; offsets double too.
    ShapeFrame edge;
    edge.width = 2;
    edge.height = 1;
    edge.x_offset = 3;
    edge.y_offset = -2;
    edge.pixels = {1, 2};
    const ShapeFrame big = scale2x(edge);
    // The result is 4 wide and 2 high: each row reads 1, 1, 2, 2. No corner takes the other
    // pixel's colour.
    EXPECT_EQ(big.pixels, (std::vector<std::uint8_t>{1, 1, 2, 2, 1, 1, 2, 2}));
    EXPECT_EQ(big.x_offset, 6);
    EXPECT_EQ(big.y_offset, -4);
}

TEST(PartyPictures, TheBackgroundScatterIsFixedAndAboutOneInFiveDark) {
    // The other tests compare pictures with background_noise itself, so they would follow if it
    // changed. These fixed values are what pins the pattern down.
    EXPECT_EQ(background_noise(0, 0), 21);
    EXPECT_EQ(background_noise(1, 0), 22);
    EXPECT_EQ(background_noise(45, 25), 21);
    EXPECT_EQ(background_noise(127, 99), 22);
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) dark += background_noise(x, y) == 21;
    // The exact count over 100 × 100 points: 1794 dark ones, just under 18 in a hundred.
    EXPECT_EQ(dark, 1794);
}

TEST(PartyPictures, TheSheetIsFiftySixWiderWithThePortraitFramedAndClipped) {
    PictureWorld p;
    p.install_background();
    // The value grows by one with each step right or down, so a pixel read from the sheet tells
    // how far the portrait was shifted.
    std::vector<std::uint32_t> big(100 * 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) big[static_cast<std::size_t>(y) * 100 + x] = grey(100 + (x + y) % 100);
    p.png("big.png", 100, 100, big);
    const ShapeFrame* sheet = p.party.paperdoll_picture(sheet_actor);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(p.party.has_paperdoll(sheet_actor));
    EXPECT_EQ(sheet->width, 156);
    EXPECT_EQ(sheet->height, 110);
    const kit::FrameDesc base = background_frame();
    const auto base_at = [&](int c, int r) { return base.pixels[static_cast<std::size_t>(r) * 100 + c]; };
    EXPECT_EQ(at(*sheet, 10, 5), base_at(10, 5));
    EXPECT_EQ(at(*sheet, 60, 5), base_at(30, 5)) << "the stretch of columns 20 to 39 repeats";
    // Right of the stretch, columns are moved by the added 56, so 130 comes from 130 - 56 = 74.
    EXPECT_EQ(at(*sheet, 130, 5), base_at(74, 5));
    // The left edge beside the figure area is taken from row 96 whatever the row, so this is 60
    // and not the 40 that the background has at row 50.
    EXPECT_EQ(at(*sheet, 17, 50), base_at(17, 96));
    EXPECT_EQ(at(*sheet, 110, 50), background_noise(110, 50));
    EXPECT_EQ(at(*sheet, 110, 100), 21);
    // The frame runs from column 20 to 101 and from row 14 to 98. That leaves columns 21 to 100
    // and rows 15 to 97 for the portrait, which is the 80 × 83 inside.
    EXPECT_EQ(at(*sheet, 20, 14), 48) << "dark edge (52, 48, 44)";
    EXPECT_EQ(at(*sheet, 101, 14), 196) << "light edge (200, 196, 188)";
    EXPECT_EQ(at(*sheet, 20, 98), 196);
    // A 100 × 100 portrait in the 80 × 83 inside: shifted by (-10, -8), the rest clipped.
    EXPECT_EQ(at(*sheet, 21, 15), 100 + 10 + 8);
    // Sheet position 50,50 is 29,35 inside the frame. With the shift of 10 and 8 it shows portrait
    // pixel 39,43, whose value is 182.
    EXPECT_EQ(at(*sheet, 50, 50), 100 + 39 + 43);
    EXPECT_EQ(at(*sheet, 100, 97), 100 + (89 + 90) % 100);

    EXPECT_EQ(p.party.paperdoll_picture(203), nullptr) << "a companion without pictures";
    EXPECT_FALSE(p.party.has_paperdoll(203));
    EXPECT_EQ(p.party.paperdoll_picture(1), nullptr);
}

TEST(PartyPictures, AnOwnFigureOfTwentyByFortyFillsRowsTwentyToNinetyNine) {
    PictureWorld p;
    // Asked for too early on purpose. The empty answer must not be kept, or the request further
    // down would fail although everything is there by then.
    EXPECT_EQ(p.party.paperdoll_picture(own_actor), nullptr) << "no background and no figure yet";
    p.install_background();
    std::string error;
    kit::ShapeDesc figure;
    kit::FrameDesc frame;
    // A figure of 20 × 40 doubles to 40 × 80 and so covers columns 28 to 67 and rows 20 to 99. One
    // flat value leaves the enlargement nothing to smooth, so the whole block can be checked
    // against a single number.
    frame.width = 20;
    frame.height = 40;
    frame.pixels.assign(20 * 40, 120);
    figure.frames.push_back(frame);
    ASSERT_TRUE(p.t.data.shapes.set_shape(60, kit::shape_bytes(figure), error)) << error;
    ASSERT_TRUE(p.t.give_walk(60));
    const ShapeFrame* own = p.party.paperdoll_picture(own_actor);
    ASSERT_NE(own, nullptr) << "tried again once the figure is there";
    EXPECT_FALSE(p.party.has_paperdoll(own_actor)) << "only the sheet is the wide one";
    const std::uint8_t body = p.recoloured(own_actor, 120);
    for (int r = 20; r <= 99; ++r)
        for (int c = 28; c <= 67; ++c) ASSERT_EQ(at(*own, c, r), body) << c << "," << r;
    // This and the next two checks look one pixel outside the block, to the left, to the right and
    // above, where the scatter must show.
    EXPECT_EQ(at(*own, 27, 50), background_noise(27, 50));
    EXPECT_EQ(at(*own, 68, 50), background_noise(68, 50));
    EXPECT_EQ(at(*own, 40, 19), background_noise(40, 19));
    EXPECT_EQ(at(*own, 40, 100), 21);
    EXPECT_EQ(at(*own, 25, 50), background_noise(25, 50)) << "the drawn body is gone";
    EXPECT_EQ(at(*own, 17, 50), 60) << "the left edge from row 96";
}

TEST(PartyPictures, AHeadPushedLeftIsClippedAndOutlinedAroundTheFigure) {
    PictureWorld p;
    p.install_background();
    p.png("head.png", 10, 10, kit::solid_pixels(10, 10, grey(150)));
    const ShapeFrame* doll = p.party.paperdoll_picture(head_actor);
    ASSERT_NE(doll, nullptr);
    // The head's corner: column 49 - 10 / 2 - 34 = 10, row 20.
    EXPECT_EQ(at(*doll, 15, 25), 150);
    EXPECT_EQ(at(*doll, 19, 29), 150);
    // The head covers columns 10 to 19, but the figure area here begins at column 15. Column 14
    // therefore keeps the background's 40, recoloured.
    EXPECT_EQ(at(*doll, 14, 25), p.recoloured(head_actor, 40)) << "clipped left of column 15";
    EXPECT_EQ(at(*doll, 17, 19), 0) << "outlined above";
    EXPECT_EQ(at(*doll, 17, 30), 0) << "and below";
    // Column 20 touches the head's right side, but the body is drawn there with 80, and the
    // outline must not cut into it.
    EXPECT_EQ(at(*doll, 20, 25), p.recoloured(head_actor, 80)) << "no outline over the figure";
    EXPECT_EQ(at(*doll, 45, 25), background_noise(45, 25)) << "the old head is gone";
    // Only the old head's place is refilled with scatter. The rest of the area keeps the
    // background's own 22, so it is compared with that and not with the noise.
    EXPECT_EQ(at(*doll, 40, 50), p.recoloured(head_actor, 22));
    std::int32_t x = -1, y = -1;
    // Besides the picture, the call hands back the head's corner before clipping: column 10,
    // although nothing left of 15 is drawn.
    EXPECT_EQ(p.party.portrait(head_actor, x, y), p.party.picture("head.png"));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.party.portrait(sheet_actor, x, y), nullptr) << "a sheet places no head";
    testing::internal::GetCapturedStderr();
}

// One window is painted twice with the feature switched on in between, so the choice of picture
// has to be made on painting and not when the window is built.
TEST(PartyPictures, TheCompanionsPaperdollWindowShowsItsPictureWhileTheFeatureIsOn) {
    PictureWorld p;
    p.install_background();
    p.png("head.png", 10, 10, kit::solid_pixels(10, 10, grey(150)));
    PaperdollGump window(p.w, head_actor);
    // With the window at 0,0, screen positions equal picture positions, and the numbers of the
    // head test apply here unchanged.
    window.x = window.y = 0;
    Surface8 screen(320, 200);
    window.paint(screen);
    EXPECT_EQ(screen.at(45, 25), 90) << "the companions are off: the plain background";
    p.party.enabled = true;
    window.paint(screen);
    EXPECT_EQ(screen.at(15, 25), 150) << "the head";
    EXPECT_EQ(screen.at(45, 25), background_noise(45, 25)) << "where the old head was";
}

}  // namespace
}  // namespace vr
