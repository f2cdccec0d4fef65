#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/barks.h"

namespace vr {

class UCProcess;
class WorldFeatures;
class WorldObjects;
class WorldProcesses;
class WorldSave;
class WorldScreen;
class WorldSettings;

// Barks, ask menus and conversations: the texts over the characters' heads, the answer menus and
// the talk that holds the world in stasis. The world holds one, built over the parts of the world it
// speaks through: the objects (who may speak), the processes (the kernel, the usecode machine and
// the processes scripts wait on), the features (the dialogue and the party's talk), the screen (the
// fonts), the settings (text speed, the auto-answerer) and the save role (the message log's names).
// Those outlive it.
class WorldTalk {
public:
    WorldTalk(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
              const WorldScreen& screen, const WorldSettings& settings, const WorldSave& save);
    WorldTalk(const WorldTalk&) = delete;
    WorldTalk& operator=(const WorldTalk&) = delete;

    std::vector<Bark> barks;
    std::optional<AskMenu> ask_menu;
    std::vector<std::uint16_t> bark_queue;
    std::uint32_t bark_serial = 0;
    // Numbers the answer menus as they open or come back with a load.
    std::uint32_t ask_serial = 0;
    std::int32_t bark_thinning_chance = 5;
    std::uint16_t talk_pid = 0;
    std::uint16_t talk_item = 0;
    bool avatar_stasis = false;
    std::uint16_t stasis_pid = 0;
    std::uint16_t stasis_class = 0;
    std::int32_t ended_conversations = 0;

    // Starts a bark of the object (666: no object needed); the pid to wait for, 0 when the object
    // does not exist. A newer bark of the same object ends the older one.
    std::uint16_t item_bark(std::uint16_t id, const std::string& text);
    // The thinning of ambient barks: a delay's pid that takes the bark's place (the bark is then not
    // shown), or 0 when the bark is to be shown.
    std::uint16_t pace_bark(UCProcess& caller, std::uint16_t id, const std::string& text);
    // Ends the object's first bark at once, ending its process.
    void stop_bark(std::uint16_t id);
    // Runs the shown page of the object's bark out, so the next step turns the page or ends it.
    void clear_bark_hold(std::uint16_t id);
    // Forgets every bark without touching processes (reset, new game, map change).
    void clear_barks();
    // The world step's turn of the barks, of the ask menu and of the world's notify handle.
    void update_barks();
    // Whether a conversation runs: an ask menu, the dialogue's or a companion's talk, a live talk
    // script.
    bool conversation_blocks() const;
    // Opens the ask menu over a copy of the string list for the script `caller_pid` with `item`;
    // the pid to wait for, which ends with the chosen string id; 0 when the list does not exist.
    std::uint16_t item_ask(std::uint16_t list, std::uint16_t item, std::uint16_t caller_pid);
    // Answers the open menu with its answer at `index`; nothing without a menu or past the answers.
    void answer_ask(std::uint32_t index);
    // Drops the menu record only: its list and process stay.
    void clear_ask_menu();
    // Ends the conversation because a fight starts, unless its own script starts it or the fight
    // does not concern it; true when it was ended.
    bool end_talk_for_fight(std::uint16_t actor, const std::string& reason);
    // Ends the conversation: its barks, script and menu, and the stasis it set.
    void end_talk(const std::string& reason);

private:
    WorldObjects& m_objects;
    WorldProcesses& m_processes;
    WorldFeatures& m_features;
    const WorldScreen& m_screen;
    const WorldSettings& m_settings;
    const WorldSave& m_save;
};

}  // namespace vr
