#pragma once
// The sample world whose villager talks through an assembled use script, with a data folder of
// NPC files for the engine's conversation topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "growth/virtues.h"
#include "kit/sample_world.h"
#include "kit/talking_villager.h"
#include "samples/temp_dir.h"
#include "story/npc_dialog.h"
#include "world/world.h"

namespace vr::kit {

// Writes `text` into the file, creating its folder.
inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct DialogWorld {
    TempDir game_dir;
    TempDir data_dir;
    GameData data;
    std::unique_ptr<World> world;
    NpcDialog* dialog = nullptr;

    explicit DialogWorld(const UcAssembler& script = villager_script()) {
        SampleGameDesc desc = sample_world();
        desc.usecode.classes[1024 + villager_id] = script.class_desc("VILLAGER");
        std::string error;
        EXPECT_TRUE(write_game_files(game_dir.path(), game_files(desc), error)) << error;
        GameFolder folder;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(folder.open(game_dir.path().string()) && data.load(folder)) << data.error;
        world = build_world(data);
        world->new_game();
        testing::internal::GetCapturedStderr();
        dialog = world->npc_dialog->implementation();
        dialog->enabled = true;
        write_text(dialog_dir() / "index.json", "{}");
    }
    std::filesystem::path dialog_dir() const { return data_dir.path() / "dialog"; }
    // Loads the dialogue folder; the log.
    std::string load() {
        testing::internal::CaptureStderr();
        std::string error;
        dialog->load_dir(dialog_dir().string(), error);
        return testing::internal::GetCapturedStderr();
    }
    Virtues& virtues() { return *virtues_of(*world); }
    // Runs world steps; the log.
    std::string steps(int n) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) world->tick();
        return testing::internal::GetCapturedStderr();
    }
    // Steps until the predicate holds (at most `limit` steps); the log.
    template <typename Pred>
    std::string until(Pred pred, int limit = 600) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < limit && !pred(); ++i) world->tick();
        return testing::internal::GetCapturedStderr();
    }
    std::string use_villager() {
        world->call_usecode_event(villager_id, use_event);
        return until([&] { return world->talk.ask_menu.has_value(); });
    }
    std::vector<std::string> answers() const {
        std::vector<std::string> out;
        if (world->talk.ask_menu)
            for (std::uint16_t id : world->talk.ask_menu->answers) out.push_back(world->usecode.get_string(id));
        return out;
    }
    // Answers the open menu with the answer of that text; the log.
    std::string answer(const std::string& text) {
        const std::vector<std::string> shown = answers();
        const auto it = std::find(shown.begin(), shown.end(), text);
        EXPECT_NE(it, shown.end()) << text;
        testing::internal::CaptureStderr();
        if (it != shown.end()) world->talk.answer_ask(static_cast<std::uint32_t>(it - shown.begin()));
        return testing::internal::GetCapturedStderr();
    }
    // The text of the villager's bark on screen; empty when none.
    std::string bark_of(std::uint16_t id) const {
        for (const Bark& bark : world->talk.barks)
            if (bark.objid == id && !bark.pages.empty()) {
                std::string text;
                for (const std::string& line : bark.pages[0].lines) text += (text.empty() ? "" : " ") + line;
                return text;
            }
        return {};
    }
};

}  // namespace vr::kit
