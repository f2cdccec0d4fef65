// Merchants giving part of what the Avatar spends with them back, from the first stage on.
#include <string>
#include <vector>

#include "gamedata/log_line.h"
#include "story/world_stages.h"
#include "usecode/uc_process.h"
#include "world/equipment.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::uint16_t kObsidian = 143;
// The usecode classes of the NPCs: NPC n runs class 0x400 + n.
constexpr std::uint32_t kNpcClasses = 0x400;
// Exclusive upper end, so the range covers NPC numbers 0 to 255.
constexpr std::uint32_t kNpcClassesEnd = 0x500;
// A purchase settled this many ticks after the merchant was last seen dealing still counts.
constexpr std::uint32_t kTradeGrace = 46;
constexpr std::uint32_t kGiveEvent = 0x0C;
constexpr std::uint32_t kFeedChannel = 0;
constexpr std::int32_t kFeedKind = 3;

}  // namespace

// Walks the Avatar's contents with a list of holders still to be opened instead of recursion, so
// coins in bags within bags count too. A coin item adds its quality, not 1: stacks of 40 and 15
// give 55. Without an Avatar the sum is 0.
std::uint32_t WorldStages::avatar_obsidian() const {
    const Item* avatar = objects.objects.avatar_item();
    if (!avatar) return 0;
    std::uint32_t total = 0;
    std::vector<std::uint16_t> open{avatar->objid};
    while (!open.empty()) {
        const Item* holder = objects.objects.find(open.back());
        open.pop_back();
        if (!holder) continue;
        for (const std::uint16_t id : holder->contents) {
            const Item* item = objects.objects.find(id);
            if (!item) continue;
            if (item->shape == kObsidian) total += item->quality;
            open.push_back(id);
        }
    }
    return total;
}

// Returns the listed merchant behind a talk process, or 0 when the pid is 0, the process is gone
// or ended, or nobody in it is on the merchant list. The running class is tried first, then the
// entry class, then the item the process belongs to. A process running class 0x40A, for example,
// gives NPC 10 if 10 is listed.
std::uint16_t WorldStages::merchant_of(std::uint32_t pid) const {
    if (pid == 0) return 0;
    const auto* process = process_as<UCProcess>(processes.kernel.get_process(pid));
    if (!process || !process->live()) return 0;
    const auto listed_class = [this](std::uint32_t code_class) -> std::uint16_t {
        if (code_class < kNpcClasses || code_class >= kNpcClassesEnd) return 0;
        const auto npc = static_cast<std::uint16_t>(code_class - kNpcClasses);
        return market.merchants.count(npc) != 0 ? npc : 0;
    };
    if (const std::uint16_t npc = listed_class(process->code_class)) return npc;
    if (const std::uint16_t npc = listed_class(process->entry_class)) return npc;
    return market.merchants.count(process->item) != 0 ? process->item : 0;
}

// Notices purchases by comparing the Avatar's coins with the count taken on the previous tick. A
// baseline of -1 means that no trade is being watched.
void WorldStages::market_tick() {
    const std::int32_t s = stage();
    const std::int32_t pct = s > 0 ? market.rebate_pct[static_cast<std::size_t>(s)] : 0;
    if (!virtues_active() || pct <= 0 || market.merchants.empty()) {
        market_baseline = -1;
        return;
    }
    std::uint16_t merchant = merchant_of(talk.talk_pid);
    // Conversations held through the dialog feature are asked only when the talk process names no
    // merchant.
    if (merchant == 0 && features.npc_dialog && features.npc_dialog->in_conversation()) {
        const std::uint16_t speaker = features.npc_dialog->conversation_speaker();
        if (speaker != 0 && market.merchants.count(speaker) != 0) merchant = speaker;
    }
    if (merchant != 0) {
        // The baseline is taken afresh only when a trade opens or the merchant changes; doing so
        // on each tick would wipe out the very difference being looked for.
        if (market_baseline < 0 || merchant != market_merchant)
            market_baseline = static_cast<std::int32_t>(avatar_obsidian());
        market_merchant = merchant;
        market_seen_tick = tick_count;
    } else if (market_baseline < 0 || tick_count - market_seen_tick >= kTradeGrace) {
        market_baseline = -1;
        market_merchant = 0;
        return;
    }
    std::int64_t now = avatar_obsidian();
    // Zero or negative when the purse stayed equal or grew, as after a sale; then nothing is owed
    // and the new count simply becomes the baseline.
    const std::int64_t spent = market_baseline - now;
    if (spent > 0) {
        // Worked in hundredths of a coin, with the part below one coin carried to the next
        // purchase. At 15 percent, spending 7 with nothing carried owes 105: one coin is given and
        // 5 stays in the remainder.
        const std::int64_t owed = spent * pct + rebate_remainder;
        rebate_remainder = static_cast<std::int32_t>(owed % 100);
        if (owed >= 100) {
            const auto give = static_cast<std::int32_t>(owed / 100);
            const std::uint16_t id = objects.create_item(kObsidian, 0);
            if (Item* stack = objects.objects.find(id)) stack->quality = static_cast<std::uint16_t>(give);
            const std::uint16_t pack = equipped_item(objects, 1, backpack_slot);
            if (id != 0) {
                // The coins go into the worn backpack, or straight to the Avatar (object 1) when
                // that slot yields no usable id.
                if (objects.move_to_container(id, pack >= 2 ? pack : 1, false, true)) {
                    objects.call_usecode_event(id, kGiveEvent);
                    features.messages.push(kFeedChannel, kFeedKind,
                                           "Trade is good again: " + std::to_string(give) + " obsidian back.",
                                           market_merchant);
                    log_line("world stages: merchant %u gives %d obsidian back (%d%%)", market_merchant,
                             give, pct);
                } else {
                    // Coins that could not be placed are removed again, so no object is left lying
                    // outside the world.
                    objects.destroy_item(id);
                }
            }
        }
        // Counted again so that the baseline includes the coins just given; otherwise the next
        // purchase would be measured from too small a purse.
        now = avatar_obsidian();
    }
    market_baseline = static_cast<std::int32_t>(now);
}

}  // namespace vr
