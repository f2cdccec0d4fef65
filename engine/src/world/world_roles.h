#pragma once
#include <type_traits>

namespace vr {

class MapHooks;
class WorldFeatures;
class WorldMap;
class WorldMotion;
class WorldObjects;
class WorldProcesses;
class WorldSave;
class WorldScreen;
class WorldSettings;
class WorldStitch;
class WorldTalk;
class WorldUpkeep;

// One reference to each role of a world, handed to the constructors and builders that keep only the
// roles they use, so that their files include just those. It owns nothing. Only what hands the world
// on to what it builds (the window factory, the menu with its options page) keeps one; the others
// keep the role references they take out of it.
struct WorldRoles {
    // Implicit, so that a caller holding the whole world passes it as it is; made where the world's
    // class is complete.
    template <class Whole>
    requires(!std::is_same_v<std::remove_cv_t<Whole>, WorldRoles>) WorldRoles(Whole& world)
        : objects(world),
          map(world),
          motion(world),
          processes(world),
          features(world),
          save(world),
          talk(world.talk),
          screen(world),
          settings(world),
          stitch(world.stitch),
          upkeep(world.upkeep),
          map_hooks(world) {}

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& save;
    WorldTalk& talk;
    WorldScreen& screen;
    WorldSettings& settings;
    WorldStitch& stitch;
    WorldUpkeep& upkeep;
    MapHooks& map_hooks;
};

}  // namespace vr
