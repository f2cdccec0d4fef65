/*
 * Saves pictures of a run as PNG files and a headless run's sound as a WAV file, and logs what
 * could not be written. Periodic and final shots finish the frame first, then go through
 * write_screenshot, which chooses between the bare frame and the composed window picture. Scripted
 * shots reach the same function from a queue. A failed write sets app.exit_code to 1 and the
 * remaining work still goes on. When the frame limit is reached or the player quits, app.quit is
 * set, then the final shot, the recording and the tally of failed requests follow in that order.
 */
#include "shell/screenshots.h"

#include <span>

#include "audio/wav_writer.h"
#include "gamedata/log_line.h"
#include "gamedata/png_file.h"
#include "gamedata/view_layout.h"
#include "gamedata/write_failure.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// The character ids the actor dump walks.
constexpr std::uint16_t kFirstActorId = 1, kLastActorId = 255;

// Both sizes must be at least 1; with either at 0 the plain frame is written instead.
// size_window_for_panel returns early for headless runs, so it never supplies a size here.
bool window_shot(const App& app) {
    const PlatformConfig& pc = app.options.platform_config;
    return pc.headless && pc.window_width >= 1 && pc.window_height >= 1;
}

// A file the run was asked for that could not be written: one line "TOPIC: Could not save PATH: REASON"
// in the log, the same text on the game's screen while the run goes on, and exit code 1.
enum class RunGoesOn : bool { no, yes };
void report_failed_write(App& app, const char* topic, const std::string& path, const std::string& error,
                         RunGoesOn goes_on) {
    // The log line has the topic in front, while the game's screen gets only this text.
    // `RunGoesOn::no` serves files written as the run ends, when no later frame would show a
    // message.
    const std::string line = could_not_save(path, error);
    log_line("%s: %s", topic, line.c_str());
    if (goes_on == RunGoesOn::yes && app.game_mode) app.game_mode->report_write_failure(line);
    app.exit_code = 1;
}

void dump_actors(const WorldObjects& world) {
    // The 16-bit counter can reach 256 and so end the loop; an 8-bit one would wrap from 255 to 0
    // and run forever. Ids with no object, or with one that is not an actor, are skipped.
    for (std::uint16_t id = kFirstActorId; id <= kLastActorId; ++id) {
        const Item* item = world.objects.find(id);
        const Actor* actor = item ? item->as_actor() : nullptr;
        if (!actor) continue;
        log_line("actor %3u %-8s shape %3u frame %4u map %3u at %5d,%5d,%3d dir %u anim %u%s%s",
                 unsigned{id}, actor->name.c_str(), unsigned{actor->shape}, unsigned{actor->frame},
                 unsigned{actor->mapnum}, actor->x, actor->y, actor->z, unsigned{actor->direction},
                 unsigned{actor->last_anim}, (actor->flags & item_flag::fast_area) ? " fast" : "",
                 (actor->actor_flags & actor_flag::dead) ? " dead" : "");
    }
}

// What the run was showing when its final shot was taken.
void report_final_shot(const App& app, const std::string& path) {
    // The first mode present is the one reported, in the order game, editor, viewer. With none of
    // them the picture is written but no line is logged.
    if (app.game_mode) {
        const World& world = *app.game_mode->world;
        if (app.options.dump_npcs) dump_actors(world);
        const WorldPoint centre = world.view_center();
        log_line("screenshot: %s (game, map %u, camera %d,%d,%d, %zu processes)", path.c_str(),
                 world.map.map_number, centre.x, centre.y, centre.z, world.kernel.process_count());
    } else if (app.editing && app.edit_mode) {
        log_line("screenshot: %s (edit mode, %zu areas)", path.c_str(),
                 app.edit_mode->area_count());
    } else if (app.viewer) {
        const WorldPoint at = app.viewer->point();
        log_line("screenshot: %s (map %u, at %d,%d,%d)", path.c_str(), app.viewer->map(), at.x,
                 at.y, at.z);
    }
}

}  // namespace

std::string numbered_shot_path(const std::string& path, std::int32_t frame) {
    // A dot counts only behind the last slash. In "out.d/shot" the dot is at 3 and the slash at 5,
    // so nothing is cut and frame 10 gives "out.d/shot-10.png".
    const std::size_t name_start = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool dot_in_name =
        dot != std::string::npos && (name_start == std::string::npos || dot > name_start);
    return (dot_in_name ? path.substr(0, dot) : path) + "-" + std::to_string(frame) + ".png";
}

bool write_screenshot(const App& app, const std::string& path, std::int32_t scale, std::string* error) {
    // `scale` matters only on this path; the window's picture below already has its output size.
    if (!window_shot(app)) return write_png(path, app.frame, app.frame_width, app.frame_height, scale, error);
    const PlatformConfig& pc = app.options.platform_config;
    // A panel without a size is passed on as an empty span of 0 × 0, whatever panel_pixels still
    // holds.
    const bool with_panel = app.panel_width >= 1 && app.panel_height >= 1;
    std::vector<std::uint32_t> picture;
    if (!compose_window_image(
            app.platform.output_layout(), pc.window_width, pc.window_height, app.frame, app.frame_width,
            app.frame_height,
            with_panel ? std::span<const std::uint32_t>(app.panel_pixels) : std::span<const std::uint32_t>(),
            with_panel ? app.panel_width : 0, with_panel ? app.panel_height : 0, picture, error))
        return false;
    return write_png(path, picture, pc.window_width, pc.window_height, 1, error);
}

void write_scripted_screenshots(App& app, std::vector<std::string>& queue) {
    for (const std::string& name : queue) {
        if (std::string error; write_screenshot(app, name, app.options.shot_scale, &error))
            log_line("screenshot: %s (scripted)", name.c_str());
        else
            report_failed_write(app, "screenshot", name, error, RunGoesOn::yes);
    }
    // Failed names are dropped too, so a shot that could not be written is not tried again.
    queue.clear();
}

namespace {

// The run's mixed audio, written when the run ends.
void write_recording(App& app, const std::string& path) {
    // Taken from the mixer because a sound device may run at another rate than an offline run. The
    // buffer holds interleaved stereo: 88200 values are 44100 frames, 2.0 s at 22050 Hz.
    const std::int32_t rate = app.mixer.output_rate();
    const std::size_t frames = app.recorded_audio.size() / 2;
    if (std::string error; !write_wav(path, app.recorded_audio.data(), frames, 2, rate, &error))
        report_failed_write(app, "recording", path, error, RunGoesOn::no);
    else
        log_line("recorded %s (%.1f s)", path.c_str(), static_cast<double>(frames) / rate);
}

}  // namespace

void take_headless_screenshots(App& app) {
    const RunOptions& o = app.options;
    // With --frames 30 and --shot-every 10, numbered shots fall on frames 10 and 20, and 30 is
    // left to the final shot. Testing shot_every first keeps a 0 from reaching the remainder.
    if (o.shot_every >= 1 && !o.screenshot.empty() && app.frame_count % o.shot_every == 0 &&
        app.frame_count < o.frames) {
        finish_frame(app);
        const std::string path = numbered_shot_path(o.screenshot, app.frame_count);
        // The same picture as the final shot's, the side panel with it.
        if (std::string error; !write_screenshot(app, path, o.shot_scale, &error))
            report_failed_write(app, "screenshot", path, error, RunGoesOn::yes);
    }
    // A run the player ends early still leaves the picture it was asked for, of its last frame.
    if (app.frame_count < o.frames && !app.quit) return;
    app.quit = true;
    if (!o.screenshot.empty()) {
        finish_frame(app);
        if (std::string error; write_screenshot(app, o.screenshot, o.shot_scale, &error))
            report_final_shot(app, o.screenshot);
        else
            report_failed_write(app, "screenshot", o.screenshot, error, RunGoesOn::no);
    }
    // This does not depend on a screenshot file: a run with only --record-audio still writes its
    // sound here.
    if (!o.record_audio.empty()) write_recording(app, o.record_audio);
    if (app.game_mode && app.game_mode->failed_requests > 0) {
        const std::int32_t n = app.game_mode->failed_requests;
        log_line("run: %d requested save%s, load%s or warp%s failed", n, n == 1 ? "" : "s",
                 n == 1 ? "" : "s", n == 1 ? "" : "s");
        app.exit_code = 1;
    }
    // A settings file that could not be written has said so in its own line.
    if (app.game_mode && app.game_mode->failed_writes > 0) app.exit_code = 1;
}

}  // namespace vr
