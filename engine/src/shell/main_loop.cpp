#include "shell/main_loop.h"

#include <SDL.h>

#include <cstdio>

#include "gamedata/palette_transform.h"
#include "shell/app.h"
#include "shell/interrupt.h"
#include "shell/startup.h"

namespace vr {

namespace {

// Fixed steps of 30 a second: 3 accumulator units a millisecond against 100 a step, at most two
// steps a frame, and a backlog of 200 or more after them is dropped rather than caught up.
constexpr std::uint64_t kUnitsPerMs = 3;
constexpr std::uint64_t kUnitsPerStep = 100;
constexpr std::uint64_t kDroppedBacklog = 200;
constexpr std::uint64_t kMinFrameMs = 16;
constexpr std::int32_t kMaxEditorScale = 4;

void close_check(App& app) {
    if (!app.edit_mode->close_requested) return;
    app.edit_mode->close_requested = false;
    app.editing = false;
    if (!app.game_mode) app.quit = true;
}

void step(App& app) {
    if (app.editing) {
        app.edit_mode->tick();
        close_check(app);
    } else if (app.game_mode) {
        app.game_mode->tick();
    } else if (app.viewer) {
        app.viewer->tick();
    }
}

void open_editor_over_game(App& app) {
    app.game_mode->debug_tools.editor_requested = false;
    ensure_edit_mode(app);
    app.edit_mode->opened_over_game = true;
    if (!app.edit_mode->loaded) app.edit_mode->load_all();
    app.editing = true;
}

void dispatch(App& app, const InputEvent& event) {
    if (event.type == kInputQuit) app.quit = true;
    if (app.editing) {
        app.edit_mode->handle_event(event);
        return;
    }
    if (event.type == kInputKeyDown && event.key == kKeyEscape && !app.game_mode) app.quit = true;
    if (app.game_mode)
        app.game_mode->handle_event(event);
    else if (app.viewer)
        app.viewer->handle_event(event);
}

void draw(App& app) {
    if (app.editing) {
        const RunOptions& o = app.options;
        const std::int32_t scale =
            o.frame_scale > 0 ? o.frame_scale : app.platform.integer_scale(kMaxEditorScale);
        app.edit_mode->render(app.frame, app.frame_width, app.frame_height, scale);
        return;
    }
    app.frame_width = app.surface.width();
    app.frame_height = app.surface.height();
    if (!app.game_mode && app.viewer) {
        if (app.viewer->zoomed_out_path()) {
            app.viewer->render_zoomed_out(app.frame, app.frame_width, app.frame_height);
            return;
        }
        app.viewer->render(app.surface);
    }
    if (app.game_mode) app.game_mode->render(app.surface);
    app.surface.to_argb(app.game_data.palette8, PaletteTransform{}, app.frame);
}

void end_headless_run(App& app) {
    const std::string& shot = app.options.screenshot;
    if (!shot.empty())
        std::fprintf(stderr, "screenshot: %s not written (screenshots are not built yet)\n", shot.c_str());
    app.quit = true;
}

}  // namespace

void run_main_loop(App& app) {
    const bool headless = app.options.platform_config.headless;
    app.last_tick_ms = app.platform.ticks();
    while (!app.quit) {
        const std::uint64_t start = app.platform.ticks();
        app.events.clear();
        app.platform.set_debug_keys(app.game_mode && app.game_mode->debug_tools.enabled());
        app.platform.poll_events(app.events);
        if (app.game_mode && app.game_mode->debug_tools.editor_requested) open_editor_over_game(app);
        for (const InputEvent& event : app.events) dispatch(app, event);
        if (app.game_mode && app.game_mode->quit_requested) app.quit = true;

        if (headless) {
            step(app);
        } else {
            const std::uint64_t now = app.platform.ticks();
            app.accumulator += (now - app.last_tick_ms) * kUnitsPerMs;
            app.last_tick_ms = now;
            for (int i = 0; i < 2 && app.accumulator >= kUnitsPerStep; ++i) {
                step(app);
                app.accumulator -= kUnitsPerStep;
                ++app.bench_ticks;
            }
            if (app.accumulator >= kDroppedBacklog) app.accumulator = 0;
        }

        draw(app);
        app.platform.present(app.frame, app.frame_width, app.frame_height);
        ++app.frame_count;

        if (headless && app.frame_count >= app.options.frames) end_headless_run(app);
        if (interrupt_requested()) {
            std::fprintf(stderr, "run: interrupted\n");
            app.quit = true;
        }
        if (!headless && !app.quit) {
            const std::uint64_t elapsed = app.platform.ticks() - start;
            if (elapsed < kMinFrameMs) SDL_Delay(static_cast<Uint32>(kMinFrameMs - elapsed));
        }
    }
}

}  // namespace vr
