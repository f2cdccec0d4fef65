#pragma once
#include "world/story_hooks.h"
#include "world/world_roles.h"

namespace vr {

// The World's way to the story's services that keep no object of their own: the restored invasion
// (story/invasion.h) and the story variants' settings (story/variant_settings.h).
class StoryServices : public StoryServiceHooks {
public:
    StoryServices(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldTalk& talk,
                  WorldScreen& screen)
        : objects(objects), map(map), processes(processes), talk(talk), screen(screen) {}
    StoryServices(const StoryServices&) = delete;
    StoryServices& operator=(const StoryServices&) = delete;

    void invasion_tick() override;
    void load_variant_settings() override;

    WorldObjects& objects;
    WorldMap& map;
    WorldProcesses& processes;
    WorldTalk& talk;
    WorldScreen& screen;
};

}  // namespace vr
