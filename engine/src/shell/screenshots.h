#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

struct App;

// The file of the periodic shot taken at `frame`: `path` without its extension (the last '.' of the
// file name and what follows; a '.' in a folder name is left alone), then "-", the frame number and
// ".png". "out/shot.png" at frame 10 is "out/shot-10.png".
std::string numbered_shot_path(const std::string& path, std::int32_t frame);

// Writes this frame as a PNG. A headless run with a --window size writes the window's picture (the
// frame and the side panel, when one was drawn, placed as the window would show them) at factor 1;
// otherwise the frame is written with each pixel enlarged to a `scale` × `scale` block. False, with
// `error` (when given) saying why, when the file could not be written (a missing folder, a full disk,
// a picture too large).
bool write_screenshot(const App& app, const std::string& path, std::int32_t scale, std::string* error = nullptr);

// Writes the screenshots the input script queued, in order, and empties `queue`. Each logs
// "screenshot: %s (scripted)" when written and "screenshot: Could not save PATH: REASON" when not,
// the game showing the same text on screen; a failure makes the exit code 1 and the run goes on.
void write_scripted_screenshots(App& app, std::vector<std::string>& queue);

// The periodic and final screenshots of a headless run after frame `frame_count`: a numbered shot
// every --shot-every frames before the last, and on the last (--frames) the --screenshot file with
// its report, after which the run ends; then the --record-audio file. A shot or recording that cannot
// be written logs "screenshot: Could not save PATH: REASON" (or "recording: ...") and makes the exit
// code 1, as do saves, loads and warps the game mode counts as failed (one line says how many) and the
// user's files it could not write. A run without a screenshot file just ends on its last frame.
void take_headless_screenshots(App& app);

}  // namespace vr
