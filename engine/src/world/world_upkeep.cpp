/*
 * Builds the upkeep by binding references to the world's parts; nothing is called on them here,
 * and the door cache and watches start empty.
 */
#include "world/world_upkeep.h"

namespace vr {

WorldUpkeep::WorldUpkeep(WorldObjects& objects, WorldMap& map, const Collision& collision, WorldProcesses& processes,
                         WorldFeatures& features, WorldScreen& screen, const WorldTalk& talk, WorldStitch& stitch)
    : m_objects(objects),
      m_map(map),
      m_collision(collision),
      m_processes(processes),
      m_features(features),
      m_screen(screen),
      m_talk(talk),
      m_stitch(stitch) {}

}  // namespace vr
