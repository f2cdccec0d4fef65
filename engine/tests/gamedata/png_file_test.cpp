#include "gamedata/png_file.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <array>
#include <climits>
#include <filesystem>

#include "file_size_limit.h"
#include "gamedata/checksums.h"
#include "kit/temporaries.h"
#include "samples/byte_writer.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
};

// Decodes with stb_image, which shares no code with the encoder under test.
Decoded decode(const fs::path& path) {
    auto bytes = kit::read_file(path);
    Decoded d;
    int channels = 0;
    stbi_uc* p = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &d.width, &d.height,
                                       &channels, 3);
    if (!p) return d;
    for (int i = 0; i < d.width * d.height; ++i) {
        d.rgb.push_back((std::uint32_t{p[3 * i]} << 16) | (std::uint32_t{p[3 * i + 1]} << 8) | p[3 * i + 2]);
    }
    stbi_image_free(p);
    return d;
}

TEST(WritePng, EnlargesEachPixelToABlock) {
    kit::TempDir dir;
    auto path = (dir.path() / "shot.png").string();
    const std::vector<std::uint32_t> pixels = {0xFF112233u, 0x00A0B0C0u};  // the top byte is ignored
    ASSERT_TRUE(write_png(path, pixels, 2, 1, 3));
    Decoded d = decode(path);
    ASSERT_EQ(d.width, 6);
    ASSERT_EQ(d.height, 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(d.rgb[r * 6 + c], c < 3 ? 0x112233u : 0xA0B0C0u) << c << "," << r;
    }
    EXPECT_FALSE(kit::has_temporary_of(path));
}

TEST(WritePng, ScaleBelowTwoWritesTheOwnSizePixelForPixel) {
    kit::TempDir dir;
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 5 * 3; ++i) pixels.push_back(i * 0x0F1E2Du & 0xFFFFFF);
    for (int scale : {-4, 0, 1}) {
        auto path = (dir.path() / ("scale" + std::to_string(scale))).string();
        ASSERT_TRUE(write_png(path, pixels, 5, 3, scale)) << scale;
        Decoded d = decode(path);
        EXPECT_EQ(d.width, 5);
        EXPECT_EQ(d.height, 3);
        EXPECT_EQ(d.rgb, pixels) << scale;
    }
}

TEST(WritePng, RefusesBadSizesWithAnErrorAndWritesNothing) {
    kit::TempDir dir;
    auto path = (dir.path() / "bad.png").string();
    const std::vector<std::uint32_t> four(4, 0x123456);
    struct Case {
        std::int32_t width, height;
        int scale;
        const char* error_part;
    };
    const Case cases[] = {
        {0, 2, 1, "empty picture"},
        {2, -1, 1, "empty picture"},
        {3, 2, 1, "fewer pixels"},
        {2, 2, 1 << 14, "too large"},                  // 32768 × 32768 once enlarged
        {INT32_MAX, INT32_MAX, INT_MAX, "too large"},  // would wrap in 32 or even 64 bits of int math
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(write_png(path, four, c.width, c.height, c.scale, &error));
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(kit::has_temporary_of(path));
    }
}

// A caller may allow pictures beyond the shared cap (the atlas export allows 4 x 10^8 pixels); the
// pixel count is the size check's only limit then, so a short buffer is what fails here.
TEST(WritePng, ACallerMayAllowLargerPicturesUpToTheEncodersLimit) {
    kit::TempDir dir;
    const auto path = (dir.path() / "big.png").string();
    const std::vector<std::uint32_t> four(4, 0x123456);
    struct Case {
        std::int64_t cap;
        std::int32_t width, height;
        const char* error_part;
    };
    const Case cases[] = {
        {kMaxPixels, 16385, 16384, "too large"},
        {400'000'000, 16385, 16384, "fewer pixels"},
        {400'000'000, 20000, 20001, "too large"},
        {std::int64_t{1} << 40, 40000, 40000, "too large"},  // never beyond what the encoder can hold
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(write_png(path, four, c.width, c.height, 1, &error, c.cap));
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.width << ": " << error;
    }
}

TEST(WritePng, AShortWriteIsAFailureAndKeepsTheOldFile) {
    kit::TempDir dir;
    auto path = dir.write("shot.png", {1, 2, 3}).string();
    std::vector<std::uint32_t> noise(200 * 200);
    std::uint32_t seed = 1;
    for (auto& p : noise) p = seed = seed * 1103515245u + 12345u;  // incompressible, well over the limit

    std::string error;
    bool written = true;
    {
        test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        written = write_png(path, noise, 200, 200, 1, &error);
    }

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(kit::read_file(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(kit::has_temporary_of(path));
}

TEST(WritePng, AFailedRenameIsAFailure) {
    kit::TempDir dir;
    auto path = dir.path() / "taken";
    fs::create_directories(path / "inside");  // a non-empty folder cannot be replaced by a file
    std::string error;
    EXPECT_FALSE(write_png(path.string(), std::vector<std::uint32_t>{0}, 1, 1, 1, &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_FALSE(kit::has_temporary_of(path));
}

// A palette where index i is {i, i, i} except a few marked colours, and table 1 letting every index in.
struct PaletteFixture {
    PaletteColours rgb{};
    XformTables tables{};
    std::array<std::uint8_t, 256>& table1 = tables.tables[1];
    PaletteFixture() {
        for (int i = 0; i < 256; ++i) {
            auto v = static_cast<std::uint8_t>(i);
            rgb[i] = {v, v, v};
        }
        set(20, 10, 200, 30);
        set(5, 1, 2, 3);     // below 16: never chosen
        set(40, 250, 0, 0);  // two reds at the same distance from {245, 0, 0}
        set(41, 240, 0, 0);
        table1.fill(255);
    }
    void set(int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) { rgb[i] = {r, g, b}; }
};

// Writes an RGBA PNG fixture with stb_image_write.
fs::path write_rgba(const kit::TempDir& dir, const std::string& name, int w, int h,
                    const std::vector<std::uint32_t>& rgba) {
    std::vector<std::uint8_t> raw;
    for (std::uint32_t p : rgba) {
        raw.push_back(static_cast<std::uint8_t>(p >> 24));
        raw.push_back(static_cast<std::uint8_t>(p >> 16));
        raw.push_back(static_cast<std::uint8_t>(p >> 8));
        raw.push_back(static_cast<std::uint8_t>(p));
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
            out->insert(out->end(), static_cast<std::uint8_t*>(data),
                        static_cast<std::uint8_t*>(data) + size);
        },
        &png, w, h, 4, raw.data(), w * 4);
    return dir.write(name, png);
}

TEST(LoadPngIndexed, MapsColoursToTheNearestUsableIndex) {
    kit::TempDir dir;
    PaletteFixture pal;
    // Pixels as 0xRRGGBBAA.
    const std::vector<std::uint32_t> pixels = {
        0x0AC81EFFu,  // palette 20 exactly
        0x00000000u,  // fully transparent
        0x0AC81E7Fu,  // alpha 127: transparent
        0x0AC81E80u,  // alpha 128: drawn
        0x010203FFu,  // exact match of index 5, which is never chosen: nearest grey from 16 up
        0xF50000FFu,  // equally far from 40 and 41: the lower index
        0x646464FFu,  // grey 100 exactly
        0x0BC81EFFu,  // near 20
    };
    auto path = write_rgba(dir, "face.png", 4, 2, pixels).string();
    IndexedPicture picture;
    std::string error;
    ASSERT_TRUE(load_png_indexed(path, pal.rgb, &pal.tables, picture, &error)) << error;
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{20, 255, 255, 20, 16, 40, 100, 20}));
}

TEST(LoadPngIndexed, TableOneLimitsTheIndices) {
    kit::TempDir dir;
    PaletteFixture pal;
    auto path = write_rgba(dir, "p.png", 2, 1, {0x0AC81EFFu, 0x646464FFu}).string();
    IndexedPicture picture;

    pal.table1[20] = 0;  // index 20 may not be chosen: the nearest other colour wins
    ASSERT_TRUE(load_png_indexed(path, pal.rgb, &pal.tables, picture));
    EXPECT_NE(picture.pixels[0], 20);
    EXPECT_EQ(picture.pixels[1], 100);

    pal.table1.fill(0);  // no index from 16 to 254 takes part
    pal.table1[255] = pal.table1[3] = 255;
    ASSERT_TRUE(load_png_indexed(path, pal.rgb, &pal.tables, picture));
    EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{16, 16}));

    // Without translucency tables every index from 16 to 254 takes part.
    ASSERT_TRUE(load_png_indexed(path, pal.rgb, nullptr, picture));
    EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{20, 100}));
}

TEST(LoadPngIndexed, AColourOfTheTransparentIndexStaysOpaque) {
    kit::TempDir dir;
    PaletteFixture pal;
    pal.set(255, 1, 250, 1);  // 255 means transparent in the picture, whatever its palette colour
    pal.set(200, 0, 240, 0);
    auto path = write_rgba(dir, "green.png", 1, 1, {0x01FA01FFu}).string();
    for (const XformTables* tables :
         {static_cast<const XformTables*>(&pal.tables), static_cast<const XformTables*>(nullptr)}) {
        IndexedPicture picture;
        ASSERT_TRUE(load_png_indexed(path, pal.rgb, tables, picture));
        EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>{200});
    }
}

// A PNG signature and header chunk that claim a size, with no picture data after them.
std::vector<std::uint8_t> png_header_only(std::uint32_t w, std::uint32_t h) {
    kit::ByteWriter ihdr;
    ihdr.text("IHDR");
    auto be32 = [&](std::uint32_t v) { ihdr.u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); };
    be32(w);
    be32(h);
    ihdr.u8(8).u8(2).u8(0).u8(0).u8(0);  // 8-bit RGB
    std::uint32_t crc = crc32(ihdr.data());
    kit::ByteWriter file;
    file.bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}).bytes({0, 0, 0, 13}).bytes(ihdr.data());
    file.bytes({static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    return file.take();
}

// A 1 x 1 header followed by a picture data chunk that claims 0x7FFFFFF0 bytes and holds four.
std::vector<std::uint8_t> png_with_huge_data_chunk() {
    kit::ByteWriter file;
    file.bytes(png_header_only(1, 1));
    file.bytes({0x7F, 0xFF, 0xFF, 0xF0}).text("IDAT").bytes({0x78, 0x9C, 0x63, 0x60});
    return file.take();
}

TEST(LoadPngIndexed, ReportsBadFilesAndLeavesThePictureAlone) {
    kit::TempDir dir;
    PaletteFixture pal;
    const auto missing = (dir.path() / "none.png").string();
    const auto text = dir.write_text("notes.png", "not a picture at all").string();
    const auto huge = dir.write("huge.png", png_header_only(5000, 5000)).string();
    const auto empty = dir.write("empty.png", {}).string();
    const auto long_chunk = dir.write("long_chunk.png", png_with_huge_data_chunk()).string();
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {missing, "missing " + missing},
        {text, text + ": not a PNG"},
        {empty, empty + ": not a PNG"},
        {huge, huge + ": picture too large (5000 x 5000)"},  // refused from the header, before decoding
        // Refused before the decoder reserves the claimed length.
        {long_chunk, long_chunk + ": damaged PNG (a chunk runs past the end of the file)"},
    };
    for (const auto& c : cases) {
        IndexedPicture picture{1, 1, {7}};
        std::string error;
        EXPECT_FALSE(load_png_indexed(c.path, pal.rgb, &pal.tables, picture, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>{7});
        EXPECT_FALSE(load_png_indexed(c.path, pal.rgb, &pal.tables, picture));  // no error text asked for
    }
}

TEST(LoadPngIndexed, AFileFarLargerThanAnyPortraitIsRefusedUnread) {
    kit::TempDir dir;
    PaletteFixture pal;
    const auto path = dir.write("oversized.png", {}).string();
    fs::resize_file(path, (std::uintmax_t{80} << 20) + 1);  // sparse: no disk
    IndexedPicture picture{1, 1, {7}};
    std::string error;
    EXPECT_FALSE(load_png_indexed(path, pal.rgb, &pal.tables, picture, &error));
    EXPECT_EQ(error, path + ": file too large for a picture");
    EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>{7});
}

}  // namespace
}  // namespace vr
