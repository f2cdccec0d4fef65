/*
 * Forwards the world's story hooks to free functions, handing each the roles it needs.
 */
#include "story/story_services.h"

#include "story/invasion.h"
#include "story/variant_settings.h"

namespace vr {

void StoryServices::invasion_tick() {
    invasion::tick(objects, map, processes, talk, screen);
}

void StoryServices::load_variant_settings() {
    // The qualifier is needed: a plain call would find this member and hide the free function.
    vr::load_variant_settings(processes, screen);
}

}  // namespace vr
