/*
 * Checks the platform's window, picture layout, presentation, headless modes and audio callback
 * against real SDL calls. The size functions are tested as plain arithmetic, while the
 * presentation tests draw a frame and read single output pixels back from the renderer. The later
 * tests take parts away step by step: a visible window, any window, video as a whole and finally
 * the SDL library, and check what still works. The library tests name a file that does not exist,
 * so an attempt to load SDL shows as a failure in the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/log_capture.h"
#include "shell/platform.h"
#include "shell/sdl_library.h"

namespace vr {
namespace {

// Sets the window's sides only and leaves the other settings at their defaults, sound included;
// tests that want none switch it off themselves.
PlatformConfig window_config(std::int32_t w, std::int32_t h) {
    PlatformConfig c;
    c.window_width = w;
    c.window_height = h;
    return c;
}

// The output pixel at (x, y) of what was last presented, as 0xAARRGGBB.
std::uint32_t output_pixel(const Platform& p, int x, int y) {
    std::uint32_t pixel = 0;
    const SDL_Rect r{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(p.renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0)
        << SDL_GetError();
    // Alpha is forced to opaque, so the comparisons depend on colour alone.
    return pixel | 0xFF000000u;
}

// The default size is 320 × 200 three times over, with the height stretched by 1.2 when aspect
// correction is on: 720 instead of 600.
TEST(PlatformWindow, InitialSizes) {
    PlatformConfig c;
    EXPECT_EQ(initial_window_size(c), (WindowSize{960, 720}));
    c.aspect_correction = false;
    EXPECT_EQ(initial_window_size(c), (WindowSize{960, 600}));
    EXPECT_EQ(initial_window_size(window_config(1280, 720)), (WindowSize{1280, 720}));
    // Only both sides together make an explicit size.
    EXPECT_EQ(initial_window_size(window_config(1280, 0)), (WindowSize{960, 720}));
    // 320 times this scale does not fit in 32 bits, so the size has to be limited without
    // overflowing on the way.
    c.scale = 1 << 30;
    EXPECT_EQ(initial_window_size(c), (WindowSize{kMaxWindowSide, kMaxWindowSide}));
    // A negative scale ends at the smallest window, 1 × 1.
    c.scale = -4;
    EXPECT_EQ(initial_window_size(c), (WindowSize{1, 1}));
    // With an explicit size each side is limited by itself: the 5 stays although the width is cut.
    EXPECT_EQ(initial_window_size(window_config(1 << 30, 5)), (WindowSize{kMaxWindowSide, 5}));
}

TEST(PlatformWindow, AWindowLargerThanTheRoomIsShrunkInItsRatio) {
    struct Case {
        const char* name;
        WindowSize wanted, room, expected;
    };
    // 3840 × 2160 is three times too wide for 1280, so both sides are divided by 3. In the thin
    // case 2 × 1280 / 8192 is below 1, and the height is held at 1 instead of vanishing. A room of
    // 0 × 0 means no limit.
    const Case cases[] = {
        {"fits as it is", {960, 720}, {1280, 1024}, {960, 720}},
        {"exactly the room", {1280, 1024}, {1280, 1024}, {1280, 1024}},
        {"too wide: the width decides", {3840, 2160}, {1280, 1024}, {1280, 720}},
        {"too high: the height decides", {800, 2000}, {1280, 1000}, {400, 1000}},
        {"one side over, the other rounded down", {1920, 1080}, {1280, 1024}, {1280, 720}},
        {"a thin window keeps a side of 1", {8192, 2}, {1280, 1024}, {1280, 1}},
        {"no room known", {3840, 2160}, {0, 0}, {3840, 2160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fit_window_size(c.wanted, c.room), c.expected);
    }
}

// At scale 3 the picture is 960 × 720, which leaves 40 columns and 80 rows over; halved, they give
// the offset (20, 40).
TEST(PlatformWindow, OpensAndPresentsLetterboxed) {
    Platform p;
    ASSERT_TRUE(p.init(window_config(1000, 800)));
    ASSERT_NE(p.window(), nullptr);
    ASSERT_NE(p.renderer(), nullptr);
    EXPECT_EQ(p.output_size(), (WindowSize{1000, 800}));
    const ViewLayout layout = p.output_layout();
    EXPECT_EQ(layout, (ViewLayout{20, 40, 960, 720}));
    // The argument is an upper limit: the window has room for 3, a limit of 2 gives 2, and a limit
    // of 0 still gives 1.
    EXPECT_EQ(p.integer_scale(4), 3);
    EXPECT_EQ(p.integer_scale(2), 2);
    EXPECT_EQ(p.integer_scale(0), 1);

    std::vector<std::uint32_t> frame(320 * 200, 0xFF336699u);
    // Only the first game pixel is red. It covers three output columns from x = 20, so x = 23
    // already shows the second pixel, and (10, 10) and (980, 760) lie in the black border.
    frame[0] = 0xFFFF0000u;
    p.present(frame, 320, 200);
    EXPECT_EQ(output_pixel(p, 10, 10), 0xFF000000u);
    EXPECT_EQ(output_pixel(p, 20, 40), 0xFFFF0000u);
    EXPECT_EQ(output_pixel(p, 23, 43), 0xFF336699u);
    EXPECT_EQ(output_pixel(p, 979, 759), 0xFF336699u);
    EXPECT_EQ(output_pixel(p, 980, 760), 0xFF000000u);

    // A frame shorter than its stated size is dropped rather than read past its end.
    std::vector<std::uint32_t> short_frame(320 * 100, 0xFFFFFFFFu);
    p.present(short_frame, 320, 200);
    p.present({}, 0, 0);
    // The colour of the last complete frame must still be there after both rejected calls.
    EXPECT_EQ(output_pixel(p, 23, 43), 0xFF336699u);
    p.shutdown();
    EXPECT_EQ(p.window(), nullptr);
    // A second shutdown has to be harmless.
    p.shutdown();
}

// Beside the 960 wide picture 320 pixels remain, enough for 106 whole columns of 3 pixels, which
// is 318. The last two output columns stay black, hence the checks at 1277 and 1279.
TEST(PlatformWindow, PanelSitsRightOfThePicture) {
    Platform p;
    ASSERT_TRUE(p.init(window_config(1280, 720)));
    p.set_panel_shown(true);
    const ViewLayout layout = p.output_layout();
    EXPECT_EQ(layout.w, 960);
    EXPECT_EQ(layout.panel_columns, 106);
    EXPECT_EQ(layout.panel_w, 318);

    std::vector<std::uint32_t> frame(320 * 200, 0xFF800000u);
    std::vector<std::uint32_t> panel(106 * 200, 0xFF0000FFu);
    p.present(frame, 320, 200, panel, 106, 200);
    EXPECT_EQ(output_pixel(p, 959, 10), 0xFF800000u);
    EXPECT_EQ(output_pixel(p, 960, 10), 0xFF0000FFu);
    EXPECT_EQ(output_pixel(p, 1277, 719), 0xFF0000FFu);
    EXPECT_EQ(output_pixel(p, 1279, 10), 0xFF000000u);

    // Without the panel the picture is centred and the panel pixels are not drawn.
    p.set_panel_shown(false);
    p.present(frame, 320, 200, panel, 106, 200);
    // Centred, the picture runs from x = 160 to 1119, so 200 lies inside it and 1200 in the right
    // border.
    EXPECT_EQ(output_pixel(p, 200, 10), 0xFF800000u);
    EXPECT_EQ(output_pixel(p, 1200, 10), 0xFF000000u);
}

TEST(PlatformWindow, HeadlessWindowIsHidden) {
    PlatformConfig c = window_config(640, 400);
    c.headless = true;
    c.audio = false;
    Platform p;
    ASSERT_TRUE(p.init(c));
    ASSERT_NE(p.window(), nullptr);
    EXPECT_NE(SDL_GetWindowFlags(p.window()) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(p.output_size(), (WindowSize{640, 400}));
    EXPECT_FALSE(p.open_audio(44100, [](std::int16_t*, std::int32_t) {}));
}

// Without a window size a headless run opens no window at all, nor SDL's video, and measures its
// output as the window it would have opened.
TEST(PlatformWindow, HeadlessWithoutAWindowSizeStandsInForTheWindow) {
    PlatformConfig c;
    c.headless = true;
    c.audio = false;
    c.scale = 3;
    Platform p;
    ASSERT_TRUE(p.init(c));
    EXPECT_EQ(p.window(), nullptr);
    EXPECT_EQ(p.renderer(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(p.output_size(), initial_window_size(c));
    EXPECT_EQ(p.integer_scale(4), 3);
    EXPECT_EQ(p.integer_scale(2), 2);
    // Events still come through SDL.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<InputEvent> events;
    p.poll_events(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kInputQuit);
}

// Without video the window size is only a number to report: presenting does nothing, the integer
// scale stays 1, and even a queued quit is not passed on, unlike in the headless run above. With
// no size given, the output counts as 320 × 200.
TEST(PlatformWindow, NoVideoMakesNothing) {
    PlatformConfig c = window_config(640, 400);
    c.no_video = true;
    c.headless = true;
    Platform p;
    ASSERT_TRUE(p.init(c));
    EXPECT_EQ(p.window(), nullptr);
    EXPECT_EQ(p.renderer(), nullptr);
    EXPECT_EQ(p.output_size(), (WindowSize{640, 400}));
    EXPECT_EQ(p.integer_scale(4), 1);
    std::vector<std::uint32_t> frame(320 * 200);
    p.present(frame, 320, 200);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<InputEvent> events;
    p.poll_events(events);
    EXPECT_TRUE(events.empty());

    PlatformConfig bare;
    bare.no_video = true;
    Platform q;
    ASSERT_TRUE(q.init(bare));
    EXPECT_EQ(q.integer_scale(4), 1);
    EXPECT_EQ(q.output_size(), (WindowSize{320, 200}));
}

TEST(PlatformWindow, WithoutSdlAWindowRunFailsInOneLineAndAHeadlessOneGoesOn) {
    PlatformConfig c = window_config(640, 400);
    c.audio = false;
    c.sdl_library = "libvoren-no-such-sdl.so.0";
    Platform window;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window.init(c));
    const std::string log = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match there, so this checks that the log begins
    // with the text.
    EXPECT_EQ(log.rfind("window: cannot load SDL: ", 0), 0u) << log;
    EXPECT_NE(log.find("libvoren-no-such-sdl.so.0"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    c.headless = true;
    Platform headless;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(headless.init(c));
    // The text is not needed, but this call ends the capture started above.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(headless.window(), nullptr);
    EXPECT_EQ(headless.output_size(), (WindowSize{640, 400}));
    EXPECT_FALSE(headless.open_audio(44100, [](std::int16_t*, std::int32_t) {}));
    std::vector<InputEvent> events;
    headless.poll_events(events);
    EXPECT_TRUE(events.empty());
    // The clock has to work without SDL as well, and must not run backwards.
    const std::uint64_t before = headless.ticks();
    EXPECT_GE(headless.ticks(), before);
}

// A headless run without a window size, sound or a controller database leaves SDL alone unless the
// process holds it already: a library that is not loaded is not even looked for. Sound or a named
// database still loads it (and so finds it missing here).
TEST(PlatformWindow, AHeadlessRunLoadsSdlOnlyForWhatNeedsIt) {
    EXPECT_TRUE(sdl_in_process(kSdlLibrary));
    EXPECT_FALSE(sdl_in_process("libvoren-no-such-sdl.so.0"));
    struct Case {
        const char* name;
        bool audio;
        const char* controller_db;
        bool loads;
    };
    // Init succeeds in each case, so the log line is what tells whether loading was tried. A null
    // name unsets the variable and an empty one sets it to nothing; neither may cause a load.
    const Case cases[] = {{"bare", false, nullptr, false},
                          {"empty database name", false, "", false},
                          {"sound", true, nullptr, true},
                          {"controller database", false, "/nonexistent/db.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformConfig config;
        config.headless = true;
        config.audio = c.audio;
        config.sdl_library = "libvoren-no-such-sdl.so.0";
        if (c.controller_db)
            setenv("VOREN_CONTROLLER_DB", c.controller_db, 1);
        else
            unsetenv("VOREN_CONTROLLER_DB");
        Platform p;
        kit::LogCapture log;
        EXPECT_TRUE(p.init(config));
        EXPECT_EQ(log.count("window: cannot load SDL: "), c.loads ? 1 : 0) << log.text();
        // Without SDL the run still measures its output as the window it would have opened.
        if (!c.loads) {
            EXPECT_EQ(p.output_size(), initial_window_size(config));
        }
        std::vector<InputEvent> events;
        p.poll_events(events);
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(p.open_audio(44100, [](std::int16_t*, std::int32_t) {}));
    }
    // The environment belongs to the whole process, and the last case leaves the variable set.
    unsetenv("VOREN_CONTROLLER_DB");
}

TEST(PlatformAudio, DeviceAndTrampoline) {
    Platform p;
    ASSERT_TRUE(p.init(PlatformConfig{}));
    // The callback runs on SDL's audio thread while the test reads these values, so they are
    // atomic.
    std::atomic<int> last_frames{-1};
    std::atomic<bool> zeroed{true};
    // The callback writes nothing; it only records whether its buffer arrived zeroed and how many
    // frames it was given. A frame is one sample for each of two channels, hence frames * 2.
    ASSERT_TRUE(p.open_audio(44100, [&](std::int16_t* samples, std::int32_t frames) {
        for (std::int32_t i = 0; i < frames * 2; ++i)
            if (samples[i] != 0) zeroed = false;
        last_frames = frames;
    }));
    EXPECT_EQ(p.audio_rate(), 44100);
    // Keep the device's own thread out while a buffer of another size is handed over.
    SDL_LockAudioDevice(p.audio_device());
    std::vector<std::uint8_t> buffer(4096, 0x55);
    zeroed = true;
    // The length is in bytes: 2048 bytes at two channels of 2 bytes are 512 frames. Only half of
    // the buffer is handed over, so byte 2048 must keep its 0x55.
    Platform::audio_trampoline(&p, buffer.data(), 2048);
    EXPECT_EQ(last_frames.load(), 512);
    EXPECT_TRUE(zeroed.load());
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 2048, 0), 2048);
    EXPECT_EQ(buffer[2048], 0x55);
    SDL_UnlockAudioDevice(p.audio_device());

    // Without a callback the buffer is silence.
    Platform silent;
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0x55});
    // This platform was never initialised, so it has no callback to call.
    Platform::audio_trampoline(&silent, buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 4096);
}

}  // namespace
}  // namespace vr
