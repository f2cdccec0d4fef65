// The process factory of a load: one fresh object per save tag, which the kernel then fills from the
// image.
#include <memory>
#include <string_view>

#include "processes/avatar_mover.h"
#include "processes/camera_process.h"
#include "processes/game_processes.h"
#include "processes/gravity_process.h"
#include "processes/screen_processes.h"
#include "processes/sprite_process.h"
#include "processes/world_processes.h"
#include "usecode/uc_process.h"
#include "world/world.h"

namespace vr {

std::unique_ptr<Process> World::make_saved_process(std::string_view tag) {
    // Tags are 4 to 10 characters; anything else is unknown without comparing.
    if (tag.size() < 4 || tag.size() > 10) return nullptr;
    World& w = *this;
    if (tag == "usecode")
        return std::make_unique<UCProcess>(usecode, 0, 0, false, std::vector<std::uint8_t>{},
                                           std::vector<std::uint8_t>{});
    if (tag == "heal") return std::make_unique<HealProcess>(w);
    if (tag == "anim") return std::make_unique<ActorAnimProcess>(w, 0, 0, 0, 0);
    if (tag == "startup") return std::make_unique<StartupProcess>(w);
    if (tag == "fade") return std::make_unique<FadeProcess>(w, PaletteTransform{}, PaletteTransform{}, 0);
    if (tag == "destroy") return std::make_unique<DestroyItemProcess>(w, 0);
    if (tag == "delay") return std::make_unique<DelayProcess>(0);
    if (tag == "gravity") return std::make_unique<GravityProcess>(w, 0, 0, 0, 0, 0);
    if (tag == "egghatch") return std::make_unique<EggHatcherProcess>(w);
    if (tag == "mover") return std::make_unique<AvatarMoverProcess>(w);
    if (tag == "teleport") return std::make_unique<TeleportProcess>(w, 0, 0);
    if (tag == "camera") return std::make_unique<CameraProcess>(w, std::uint16_t{0});
    if (tag == "pathfind") return std::make_unique<PathfindProcess>(w, 0, 0, 0, 0, 0, 0);
    if (tag == "loiter") return std::make_unique<LoiterProcess>(w, 0, 0);
    if (tag == "scheduler") return std::make_unique<SchedulerProcess>(w);
    if (tag == "sprite") return std::make_unique<SpriteProcess>(w, 0, 0, 0, 1, 1, 0, 0, 0);
    if (tag == "notify") return std::make_unique<NotifyProcess>();
    if (tag == "clearfeign") return std::make_unique<ClearFeignProcess>(w, 0);
    if (tag == "invert") return std::make_unique<InvertProcess>(w, 0);
    if (tag == "combat") return std::make_unique<CombatProcess>(w, 0);
    // "death" and "resurrect" name classes of the combat code that this build does not have yet; an
    // image holding them fails in the kernel section like any unknown class.
    return nullptr;
}

}  // namespace vr
