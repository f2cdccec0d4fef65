#include "shell/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gamedata/log_line.h"
#include "gamedata/palette_transform.h"
#include "gamedata/text_draw_log.h"
#include "gamedata/view_layout.h"
#include "gumps/movie_gump.h"
#include "shell/app.h"
#include "shell/frame_pacing.h"
#include "shell/interrupt.h"
#include "shell/screenshots.h"
#include "shell/startup.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// The largest factor by which the editor and the composed game frame are drawn when --frame-scale
// does not choose one.
constexpr std::int32_t kMaxDrawScale = 4;
// Frame statistics are reported every this many composed game frames.
constexpr std::int32_t kBenchFrames = 300;
// Below this the bench's elapsed time is taken as this, so that the rates stay finite.
constexpr double kMinBenchSeconds = 0.001;
constexpr std::size_t kBenchLineBytes = 256;
// A program a signal ended is reported by shells with this plus the signal's number.
constexpr int kSignalExitBase = 128;
// The game's own picture size.
constexpr std::int32_t kGameWidth = 320, kGameHeight = 200;

// How this frame's picture is made: straight from the 320 × 200 surface, or composed at a scale.
enum class FramePath { plain, composed };

void close_check(App& app) {
    if (!app.edit_mode->leave_requested) return;
    app.edit_mode->leave_requested = false;
    app.editing = false;
    if (!app.game_mode) app.quit = true;
}

void step(App& app) {
    if (app.editing) {
        app.edit_mode->tick();
        close_check(app);
    } else if (app.game_mode) {
        app.game_mode->world->untimed_planning = app.options.platform_config.headless;
        app.game_mode->tick();
    } else if (app.viewer) {
        app.viewer->tick();
    }
}

// The debug tools asked for the world editor: it opens over the game, looking at the Avatar.
void open_editor_over_game(App& app) {
    app.game_mode->debug_tools.editor_requested = false;
    ensure_edit_mode(app);
    EditMode& editor = *app.edit_mode;
    editor.opened_from_game = true;
    if (!editor.loaded) editor.load_all();
    const Item* avatar = app.game_mode->world->objects.avatar_item();
    if (avatar && avatar->as_actor()) editor.centre_on(avatar->mapnum, avatar->x, avatar->y, avatar->z, 1);
    app.editing = true;
}

void dispatch(App& app, const InputEvent& event) {
    if (event.type == kInputQuit) app.quit = true;
    if (app.editing) {
        app.edit_mode->handle_event(event);
        return;
    }
    // Escape ends the run only where nothing else owns it; the game mode decides for itself.
    if (!app.game_mode && event.type == kInputKeyDown && event.key == kKeyEscape) app.quit = true;
    if (app.game_mode)
        app.game_mode->handle_event(event);
    else if (app.viewer)
        app.viewer->handle_event(event);
}

// --zoom-roundtrip: the viewer gets three wheel steps out on the first frame and three back in on
// the second, which must bring it back to the exact point it started at.
void add_zoom_roundtrip(App& app) {
    if (!app.options.zoom_roundtrip || !app.viewer || app.frame_count > 1) return;
    InputEvent wheel;
    wheel.type = kInputWheel;
    wheel.wheel = app.frame_count == 0 ? -1 : 1;
    for (int i = 0; i < 3; ++i) app.events.push_back(wheel);
}

// The viewer's picture: zoomed out at 640 × 400 straight into the frame, else the normal view's
// surface through the plain palette. The last frame of a headless run lists the items it paints.
void draw_viewer(App& app, bool headless) {
    MapViewer& viewer = *app.viewer;
    if (viewer.zoomed_out_path()) {
        viewer.render_zoomed_out(app.frame, app.frame_width, app.frame_height);
        return;
    }
    const RunOptions& o = app.options;
    viewer.options.list_items = headless && o.list_items && app.frame_count + 1 >= o.frames;
    viewer.render(app.surface);
    app.surface.to_argb(app.game_data.palette8, PaletteTransform{}, app.frame);
}

std::int32_t draw_scale(const App& app) {
    return app.options.frame_scale > 0 ? app.options.frame_scale : app.platform.integer_scale(kMaxDrawScale);
}

// Decides whether this frame is composed and whether the side panel is laid out beside it.
FramePath choose_frame_path(App& app, bool headless) {
    const RunOptions& o = app.options;
    const bool window_shot =
        headless && o.platform_config.window_width >= 1 && o.platform_config.window_height >= 1;
    app.panel_width = 0;
    app.panel_height = 0;
    if (!app.game_mode) {
        app.platform.set_panel_shown(false);
        return FramePath::plain;
    }
    const bool composed = !headless || window_shot || o.frame_scale > 0;
    bool panel = false;
    if (composed && !app.editing && (!headless || window_shot))
        panel = o.hud_mode >= 0 ? o.hud_mode == 1 : GameMode::hud_panel_enabled();
    app.platform.set_panel_shown(panel);
    app.game_mode->panel_view.set_width(panel ? app.platform.output_layout().panel_columns : 0);
    return composed ? FramePath::composed : FramePath::plain;
}

// A movie playing draws its own picture, in its own palette, over the game picture; true when one did.
bool draw_movie(App& app, std::vector<std::uint32_t>& pixels, std::int32_t scale) {
    const auto* movie = gump_as<MovieGump>(app.game_mode->world->gumps.top_modal());
    if (movie) movie->render_rgb(pixels, scale);
    return movie != nullptr;
}

// The atlas over the game, in a run that otherwise shows the plain picture: its own 640 x 400.
constexpr std::int32_t kAtlasPlainScale = 2;

// The plain picture: the game view's surface, whose colours `finish_frame` makes.
void draw_plain(App& app) {
    app.game_mode->render(app.surface);
    app.frame_colours = App::FrameColours::plain_owed;
}

void report_bench(App& app, std::uint64_t now, std::int32_t scale) {
    const double elapsed = static_cast<double>(now - app.bench_start_ms) / 1000.0;
    const double divisor = elapsed <= kMinBenchSeconds ? kMinBenchSeconds : elapsed;
    char line[kBenchLineBytes];
    std::snprintf(line, sizeof line,
                  "bench: %d frames in %.1f s (%.1f fps, %d world ticks = %.1f/s), world %.2f ms, compose "
                  "%.2f ms (average), longest frame gap %.1f ms, scale %d, zoom step %d",
                  kBenchFrames, elapsed, kBenchFrames / divisor, app.bench_ticks, app.bench_ticks / divisor,
                  app.world_ms_sum / kBenchFrames, app.compose_ms_sum / kBenchFrames,
                  app.longest_gap * 1000.0, scale, app.game_mode->world->zoom_step);
    log_line("%s", line);
    app.world_ms_sum = 0;
    app.compose_ms_sum = 0;
    app.bench_ticks = 0;
    app.longest_gap = 0;
    app.bench_start_ms = now;
}

// Adds one drawn game frame to the frame statistics, which --bench or VOREN_BENCH has logged every
// so many frames, in a window and headless alike; the gap is the real time since the last frame.
void count_bench_frame(App& app, std::uint64_t now, std::int32_t scale, double world_ms, double compose_ms) {
    if (app.bench_frames == 0 && app.bench_start_ms == 0) app.bench_start_ms = app.bench_last_frame_ms = now;
    app.world_ms_sum += world_ms;
    app.compose_ms_sum += compose_ms;
    ++app.bench_frames;
    app.longest_gap = std::max(app.longest_gap, static_cast<double>(now - app.bench_last_frame_ms) / 1000.0);
    app.bench_last_frame_ms = now;
    if (app.bench_frames % kBenchFrames == 0 && (app.options.bench || std::getenv("VOREN_BENCH")))
        report_bench(app, now, scale);
}

void draw_game_frame(App& app, FramePath path, bool headless, std::uint64_t now) {
    const RunOptions& o = app.options;
    app.game_mode->list_frame = headless && o.list_items && app.frame_count + 1 >= o.frames;
    // The atlas is a picture of its own, 640 x 400, which the plain 320 x 200 picture cannot hold.
    const bool atlas = app.game_mode->atlas.shown;
    if (path == FramePath::plain && !atlas) {
        const auto start = std::chrono::steady_clock::now();
        draw_plain(app);
        const std::chrono::duration<double, std::milli> drawing = std::chrono::steady_clock::now() - start;
        count_bench_frame(app, now, 1, app.headless_step_ms, drawing.count());
        return;
    }
    const double dt =
        headless ? kHeadlessFrameSeconds : static_cast<double>(now - app.last_frame_ms) / 1000.0;
    app.last_frame_ms = now;
    const std::int32_t scale = path == FramePath::plain ? kAtlasPlainScale : draw_scale(app);
    // A headless frame falls on a world step; a window's frame lies part of the way to the next.
    const double alpha = headless ? 0.0 : std::min(1.0, app.accumulator / 100.0);
    GameMode& game = *app.game_mode;
    if (game.draw_frame(app.frame, app.frame_width, app.frame_height, scale, alpha, dt)) {
        app.frame_colours = App::FrameColours::composed_owed;
        app.owed_scale = scale;
    } else {
        draw_movie(app, app.frame, scale);
    }

    count_bench_frame(app, now, scale, game.world_ms, game.compose_ms);
}

void draw_and_present(App& app, bool headless, std::uint64_t now) {
    app.frame_width = app.surface.width();
    app.frame_height = app.surface.height();
    app.frame_colours = App::FrameColours::made;
    const FramePath path = choose_frame_path(app, headless);
    if (app.editing) {
        // Nobody sizes a headless run's window: its editor pictures keep the editor's own 640 x 400.
        const bool own_size = headless && app.options.frame_scale <= 0;
        app.edit_mode->render(app.frame, app.frame_width, app.frame_height, own_size ? 1 : draw_scale(app));
    } else if (app.game_mode) {
        draw_game_frame(app, path, headless, now);
        if (app.platform.panel_shown())
            app.game_mode->panel_view.render(app.panel_pixels, app.panel_width, app.panel_height);
    } else if (app.viewer) {
        draw_viewer(app, headless);
    } else {
        app.surface.fill(0);
        app.surface.to_argb(app.game_data.palette8, PaletteTransform{}, app.frame);
    }
    // Every picture but the plain one is drawn into `frame` itself.
    if (app.frame_colours != App::FrameColours::plain_owed) app.plain_kept.forget();
    TextDrawLog::picture_done();
    // Nobody sees a headless run's window: its pictures go to the screenshots alone, and showing
    // each one would cost several times the drawing.
    if (!headless) {
        const ShownFrame shown = shown_frame(app, app.platform.samples_at_centres());
        app.platform.present(shown, app.panel_pixels, app.panel_width, app.panel_height);
    }
}

void update(App& app, bool headless, std::uint64_t now) {
    if (headless) {
        const auto start = std::chrono::steady_clock::now();
        step(app);
        app.headless_step_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++app.bench_ticks;
        if (!app.options.record_audio.empty()) {
            // One step's share of the output: a headless frame counts as 1/30 s.
            const std::size_t frames = static_cast<std::size_t>(app.mixer.output_rate() / 30);
            const std::size_t at = app.recorded_audio.size();
            app.recorded_audio.resize(at + 2 * frames, 0);
            app.mixer.mix(app.recorded_audio.data() + at, static_cast<std::int32_t>(frames));
        }
        return;
    }
    const std::int32_t steps = take_fixed_steps(app.accumulator, now - app.last_tick_ms);
    app.last_tick_ms = now;
    for (std::int32_t i = 0; i < steps; ++i) {
        step(app);
        ++app.bench_ticks;
    }
}

// A signal ended the run before it did what it was asked: a window run ends as when its window is
// closed; a headless one says what it did not write, writes none of it and ends as the signal would.
void end_interrupted(App& app, bool headless, int signal) {
    app.quit = true;
    if (!headless) {
        log_line("run: interrupted");
        return;
    }
    const RunOptions& o = app.options;
    log_interrupted_run(signal, app.frame_count, o.frames, {!o.screenshot.empty(), !o.record_audio.empty()});
    app.exit_code = kSignalExitBase + signal;
}

}  // namespace

void finish_frame(App& app) {
    switch (app.frame_colours) {
    case App::FrameColours::made:
        return;
    case App::FrameColours::plain_owed:
        app.plain_kept.make(
            app.plain_colours.colours(app.game_data.palette8, app.game_mode->world->fade.current),
            app.surface.pixels(), app.surface.width(), app.surface.height(), app.frame);
        if (draw_movie(app, app.frame, 1)) app.plain_kept.forget();
        break;
    case App::FrameColours::composed_owed:
        app.game_mode->composer.compose(app.frame);
        draw_movie(app, app.frame, app.owed_scale);
        break;
    }
    app.frame_colours = App::FrameColours::made;
}

ShownFrame shown_frame(App& app, bool samples_at_centres) {
    // A movie draws its own picture at the frame's scale.
    if (app.frame_colours == App::FrameColours::composed_owed &&
        !gump_as<MovieGump>(app.game_mode->world->gumps.top_modal())) {
        // Along each side the renderer gets the game's own pixels where its stretch of them shows
        // what its stretch of the whole frame would, else the frame's enlarged ones. Sampled at
        // pixel centres, a stretch of the game's pixels always does: the block an output pixel
        // falls in is the one its whole frame's pixel lies in.
        FrameComposer& composer = app.game_mode->composer;
        const std::int32_t scale = composer.drawn_scale;
        const ViewLayout layout = app.platform.output_layout();
        App::ShownRepeats& r = app.shown_repeats;
        if (r.scale != scale || r.w != layout.w || r.h != layout.h || r.centres != samples_at_centres) {
            const bool across = samples_at_centres || stretch_agrees(kGameWidth, scale, layout.w);
            const bool down = samples_at_centres || stretch_agrees(kGameHeight, scale, layout.h);
            r = {scale, layout.w, layout.h, across ? 1 : scale, down ? 1 : scale, samples_at_centres};
        }
        WorldLayer& world = app.game_world;
        if (composer.compose_game_frame(app.game_pixels, r.across, r.down, samples_at_centres ? &world : nullptr)) {
            ShownFrame shown{app.game_pixels, kGameWidth * r.across, kGameHeight * r.down};
            if (world.width > 0) {
                shown.world = world.pixels;
                shown.world_w = world.width;
                shown.world_h = world.height;
                shown.shift_x = world.shift_x;
                shown.shift_y = world.shift_y;
                shown.drawn_x = world.drawn_x;
                shown.drawn_y = world.drawn_y;
                shown.drawn_w = world.drawn_w;
                shown.drawn_h = world.drawn_h;
            }
            shown.change = composer.game_frame_changed() ? PictureChange::changed : PictureChange::same;
            return shown;
        }
    }
    finish_frame(app);
    return {app.frame, app.frame_width, app.frame_height};
}

void run_main_loop(App& app) {
    const bool headless = app.options.platform_config.headless;
    app.last_tick_ms = app.platform.ticks();
    while (!app.quit) {
        const std::uint64_t start = app.platform.ticks();
        app.events.clear();
        app.platform.set_debug_keys(app.game_mode && app.game_mode->debug_tools.enabled());
        app.platform.poll_events(app.events);
        add_zoom_roundtrip(app);
        if (app.game_mode && app.game_mode->debug_tools.editor_requested) open_editor_over_game(app);
        for (const InputEvent& event : app.events) dispatch(app, event);
        if (app.game_mode && app.game_mode->quit_requested) app.quit = true;

        const std::uint64_t now = app.platform.ticks();
        update(app, headless, now);
        draw_and_present(app, headless, now);
        if (app.game_mode && !app.game_mode->scripted_input.shot_requests.empty()) {
            finish_frame(app);
            write_scripted_screenshots(app, app.game_mode->scripted_input.shot_requests);
        }
        ++app.frame_count;

        if (headless) take_headless_screenshots(app);
        if (const int signal = interrupt_signal(); signal != 0 && !app.quit) end_interrupted(app, headless, signal);
        if (!headless && !app.quit) {
            const std::uint64_t elapsed = app.platform.ticks() - start;
            if (elapsed < kMinFrameMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(kMinFrameMs - elapsed));
        }
    }
}

}  // namespace vr
