// Tomes and elixirs: placed on their maps, read or drunk by the Avatar or a companion, and answered
// in place of the game's own scripts when looked at or used.
#include "gamedata/log_line.h"
#include "growth/leveling.h"
#include "growth/stat_growth.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Puts tomes and elixirs on the current map and handles looks at them and uses of them.
// place_items creates a record's item once and marks it with the record's quality, by which
// item_record_for finds the record again. on_item_event works out the reader from whoever carries
// the item, while use_on_companion is given one; both end in use_tome_or_elixir, which checks,
// raises the stat, marks the record used and then announces it. The sets placed and used hold
// record ids and are part of the saved progress.
constexpr std::int32_t reader_book = 0;
constexpr std::uint16_t reader_gump_shape = 6;
constexpr std::int32_t intelligence = 2;

bool is_companion(WorldFeatures& world, std::uint16_t id) {
    const Party* party = party_of(world);
    return party && party->member_index(id) >= 0;
}

std::string pages_of(const GrowthItem& record) {
    // The '*' stands between texts, never first or last: "a" and "b" give "a*b". Callers that add
    // a tail put their own '*' before it.
    std::string pages;
    for (std::size_t i = 0; i < record.text.size(); ++i) {
        if (i) pages += '*';
        pages += record.text[i];
    }
    return pages;
}

}  // namespace

void StatGrowth::place_items() {
    const std::uint32_t map_number = map.map.map_number;
    for (const GrowthItem& record : items) {
        // The sign is tested first because the cast would turn a negative map into a large
        // unsigned number.
        if (record.map < 0 || static_cast<std::uint32_t>(record.map) != map_number ||
            placed.contains(record.id))
            continue;
        const std::uint16_t id = objects.create_item(record.shape, record.frame);
        // The record stays out of placed, so the next call on this map tries it again.
        if (id == 0) continue;
        Item* item = objects.objects.find(id);
        item->quality = record.quality;
        item->mapnum = static_cast<std::uint8_t>(map_number);
        objects.move_item(id, record.x, record.y, record.z, false);
        // Keeps an item that was taken away or used up from being created again when its map is
        // entered once more.
        placed.insert(record.id);
        log_line("stat growth: %s placed on map %u at (%d, %d, %d)", record.id.c_str(),
                 map_number, record.x, record.y, record.z);
    }
}

void StatGrowth::show_pages(const GrowthItem& record, std::uint16_t item, const std::string& tail) {
    screen.open_reader_gump(reader_book, item, reader_gump_shape, pages_of(record) + tail);
}

// Returns true when a stat was raised. A tome remains as an item and answers as spent from then
// on; an elixir is destroyed.
bool StatGrowth::use_tome_or_elixir(std::uint16_t item, std::uint16_t reader) {
    const GrowthItem* found = item_record_for(item);
    Actor* a = actor(reader);
    if (!found || !a || (a->actor_flags & actor_flag::dead)) return false;
    // Working on a copy means the pointer into items need not stay valid through the calls below.
    const GrowthItem record = *found;
    const bool by_avatar = reader == avatar_id;
    if (record.kind == "tome") {
        if (!running()) {
            if (by_avatar) show_pages(record, item, "");
            return false;
        }
        // The Avatar sees the pages with the result after them. A companion speaks instead, from
        // the key with "_companion" added, such as "tome_spent_companion".
        auto tell = [&](const char* key) {
            const std::string own = key;
            if (by_avatar)
                show_pages(record, item, std::string("*").append(word(own, avatar_id, record.name, -1, 0)));
            else
                talk.item_bark(reader, word(own + "_companion", reader, record.name, -1, 0));
        };
        // Tested before intelligence, so a tome already read answers as spent even to a reader
        // below min_int.
        if (used.contains(record.id)) {
            tell("tome_spent");
            return false;
        }
        // With min_int at 30, a reader at 29 is turned away and the tome stays unused for a later
        // try.
        if (actor_stat(*a, intelligence) < min_int) {
            if (by_avatar) {
                const std::string text = word("tome_beyond", avatar_id, record.name, -1, 0);
                screen.open_reader_gump(reader_book, item, reader_gump_shape,
                                        record.text.empty() ? text : pages_of(record) + "*" + text);
            } else {
                talk.item_bark(reader, word("tome_beyond_companion", reader, record.name, -1, 0));
            }
            return false;
        }
        raise(*a, intelligence, record.gain);
        used.insert(record.id);
        announce_rise(reader, intelligence, record.gain, record.name);
        tell("tome_read");
        return true;
    }
    // The elixir is neither marked used nor destroyed here, so it can still be drunk once
    // levelling runs.
    if (!running()) {
        talk.item_bark(reader, word("elixir_inert", reader, record.name, -1, 0));
        return false;
    }
    raise(*a, record.stat, record.gain);
    used.insert(record.id);
    announce_rise(reader, record.stat, record.gain, record.name);
    const std::string line = by_avatar ? word("elixir", avatar_id, record.name, record.stat, 0)
                                       : word("elixir_companion", reader, record.name, record.stat, 0);
    if (!line.empty()) talk.item_bark(reader, line);
    objects.destroy_item(item);
    return true;
}

// True means the event was answered here, even if the use raised nothing; false is for items
// without a record.
bool StatGrowth::on_item_event(std::uint16_t item, bool use) {
    const GrowthItem* record = item_record_for(item);
    if (!record) return false;
    if (!use) {
        const bool read = record->kind == "tome" && used.contains(record->id);
        talk.item_bark(item, record->name + (read ? " (read)" : ""));
        return true;
    }
    std::uint16_t reader = avatar_id;
    const Item* it = objects.objects.find(item);
    // An item with no parent is used by the Avatar. For one inside something, the outermost holder
    // counts: a companion becomes the reader, while a holder that is no actor leaves it to the
    // Avatar.
    if (it && it->parent != 0) {
        const std::uint16_t root = objects.root_container(item);
        const Item* carrier = objects.objects.find(root);
        if (carrier && carrier->as_actor() && root != avatar_id) {
            // The carrier is outside the party, so the event ends here without effect.
            if (!is_companion(features, root)) return true;
            reader = root;
        }
    }
    use_tome_or_elixir(item, reader);
    return true;
}

void StatGrowth::use_on_companion(std::uint16_t item, std::uint16_t companion) {
    // Stricter than on_item_event: while levelling is not running, nothing is shown or said at
    // all.
    if (!item_record_for(item) || !running() || !is_companion(features, companion)) return;
    use_tome_or_elixir(item, companion);
}

}  // namespace vr
