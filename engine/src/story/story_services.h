#pragma once
#include "world/story_hooks.h"

namespace vr {

class World;

// The World's way to the story's services that keep no object of their own: the restored invasion
// (story/invasion.h) and the story variants' settings (story/variant_settings.h).
class StoryServices : public StoryServiceHooks {
public:
    explicit StoryServices(World& world) : world(world) {}
    StoryServices(const StoryServices&) = delete;
    StoryServices& operator=(const StoryServices&) = delete;

    void invasion_tick() override;
    void load_variant_settings() override;

    World& world;
};

}  // namespace vr
