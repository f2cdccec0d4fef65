#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vr {

class Item;
struct PaletteTransform;
struct AskMenu;

// What the world asks of the engine's own conversation topics. The story library implements it; the
// World owns the one object and may have none.
class NpcDialog;
class DialogHooks {
public:
    // The engine's own NpcDialog behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual NpcDialog* implementation() { return nullptr; }
    virtual ~DialogHooks() = default;

    // Appends the engine's topics for the item to a new menu.
    virtual void add_menu_entries(std::uint16_t item, std::uint16_t pid, AskMenu& menu) = 0;
    virtual void check_end() = 0;
    virtual void reset() = 0;
    // Ends the engine's own conversation.
    virtual void end(std::string_view reason) = 0;
    // Whether the answer belonged to the engine's topics and was handled.
    virtual bool on_answer(std::int32_t index) = 0;
    // The text to show for the speaker.
    virtual std::string rewrite_speech(std::uint16_t speaker, const std::string& text) const = 0;
    // Starts a scene patch replacing the bark; its pid, or 0 when none is set.
    virtual std::uint16_t scene_patch(std::uint16_t speaker, const std::string& text) = 0;

    // Whether one of its conversations or scenes runs, and the character it speaks for.
    virtual bool in_conversation() const = 0;
    virtual std::uint16_t conversation_speaker() const = 0;
};

// What the world asks of the world's stages.
class WorldStages;
class StageHooks {
public:
    // The engine's own WorldStages behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual WorldStages* implementation() { return nullptr; }
    virtual ~StageHooks() = default;

    // Counts a hatch attempt of a monster egg; true when this attempt is to stay empty.
    virtual bool empty_egg_hatch(const Item& egg) = 0;
    // Fills the current map's look for the current stage.
    virtual void look_transform(PaletteTransform& out) const = 0;
    // True when a lightning flash of the calling class is to be skipped.
    virtual bool skip_lightning(std::uint16_t usecode_class) const = 0;
    // Asked once for every sound effect request, before anything else; true silences it.
    virtual bool filter_sfx(std::int32_t sound) = 0;
    // The track (0..127) to play in place of map music `track` at the current stage and map.
    virtual std::int32_t swap_music(std::int32_t track) const = 0;
    // The bonus a kill worth `points` experience takes from the frontier pool; 0 for none.
    virtual std::int32_t frontier_share(std::int32_t) { return 0; }
    virtual void tick() = 0;
    virtual void reset() = 0;
};

// What the world asks of the story's services that keep no object of their own: the restored
// invasion and the story variants' settings.
class StoryServiceHooks {
public:
    virtual ~StoryServiceHooks() = default;

    // The invasion's check in each world step, before the item powers'.
    virtual void invasion_tick() = 0;
    // Reads the story variants' settings; first of the features' keys when the world reads its own.
    virtual void load_variant_settings() = 0;
};

}  // namespace vr
