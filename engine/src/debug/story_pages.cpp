// The story page (chapters to jump to and the jump's options) and the critical-path page (the
// steps with their states, and the overrides that jump the path or mark steps done).
#include <cstdio>

#include "debug/debug_rows.h"
#include "debug/debug_tools.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "world/world_features.h"

namespace vr {

namespace {

constexpr std::size_t kChapterLabel = 95;
// A label over 44 bytes is cut to 42 and given two dots, which makes 44 again.
constexpr std::size_t kStepLabel = 44, kStepLabelCut = 42;

// The numbers are those apply_chapter tests in jump_virtues; 2 falls to the default.
const char* virtue_choice_name(std::int32_t choice) {
    switch (choice) {
        case 0: return "keep mine";
        case 1: return "typical then";
        default: return "the replay's";
    }
}

}  // namespace

// The number is padded to two places, so 3 and 12 line up. The limit of 95 bytes covers the number
// and the title together.
std::string chapter_label(std::size_t number, const std::string& title) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%2zu ", number);
    std::string label = prefix + title;
    if (label.size() > kChapterLabel) label.resize(kChapterLabel);
    return label;
}

// The current mark wins over the done mark, so a step that is both shows ">".
std::string step_label(bool current, bool done, const CritStep& step) {
    std::string label = current ? "> " : done ? "x " : "  ";
    if (!step.act.empty()) label += step.act + " ";
    label += step.title;
    if (label.size() > kStepLabel) label = label.substr(0, kStepLabelCut) + "..";
    return label;
}

DebugPage DebugTools::story_page() {
    return DebugPage{"Jump to story chapter (Enter jumps)", [this] {
        std::vector<DebugRow> rows;
        if (chapters.empty()) {
            rows.push_back(heading_row("No story data (data/story_jump.json)"));
            return rows;
        }
        // Asked once for the whole build of the page, as the answer may mean opening the pack
        // file.
        const bool usable = has_story_checkpoints();
        if (!usable) rows.push_back(heading_row("No story checkpoints in this build: only a new game"));
        {
            DebugRow row;
            row.label = "Virtues after the jump";
            row.text = [this] { return std::string(virtue_choice_name(jump_virtues)); };
            // Steps round the three choices. Left adds 2 instead of taking 1 away, which keeps the
            // remainder from going negative: from 0 Left gives 2, and from 2 Right gives 0.
            row.act = [this](std::int32_t delta) { jump_virtues = (jump_virtues + (delta < 0 ? 2 : 1)) % 3; };
            rows.push_back(std::move(row));
        }
        if (const Party* party = party_of(features); party && party->enabled) {
            DebugRow row;
            row.label = "My companions come along";
            row.text = [this] { return std::string(jump_with_companions ? "On" : "Off"); };
            // The delta is ignored, so whichever key reaches the row flips the option.
            row.act = [this](std::int32_t) { jump_with_companions = !jump_with_companions; };
            rows.push_back(std::move(row));
        }
        {
            DebugRow row;
            row.label = "Leveling (the option)";
            row.text = [this] {
                const Leveling* leveling = leveling_of(features);
                return std::string(leveling && leveling->enabled ? "On" : "Off");
            };
            row.act = [this](std::int32_t) {
                // Looked up when the key is pressed; without a Leveling object the key does
                // nothing and the row reads Off.
                if (Leveling* leveling = leveling_of(features)) store_leveling_option(*leveling, !leveling->enabled);
            };
            rows.push_back(std::move(row));
        }
        rows.push_back(heading_row("Chapters: the whole world as it was then"));
        // Without path data this is -1, which matches no row, so no chapter is marked as now.
        const std::int32_t now = current_chapter();
        for (std::size_t k = 0; k < chapters.size(); ++k) {
            const StoryChapter& chapter = chapters[k];
            // A chapter without a checkpoint starts a new game and needs no pack, so it can be
            // chosen even when the others are missing.
            const bool jumpable = chapter.checkpoint.empty() || usable;
            DebugRow row;
            row.label = chapter_label(k + 1, chapter.title);
            std::string value = "(missing)";
            if (jumpable)
                value = (static_cast<std::int32_t>(k) == now ? "now, level " : "level ") + std::to_string(chapter.level);
            // The text was worked out while the page was built and is copied into the callback,
            // since the local string is gone when the row is drawn.
            row.text = [value] { return value; };
            if (jumpable) {
                // Enter only notes the index and closes the menu. The jump, which replaces the
                // world, is not run from inside the row's own callback.
                row.act = [this, k](std::int32_t delta) {
                    if (delta != 0) return;
                    pending_chapter = static_cast<std::int32_t>(k);
                    close_menu();
                };
                row.close_after_enter = true;
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

DebugPage DebugTools::steps_page() {
    return DebugPage{"Critical path (Enter: jump to, Right: mark done)", [this] {
        std::vector<DebugRow> rows;
        if (crit_path.steps.empty()) {
            rows.push_back(heading_row("No critical path data loaded"));
            return rows;
        }
        const std::vector<bool> done = crit_path.done_steps(crit_ctx);
        // Negative when no step is open; no row is then marked as current.
        const std::int32_t first = crit_path.first_open_step(done);
        {
            DebugRow row;
            row.label = "Clear debug overrides";
            row.text = [this] {
                // A jump along the path counts as one override however many steps it covers: two
                // marked steps and a jump show 3.
                return std::to_string(crit_path.marked_done.size() + (crit_path.done_through >= 0 ? 1 : 0));
            };
            row.act = [this](std::int32_t delta) {
                if (delta != 0) return;
                crit_path.marked_done.clear();
                crit_path.done_through = -1;
                watch_countdown = 0;
            };
            rows.push_back(std::move(row));
        }
        for (std::size_t s = 0; s < crit_path.steps.size(); ++s) {
            const auto i = static_cast<std::int32_t>(s);
            const CritStep& step = crit_path.steps[s];
            DebugRow row;
            row.label = step_label(i == first, done[s], step);
            // The first match wins: the current step, then a step whose own condition holds, then
            // one that only an override counts as done. With done_through at 5 the steps at
            // indexes 0 to 4 are forced, and 5 itself is not.
            std::string value = "todo";
            if (i == first)
                value = "CURRENT";
            else if (step.done_when.eval(crit_ctx))
                value = "done";
            else if (crit_path.marked_done.contains(i) || (crit_path.done_through >= 0 && i < crit_path.done_through))
                value = "forced";
            row.text = [value] { return value; };
            row.act = [this, i](std::int32_t delta) {
                if (delta == 0) {
                    crit_path.done_through = i;
                    // Marks at or after the target would leave steps there counted as done, so
                    // they go: with 2 and 7 marked, a jump to 5 keeps only 2.
                    std::erase_if(crit_path.marked_done, [i](std::int32_t m) { return m >= i; });
                    status("Jumped to step " + crit_path.steps[static_cast<std::size_t>(i)].id, 90);
                } else if (!crit_path.marked_done.erase(i)) {
                    // Reached when erase found nothing to remove, so Left and Right both switch
                    // the mark on and off.
                    crit_path.marked_done.insert(i);
                }
                watch_countdown = 0;
                // Worked out again at once, so that the guide follows the changed overrides.
                guide = crit_path.guide(crit_ctx);
            };
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

}  // namespace vr
