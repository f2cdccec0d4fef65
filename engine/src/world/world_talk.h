#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world/barks.h"

namespace vr {

class UCProcess;

// Barks, ask menus and conversations: the texts over the characters' heads, the answer menus and
// the talk that holds the world in stasis.
class WorldTalk {
public:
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
    virtual std::uint16_t item_bark(std::uint16_t id, const std::string& text) = 0;
    // The thinning of ambient barks: a delay's pid that takes the bark's place (the bark is then not
    // shown), or 0 when the bark is to be shown.
    virtual std::uint16_t pace_bark(UCProcess& caller, std::uint16_t id, const std::string& text) = 0;
    // Ends the object's first bark at once, ending its process.
    virtual void stop_bark(std::uint16_t id) = 0;
    // Runs the shown page of the object's bark out, so the next step turns the page or ends it.
    virtual void clear_bark_hold(std::uint16_t id) = 0;
    // Forgets every bark without touching processes (reset, new game, map change).
    void clear_barks();
    // The world step's turn of the barks.
    virtual void update_barks() = 0;
    // Whether a conversation runs: an ask menu, the dialogue's or a companion's talk, a live talk
    // script.
    virtual bool conversation_blocks() const = 0;
    // Opens the ask menu over a copy of the string list for the script `caller_pid` with `item`;
    // the pid to wait for, which ends with the chosen string id; 0 when the list does not exist.
    virtual std::uint16_t item_ask(std::uint16_t list, std::uint16_t item, std::uint16_t caller_pid) = 0;
    // Answers the open menu with its answer at `index`; nothing without a menu or past the answers.
    virtual void answer_ask(std::uint32_t index) = 0;
    // Drops the menu record only: its list and process stay.
    void clear_ask_menu();
    // Ends the conversation because a fight starts, unless its own script starts it or the fight
    // does not concern it; true when it was ended.
    virtual bool end_talk_for_fight(std::uint16_t actor, const std::string& reason) = 0;
    // Ends the conversation: its barks, script and menu, and the stasis it set.
    virtual void end_talk(const std::string& reason) = 0;

protected:
    WorldTalk() = default;
    ~WorldTalk() = default;
};

}  // namespace vr
