/*
 * Builds the debug tools over the host's world and answers the small questions the rest of them
 * ask: which switches are on, how many world steps a frame gets, who the Avatar is. A switch
 * combines a key in the shared Settings, read again at each query, with a field that lasts for
 * this run, such as `forced` or `no_autosave`. Setters write the key and save at once. The text
 * wrapper feeds words through StatusWrap, which keeps the open word and line between flushes.
 */
#include "debug/debug_tools.h"

#include "gamedata/font.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "saves/story_pack.h"
#include "world/actor.h"
#include "world/option_registry.h"
#include "world/world.h"

namespace vr {

namespace {

// An On/Off option row over a settings key, filed by its label.
OptionRow setting_switch_row(const char* label, const char* key, bool fallback) {
    OptionRow row;
    row.label = label;
    row.value = [key, fallback] { return Settings::instance().get_bool(key, fallback) ? "On" : "Off"; };
    row.change = [key, fallback](std::int32_t) {
        Settings& settings = Settings::instance();
        // Flips the effective value, so a key not yet stored counts as its fallback: the first
        // change of an unset "autosave" row stores '0'.
        settings.values[key] = settings.get_bool(key, fallback) ? '0' : '1';
        settings.save();
    };
    return row;
}

void store_switch(const char* key, bool on) {
    Settings& settings = Settings::instance();
    settings.values[key] = on ? '1' : '0';
    // A settings file that cannot be written keeps the value for this run; the next save writes it.
    settings.save();
}

}  // namespace

// Members are initialised in the order of their declaration, so the critical-path context and the
// planner take the world from `host`; `game` and the part references are bound only after them.
DebugTools::DebugTools(DebugHost& host)
    : crit_ctx(host.host_world(), host.host_world(), host.host_world()),
      route_planner(std::make_unique<RoutePlanner>(host.host_world().collision, host.host_world().party,
                                                   host.host_world().talk)),
      game(host),
      objects(host.host_world()),
      map(host.host_world()),
      motion(host.host_world()),
      processes(host.host_world()),
      features(host.host_world()),
      save(host.host_world()),
      talk(host.host_world().talk),
      screen(host.host_world()),
      settings(host.host_world()),
      stitch(host.host_world().stitch) {
    // Shared by every DebugTools of the process. The rows capture nothing of this object, so they
    // stay usable after it is destroyed.
    static bool registered = false;
    register_options_once(
        registered,
        {[](const WorldRoles&) { return setting_switch_row("Autosave:", "autosave", true); },
         [](const WorldRoles&) { return setting_switch_row("Debug Mode:", "debug_mode", false); }});
}

DebugTools::~DebugTools() = default;

bool DebugTools::enabled() const {
    return forced || Settings::instance().get_bool("debug_mode", false);
}

void DebugTools::set_debug_mode(bool on) {
    store_switch("debug_mode", on);
    if (!on) forced = false;
}

bool DebugTools::crit_route_on() const {
    return Settings::instance().get_bool("crit_route", true);
}

void DebugTools::set_crit_route(bool on) {
    store_switch("crit_route", on);
}

bool DebugTools::autosave_enabled() const {
    return !no_autosave && Settings::instance().get_bool("autosave", true);
}

void DebugTools::set_autosave(bool on) {
    store_switch("autosave", on);
}

void DebugTools::status(const std::string& text, std::int32_t frames) {
    status_text = text;
    status_frames = frames;
    log_line("debug: %s", text.c_str());
}

std::int32_t DebugTools::world_steps() {
    if (!paused) return world_speed;
    // Each call uses up one pending step: with 2 pending, three paused calls return 1, 1 and 0.
    if (pending_steps > 0) {
        --pending_steps;
        return 1;
    }
    return 0;
}

Actor* DebugTools::avatar() const {
    Item* item = objects.objects.avatar_item();
    return item ? item->as_actor() : nullptr;
}

void StatusWrap::flush(const Font& font) {
    if (word.empty()) return;
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && font.text_width(candidate) > max_width) {
        lines.push_back(line);
        line = word;
    } else {
        line = candidate;
    }
    // Cuts a line that is too wide even alone. If each character took 8 pixels, 40 of them would
    // be split into a line of 37 (296 pixels) and a remainder of 3, which stays open for the next
    // word. At least one character is cut each time, so the loop ends.
    while (font.text_width(line) > max_width && line.size() >= 2) {
        std::size_t n = line.size() - 1;
        while (n > 1 && font.text_width(std::string_view(line).substr(0, n)) > max_width) --n;
        lines.push_back(line.substr(0, n));
        line.erase(0, n);
    }
    word.clear();
}

std::vector<std::string> wrap_status_text(const std::string& text, const Font& font) {
    StatusWrap wrap;
    std::size_t start = 0;
    // `start` passes the size after the last paragraph, which ends the loop. Empty paragraphs and
    // repeated spaces flush an empty word and add no line.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        for (std::size_t i = start; i < end; ++i) {
            if (text[i] == ' ')
                wrap.flush(font);
            else
                wrap.word.push_back(text[i]);
        }
        wrap.flush(font);
        if (!wrap.line.empty()) wrap.lines.push_back(wrap.line);
        wrap.line.clear();
        start = end + 1;
    }
    return wrap.lines;
}

}  // namespace vr
