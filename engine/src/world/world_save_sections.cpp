// The bodies the World writes into the save image itself: the world state record, the object
// records, the map records and the world layout mark, with the sound player's record inside the
// first.
#include <algorithm>
#include <array>
#include <span>
#include <sstream>
#include <string_view>

#include "gamedata/fix_switches.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/stitched_world.h"
#include "world/world.h"
#include "world/world_save_sections.h"

#include "gamedata/log_line.h"
#include "world/item_list.h"

namespace vr {
namespace {

// Caps on counts read from an image, each the most the engine can hold.
constexpr std::uint32_t max_visited_maps = World::map_count;
constexpr std::uint32_t max_contents = ObjectTable::slot_count;
constexpr std::uint32_t max_ether = ObjectTable::slot_count;
constexpr std::uint32_t max_sound_records = 64;
// A saved sound: sound, priority, item, loops, pitch, volume, group.
constexpr int sound_record_bytes = 4 + 4 + 2 + 4 + 4 + 4 + 1;
constexpr std::size_t fast_mask_bytes = CurrentMap::chunk_count / 8;

// Smallest sizes of entries, for the count checks before anything is sized by a count.
constexpr std::uint64_t object_min_bytes = 2 + 1 + 2 + 2 + 12 + 2 + 2 + 2 + 4 + 2 + 2 + 1 + 4;
// A character's fields after its object's, up to its name.
constexpr std::size_t actor_fixed_bytes = 5 * 2 + 1 + 2 + 2 + 3 + 4 + 3 * 2;

void put_transform(SaveWriter& out, const PaletteTransform& t) {
    for (std::int32_t c : t.coefficients) out.put_i32(c);
}
void read_transform(SaveReader& in, PaletteTransform& t) {
    for (std::int32_t& c : t.coefficients) c = in.read_i32();
}

// The generator as text: its 624 state words, each followed by a blank, then its position.
std::string generator_text(const std::mt19937& rng) {
    std::ostringstream text;
    text << rng;
    return text.str();
}

// Parses the generator text back; a text that does not parse, or names a position outside the
// state, leaves the generator alone and marks the image bad.
void read_generator(SaveReader& in, std::mt19937& rng) {
    const std::string text = in.read_string();
    std::istringstream words(text);
    std::mt19937 parsed;
    words >> parsed;
    if (!words) {
        in.set_bad();
        return;
    }
    rng = parsed;
}

// Records laid out in a block on the stack and appended to the image a block at a time: the objects
// of a large world go out by the ten thousand, and growing the image record by record would cost
// more than their fields. `flush` before anything else is written to the image.
class RecordBlock {
public:
    explicit RecordBlock(SaveWriter& out) : m_out(out) {}
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;
    ~RecordBlock() { flush(); }

    // Room for the next `count` bytes, to be filled through the cursor before the next call.
    SaveFields room(std::size_t count) {
        if (m_block.size() - m_used < count) flush();
        if (count > m_block.size()) return m_out.extend(count);
        const SaveFields at(m_block.data() + m_used);
        m_used += count;
        return at;
    }
    // As SaveWriter::put_string writes it.
    void put_string(std::string_view text) {
        SaveFields at = room(4 + text.size());
        at.put_u32(static_cast<std::uint32_t>(text.size()));
        for (char c : text) at.put_u8(static_cast<std::uint8_t>(c));
    }
    void flush() {
        m_out.put_bytes(std::span<const std::uint8_t>(m_block.data(), m_used));
        m_used = 0;
    }

private:
    SaveWriter& m_out;
    std::array<std::uint8_t, 16384> m_block;
    std::size_t m_used = 0;
};

}  // namespace

void save_sound_record(SaveWriter& out, const SoundHooks* sound) {
    if (sound) {
        sound->save(out);
        return;
    }
    // A silent World's record: no map music, no override, no current or queued track, no sounds.
    out.put_tag("SND1");
    out.put_u32(0);
    out.put_u8(0);
    for (int field = 0; field < 3; ++field) out.put_u32(0);
}

void reset_sound(SoundHooks* sound) {
    if (sound) sound->reset();
}

void load_sound_record(SaveReader& in, SoundHooks* sound) {
    if (sound) {
        sound->load(in);
        return;
    }
    if (!in.expect_tag("SND1")) return;
    in.read_u32();  // map music
    in.read_u8();   // override
    in.read_u32();  // current track
    in.read_u32();  // queued track
    const std::uint32_t count = in.read_u32();
    for (std::uint32_t i = 0; i < count && i < max_sound_records && !in.bad(); ++i)
        for (int byte = 0; byte < sound_record_bytes; ++byte) in.read_u8();
}

void World::save_world_state(SaveWriter& out) const {
    out.put_flag(talk.avatar_stasis);
    out.put_string(avatar_name);
    out.put_flag(cheats_on);
    out.put_flag(cheater_marked);
    out.put_i32(clock_offset);
    out.put_u32(static_cast<std::uint32_t>(quake_countdown > 0 ? 0 : quake_strength));
    out.put_i32(shake_x);
    out.put_i32(shake_y);
    for (std::int32_t p : practice) out.put_i32(p);
    out.put_flag(game_over);
    out.put_u16(death_pid);
    out.put_u16(avatar_mover_pid);
    out.put_u16(camera_pid);
    put_transform(out, fade.current);
    put_transform(out, fade_target);
    out.put_i32(transform_type);
    out.put_u16(fade.fade_pid);
    out.put_i32(fade.fade_strength);
    out.put_i32(inversion);
    out.put_flag(arrived_by_teleport);
    out.put_i32(startup_done);
    out.put_u64(events_spawned);
    out.put_point(fast_center.x, fast_center.y, fast_center.z);
    out.put_flag(fast_center_valid);
    out.put_string(generator_text(rng));
    out.put_u8(static_cast<std::uint8_t>(text_speed));
    out.put_flag(music);
    out.put_flag(sfx);
    out.put_flag(steps);
    out.put_flag(animations);
    out.put_flag(frame_skip);
    out.put_flag(speed_limit);
    save_sound_record(out, sound.get());
    out.put_u32(static_cast<std::uint32_t>(visited_maps.size()));
    for (std::int32_t m : visited_maps) out.put_u16(static_cast<std::uint16_t>(m));
}

void World::load_world_state(SaveReader& in, std::uint32_t version) {
    talk.avatar_stasis = in.read_flag();
    avatar_name = in.read_string();
    cheats_on = in.read_flag();
    cheater_marked = in.read_flag();
    const std::int32_t old_music = version == 1 ? in.read_i32() : 0;
    clock_offset = in.read_i32();
    quake_strength = in.read_i32();
    shake_x = in.read_i32();
    shake_y = in.read_i32();
    for (std::int32_t& p : practice) p = in.read_i32();
    game_over = in.read_flag();
    death_pid = in.read_u16();
    avatar_mover_pid = in.read_u16();
    camera_pid = in.read_u16();
    read_transform(in, fade.current);
    read_transform(in, fade_target);
    transform_type = in.read_i32();
    fade.fade_pid = in.read_u16();
    fade.fade_strength = in.read_i32();
    inversion = in.read_i32();
    arrived_by_teleport = in.read_flag();
    startup_done = in.read_i32();
    events_spawned = in.read_u64();
    const SavePoint center = in.read_point();
    fast_center = WorldPoint{center.x, center.y, center.z};
    fast_center_valid = in.read_flag();
    if (fix_switches().bug_fixes) inversion = 0;
    read_generator(in, rng);
    text_speed = in.read_u8();
    music = in.read_flag();
    sfx = in.read_flag();
    steps = in.read_flag();
    animations = in.read_flag();
    frame_skip = in.read_flag();
    speed_limit = in.read_flag();
    load_settings();  // the settings file has the last word over the options saved with the game
    if (version >= 2) {
        load_sound_record(in, sound.get());
    } else {
        reset_sound(sound.get());
        if (sound) sound->set_map_music(old_music);
    }
    visited_maps.clear();
    if (version >= 3) {
        const std::uint32_t count = std::min(in.read_u32(), max_visited_maps);
        for (std::uint32_t i = 0; i < count && !in.bad(); ++i) visited_maps.insert(in.read_u16());
    }
}

void World::save_objects(SaveWriter& out) const {
    objects.save_ids(out);
    out.put_u32(static_cast<std::uint32_t>(objects.object_count()));
    RecordBlock block(out);
    for (std::uint32_t id = 1; id < objects.size(); ++id) {
        const Item* item = objects.find(id);
        if (!item) continue;
        const Actor* actor = item->as_actor();
        // The object's fields, its contents and a character's fields up to the name: one record.
        const std::size_t contents = item->contents.size();
        SaveFields fields = block.room(object_min_bytes + 2 * contents + (actor ? actor_fixed_bytes : 0));
        fields.put_u16(static_cast<std::uint16_t>(id));
        fields.put_flag(actor != nullptr);
        fields.put_u16(item->shape);
        fields.put_u16(item->frame);
        fields.put_point(item->x, item->y, item->z);
        fields.put_u16(item->flags);
        fields.put_u16(item->ext_flags);
        fields.put_u16(item->quality);
        fields.put_u8(item->npcnum);
        fields.put_u8(item->mapnum);
        fields.put_u8(item->origin);
        fields.put_u8(item->valid);
        fields.put_u16(item->parent);
        fields.put_u16(item->gravity_pid);
        fields.put_flag(item->hatched != 0);
        fields.put_u32(static_cast<std::uint32_t>(contents));
        fields.put_u16s(item->contents);
        if (!actor) continue;
        fields.put_u16(actor->strength);
        fields.put_u16(actor->dexterity);
        fields.put_u16(actor->intelligence);
        fields.put_u16(actor->hit_points);
        fields.put_u16(actor->mana);
        fields.put_u8(actor->direction);
        fields.put_u16(actor->last_anim);
        fields.put_u16(actor->dir_at_load);
        fields.put_u8(actor->alignment);
        fields.put_u8(actor->enemy_alignment);
        fields.put_u8(actor->npc_byte);
        fields.put_u32(actor->actor_flags);
        fields.put_u16(actor->target);
        fields.put_u16(actor->foe);
        fields.put_u16(actor->activity);
        block.put_string(actor->name);
    }
    block.flush();
    out.put_u32(static_cast<std::uint32_t>(ether.size()));
    out.extend(2 * ether.size()).put_u16s(ether);
}

bool World::load_objects(SaveReader& in) {
    // The allocators come first but can only be applied once the objects stand in their slots: skip
    // them now, and read them again from here afterwards.
    const SaveReader at_ids = in;
    ObjectTable::skip_ids(in);
    const std::uint32_t count = in.read_u32();
    if (!in.check_count(count, object_min_bytes)) return false;
    for (std::uint32_t n = 0; n < count; ++n) {
        // Each record's fixed fields are checked against the end once and then read at once.
        const std::uint8_t* record = in.take(object_min_bytes);
        if (!record) return false;
        SavedFields fields(record);
        const std::uint16_t id = fields.read_u16();
        const bool is_actor = fields.read_flag();
        std::unique_ptr<Item> item = objects.reuse(id, is_actor);
        if (!item) item = is_actor ? std::make_unique<Actor>() : std::make_unique<Item>();
        item->shape = fields.read_u16();
        item->frame = fields.read_u16();
        item->x = fields.read_i32();
        item->y = fields.read_i32();
        item->z = fields.read_i32();
        item->flags = fields.read_u16();
        item->ext_flags = fields.read_u16() & ~item_ext_flag::listed;  // the map records list it again
        item->quality = fields.read_u16();
        item->npcnum = fields.read_u8();
        item->mapnum = fields.read_u8();
        item->origin = fields.read_u8();
        item->valid = fields.read_u8();
        item->parent = fields.read_u16();
        item->gravity_pid = fields.read_u16();
        item->hatched = fields.read_flag() ? 1 : 0;
        const std::uint32_t contents = std::min(fields.read_u32(), max_contents);
        if (!in.check_count(contents, 2)) return false;
        if (contents != 0) {
            SavedFields ids(in.take(2 * std::size_t{contents}));
            item->contents.resize(contents);
            ids.read_u16s(item->contents.data(), contents);
        }
        if (Actor* actor = item->as_actor()) {
            const std::uint8_t* stats = in.take(actor_fixed_bytes);
            if (!stats) return false;
            SavedFields at(stats);
            actor->strength = at.read_u16();
            actor->dexterity = at.read_u16();
            actor->intelligence = at.read_u16();
            actor->hit_points = at.read_u16();
            actor->mana = at.read_u16();
            actor->direction = at.read_u8();
            actor->last_anim = at.read_u16();
            actor->dir_at_load = at.read_u16();
            actor->alignment = at.read_u8();
            actor->enemy_alignment = at.read_u8();
            actor->npc_byte = at.read_u8();
            actor->actor_flags = at.read_u32();
            actor->target = at.read_u16();
            actor->foe = at.read_u16();
            actor->activity = at.read_u16();
            actor->name = in.read_string();
        }
        item->objid = id;
        if (in.bad() || !objects.assign_id(id, std::move(item))) return false;
    }
    SaveReader ids = at_ids;
    objects.load_ids(ids);
    if (ids.bad()) in.set_bad();
    const std::uint32_t ether_count = std::min(in.read_u32(), max_ether);
    if (!in.check_count(ether_count, 2)) return false;
    ether.clear();
    SavedFields ether_ids(in.take(2 * std::size_t{ether_count}));
    for (std::uint32_t i = 0; i < ether_count; ++i) ether.push_back(ether_ids.read_u16());
    return !in.bad();
}

void World::save_map_records(SaveWriter& out) const {
    out.put_u32(map.map_number);
    // A count for each of the 4,096 chunks, then its ids. The whole grid's room is set aside at once,
    // cleared, so the empty chunks (most of them) are written by passing over them; the used ones
    // are filled in place.
    constexpr std::size_t count_bytes = 4;
    std::size_t listed = 0;
    map.for_each_used_chunk([&](std::int32_t cell) { listed += map.chunks[static_cast<std::size_t>(cell)].size(); });
    std::uint8_t* const grid = out.extend(count_bytes * static_cast<std::size_t>(CurrentMap::chunk_count) + 2 * listed).at();
    std::size_t at = 0;
    std::int32_t next = 0;
    map.for_each_used_chunk([&](std::int32_t cell) {
        at += count_bytes * static_cast<std::size_t>(cell - next);
        const std::vector<std::uint16_t>& chunk = map.chunks[static_cast<std::size_t>(cell)];
        SaveFields fields(grid + at);
        fields.put_u32(static_cast<std::uint32_t>(chunk.size()));
        fields.put_u16s(chunk);
        at += count_bytes + 2 * chunk.size();
        next = cell + 1;
    });
    std::vector<std::uint8_t> mask(fast_mask_bytes, 0);
    for (std::size_t i = 0; i < map.fast.size(); ++i)
        if (map.fast[i]) mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    out.put_block(mask);
    out.put_u32(static_cast<std::uint32_t>(saved_items.size()));
    for (const std::vector<NestedRecord>& list : saved_items) save_nested_list(out, list);
}

bool World::load_map_records(SaveReader& in, std::uint32_t& map_number) {
    map_number = in.read_u32();
    map.clear(map_number);
    // The ids of every chunk, listed at once; each goes to the chunk of its point.
    std::vector<std::uint16_t> ids;
    ids.reserve(objects.object_count());
    constexpr auto chunks = static_cast<std::size_t>(CurrentMap::chunk_count);
    for (std::size_t c = 0; c < chunks && !in.bad(); ++c) {
        // Most chunks are empty: their zero counts are passed at once.
        c += in.skip_zero_u32s(chunks - c);
        if (c == chunks) break;
        const std::uint32_t count = in.read_u32();
        if (!in.check_count(count, 2)) break;
        SavedFields chunk(in.take(2 * std::size_t{count}));
        const std::size_t listed = ids.size();
        ids.resize(listed + count);
        chunk.read_u16s(ids.data() + listed, count);
    }
    map.list_items(ids);
    const std::vector<std::uint8_t> mask = in.read_bytes();
    if (mask.size() * 8 != map.fast.size()) return false;
    for (std::size_t i = 0; i < map.fast.size(); ++i) map.fast[i] = (mask[i / 8] >> (i % 8)) & 1;
    const std::uint32_t lists = std::min<std::uint32_t>(in.read_u32(), map_count);
    saved_items.clear();
    for (std::uint32_t m = 0; m < lists && !in.bad(); ++m) saved_items.push_back(load_nested_list(in));
    saved_items.resize(std::max<std::size_t>(saved_items.size(), map_count));
    return true;
}

void World::save_layout_mark(SaveWriter& out) const {
    out.put_flag(stitch.stitched != nullptr);
    out.put_u32(stitch.stitched ? stitch.stitched->fingerprint() : 0);
}

void World::load_layout_mark(SaveReader& in) {
    const bool was_stitched = in.read_flag();
    const std::uint32_t hash = in.read_u32();
    const bool is_stitched = stitch.stitched != nullptr;
    if (was_stitched != is_stitched) {
        log_line("load: saved with the %s world, loaded with the %s world (same state, no conversion "
                 "needed)",
                 was_stitched ? "stitched" : "original", is_stitched ? "stitched" : "original");
    } else if (is_stitched && hash != stitch.stitched->fingerprint()) {
        log_line("load: saved with another world layout (hash %08x, now %08x)", hash,
                 stitch.stitched->fingerprint());
    }
}

}  // namespace vr
