#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "world/story_hooks.h"

namespace vr {

class World;

// The engine's own conversation topics for the game's people. For now it adds no topics and
// rewrites no speech.
class NpcDialog : public DialogHooks {
public:
    explicit NpcDialog(World& world) : world(world) {}
    NpcDialog(const NpcDialog&) = delete;
    NpcDialog& operator=(const NpcDialog&) = delete;

    // Appends the engine's topics for the item to a new menu.
    void add_menu_entries(std::uint16_t item, std::uint16_t pid, AskMenu& menu) override;
    void check_end() override;
    void reset() override;
    // Ends the engine's own conversation.
    void end(std::string_view reason) override;
    // Installs the interpreter's text hook for speech replacement. The hook points into this object;
    // the World empties it before anything is destroyed, as its usecode machine dies before its
    // features and cannot be reached from this object's destructor.
    void load_dir();
    // Whether the answer belonged to the engine's topics and was handled.
    bool on_answer(std::int32_t index) override;
    // The text to show for the speaker.
    std::string rewrite_speech(std::uint16_t speaker, const std::string& text) const override;
    // Starts a scene patch replacing the bark; its pid, or 0 when none is set.
    std::uint16_t scene_patch(std::uint16_t speaker, const std::string& text) override;

    // Appends the dialogue's option row to the registry, once per process.
    static void register_options();

    World& world;
};

}  // namespace vr
