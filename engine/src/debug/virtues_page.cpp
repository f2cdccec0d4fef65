// The virtues page: the eight scores, the infamy, the world stage and the story marks. Every rule
// of clamping, infamy and marks belongs to the virtues; the page only shows and calls.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "debug/debug_rows.h"
#include "debug/debug_tools.h"
#include "growth/virtues.h"
#include "story/world_stages.h"
#include "world/world_features.h"

namespace vr {

namespace {

// Only the sign of a score row's delta is used, and this step replaces its size. A delta of 0 is
// not negative, so it raises the score too.
constexpr std::int32_t kScoreStep = 5;

std::string on_off(bool on) { return on ? "On" : "Off"; }

}  // namespace

// The lambda builds the rows anew at each call, and without virtues the page is an empty list. The
// row closures hold the plain pointers found here, so they must not be used after the features
// that own those objects are gone.
DebugPage DebugTools::virtues_page() {
    return DebugPage{"Virtues (Left down, Right up 5)", [this] {
        std::vector<DebugRow> rows;
        Virtues* v = virtues_of(features);
        if (!v) return rows;
        for (std::int32_t i = 0; i < VirtueHooks::virtue_count; ++i) {
            DebugRow row;
            row.label = std::string(VirtueHooks::virtue_name(i));
            row.text = [v, i] { return std::to_string(v->values[i]) + " of " + std::to_string(v->maximum); };
            // The sum goes out unclamped: from 3, a step down asks debug_set for -2, and the limit
            // is applied there.
            row.act = [v, i](std::int32_t delta) { v->debug_set(i, v->values[i] + (delta < 0 ? -kScoreStep : kScoreStep)); };
            row.set = [v, i](std::int32_t n) { v->debug_set(i, n); };
            rows.push_back(std::move(row));
        }
        // The "All" rows: one value for every score, asked once per score.
        auto all_row = [&](const std::string& label, std::function<std::int32_t()> value) {
            // Both v and value are captured by copy, because the row outlives this call and the
            // parameter would be gone when the row is used.
            rows.push_back(action_row(label, [v, value] {
                for (std::int32_t i = 0; i < VirtueHooks::virtue_count; ++i) v->debug_set(i, value());
            }));
        };
        all_row("All to 0", [] { return 0; });
        all_row("All to half", [v] { return v->maximum / 2; });
        // Multiplying before dividing keeps the precision: a maximum of 99 gives 891 / 10 = 89,
        // while 99 / 10 * 9 would give only 81.
        all_row("All near the top (glowing)", [v] { return v->maximum * 9 / 10; });
        all_row("All to the maximum", [v] { return v->maximum; });
        if (!chapters.empty()) {
            DebugRow row;
            row.label = "Typical for this point of the story";
            row.text = [this] {
                const std::int32_t c = current_chapter();
                // The chapter is looked up each time the text is asked for, so the row follows the
                // story. The negative test must come before the cast, which would turn -1 into a
                // huge index.
                return c < 0 ? std::string("?") : chapters[static_cast<std::size_t>(c)].id;
            };
            row.act = [this](std::int32_t delta) {
                // Left and Right do nothing here; only a delta of 0 overwrites the scores.
                if (delta == 0) apply_chapter_virtues(current_chapter());
            };
            rows.push_back(std::move(row));
        }
        {
            DebugRow row;
            row.label = "Infamy (Left down, Right up)";
            row.text = [v] {
                std::string text = std::to_string(v->infamy());
                // Broken promises are shown beside the infamy, not added into it: 3 and 2 read "3
                // +2 broken promises". At 0 the suffix is dropped.
                if (const std::int32_t broken = v->broken_promises(); broken > 0)
                    text += " +" + std::to_string(broken) + " broken promises";
                return text;
            };
            row.act = [v](std::int32_t delta) {
                if (delta == 0) return;
                // Added in 64 bits, since an infamy near the 32-bit maximum plus delta would
                // overflow. Only the upper end is capped here; from 0, a delta of -1 passes -1 on
                // to debug_set_infamy.
                const std::int64_t wanted = static_cast<std::int64_t>(v->infamy()) + delta;
                v->debug_set_infamy(static_cast<std::int32_t>(std::min<std::int64_t>(wanted, INT32_MAX)));
            };
            row.set = [v](std::int32_t n) { v->debug_set_infamy(n); };
            rows.push_back(std::move(row));
        }
        rows.push_back(action_row("Clear infamy", [v] { v->clear_vices(); }));
        rows.push_back(action_row("Reset all (scores, deeds paid, infamy, marks)", [v] { v->reset(); }));
        {
            DebugRow row;
            row.label = "Total";
            row.text = [v] {
                return std::to_string(v->total()) + " of " + std::to_string(VirtueHooks::virtue_count * v->maximum) +
                       (v->enabled ? "" : " (Virtues off)");
            };
            rows.push_back(std::move(row));
        }
        if (WorldStages* stages = stages_of(features)) {
            DebugRow row;
            row.label = "World stage (Left/Right: force)";
            row.text = [stages] {
                // A negative forced_stage means the stage is not forced; the natural stage is then
                // shown in the brackets.
                return std::to_string(stages->stage()) +
                       (stages->forced_stage < 0 ? " (auto: " + std::to_string(stages->natural_stage()) + ")"
                                                 : std::string(" (forced)"));
            };
            row.act = [stages](std::int32_t delta) {
                // The value -1 sits just below stage 0 in the same range, so Right from automatic
                // forces stage 0 and Left from stage 0 returns to automatic. Stage 3 is the upper
                // stop, and a delta of 0 drops the forcing at once.
                stages->forced_stage = delta == 0 ? -1 : std::clamp(stages->forced_stage + delta, -1, 3);
            };
            row.set = [stages](std::int32_t n) { stages->forced_stage = std::clamp(n, -1, 3); };
            rows.push_back(std::move(row));
            DebugRow greet = action_row("Greet the Avatar now", [stages] { stages->greet(true); });
            greet.close_after_enter = true;
            rows.push_back(std::move(greet));
        }
        rows.push_back(heading_row("Marks (Enter: set / clear)"));
        // The list of names is fixed when the page is built, while each row's text and action ask
        // for the mark's present state. The name is captured by copy because the row outlives the
        // loop.
        for (const std::string& name : v->mark_list()) {
            DebugRow row;
            row.label = "  " + name;
            row.text = [v, name] { return on_off(v->has_story_mark(name)); };
            row.act = [v, name](std::int32_t) {
                if (v->has_story_mark(name))
                    v->clear_story_mark(name);
                else
                    v->set_story_mark(name);
            };
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

}  // namespace vr
