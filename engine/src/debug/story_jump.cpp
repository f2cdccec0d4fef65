// Story jumps: loading a chapter's checkpoint (or a new game) and laying the chapter over it.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "debug/debug_tools.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "party/party.h"
#include "saves/story_pack.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// Bit of actor_flags that a jump to a checkpoint clears, unless god mode is on.
constexpr std::uint32_t kInvulnerable = 0x1;
constexpr std::int32_t kBackpackSlot = 7;
// Event sent to a pile once its count is set and it lies in the backpack.
constexpr std::uint32_t kQuantityEvent = 0x0C;
constexpr std::int32_t kJumpMessageFrames = 150;
constexpr std::size_t kMaxJumpMessage = 159;

// Clamps instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464, and -5
// becomes 0.
std::uint16_t held_16(std::int64_t value) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF)); }

// A chapter item made for the Avatar; 0 when its shape lies outside the shape table (or is
// negative) or no object id is free.
std::uint16_t make_item(WorldObjects& world, const ChapterItem& item) {
    if (item.shape < 0 || static_cast<std::uint32_t>(item.shape) >= world.game_data.shapes.count()) return 0;
    return world.create_item(static_cast<std::uint16_t>(item.shape), held_16(item.frame));
}

// Puts a new item at the end of the backpack; an item that will not go in is not left lying nowhere.
bool into_backpack(WorldObjects& world, std::uint16_t id, std::uint16_t backpack) {
    if (world.move_to_container(id, backpack, false, true)) return true;
    world.destroy_item(id);
    return false;
}

// The Avatar's full hit points and mana: the party's rule, or twice strength and intelligence.
void fill_health(WorldFeatures& world, Actor& a) {
    // The party's rule is used whenever a Party object exists, whether or not it is enabled.
    if (const Party* party = party_of(world)) {
        a.hit_points = held_16(party->max_hp(a.objid));
        a.mana = held_16(party->max_mana(a.objid));
    } else {
        // Strength 18 gives 36 hit points. The doubling is done in 64 bits and clamped afterwards,
        // so a large stat stops at 65535 and does not wrap.
        a.hit_points = held_16(2 * static_cast<std::int64_t>(a.strength));
        a.mana = held_16(2 * static_cast<std::int64_t>(a.intelligence));
    }
}

// Removes what the chapter takes from the Avatar. Every match is gathered first, as an id, and each
// id is looked up again before it goes: a bag removed takes its contents with it, and an item in it
// that was named too must not go a second time.
void remove_items(WorldObjects& world, const std::vector<ChapterItem>& remove) {
    std::vector<std::uint16_t> doomed;
    for (const ChapterItem& r : remove)
        for (std::size_t id = 2; id < world.objects.size(); ++id) {
            const Item* item = world.objects.find(static_cast<std::uint32_t>(id));
            // A negative frame in the list matches every frame of the shape. Objects without a
            // parent are passed over before the walk to the root container.
            if (!item || item->shape != r.shape || (r.frame >= 0 && item->frame != r.frame) || item->parent == 0)
                continue;
            // The root is compared, not the direct parent, so that an item in a bag within the
            // backpack is found too.
            if (world.root_container(static_cast<std::uint16_t>(id)) == avatar_id)
                doomed.push_back(static_cast<std::uint16_t>(id));
        }
    for (const std::uint16_t id : doomed)
        if (world.objects.find(id)) world.destroy_item(id);
}

}  // namespace

bool DebugTools::has_story_checkpoints() const {
    // A pack already loaded with entries is answer enough. Otherwise the file is only opened, not
    // read; whether it loads shows when jump_to_chapter first needs it.
    if (story_pack && !story_pack->entries().empty()) return true;
    return !pack_path.empty() && std::ifstream(pack_path, std::ios::binary).is_open();
}

// The index of the last chapter in the list whose step is not past the first open step, or -1
// without chapters or steps. With chapters at steps 0, 5 and 12 and step 7 open, the answer is 1.
// If no chapter qualifies it is 0.
std::int32_t DebugTools::current_chapter() {
    if (chapters.empty() || crit_path.steps.empty()) return -1;
    const std::vector<bool> done = crit_path.done_steps(crit_ctx);
    std::int64_t open = crit_path.first_open_step(done);
    // A negative result means that no step is open; the count of steps stands in for it, so that
    // chapters up to the end of the path qualify.
    if (open < 0) open = static_cast<std::int64_t>(crit_path.steps.size());
    std::int32_t found = 0;
    for (std::size_t i = 0; i < chapters.size(); ++i)
        if (chapters[i].step <= open) found = static_cast<std::int32_t>(i);
    return found;
}

// Sets the chapter's typical virtues without a jump. Without virtues, or with an index outside the
// list, nothing happens.
void DebugTools::apply_chapter_virtues(std::int32_t index) {
    Virtues* virtues = virtues_of(features);
    if (!virtues || index < 0 || static_cast<std::size_t>(index) >= chapters.size()) return;
    const StoryChapter& chapter = chapters[static_cast<std::size_t>(index)];
    for (std::int32_t i = 0; i < VirtueHooks::virtue_count; ++i) virtues->debug_set(i, chapter.virtues[i]);
}

// Works in a fixed order: gather what the player may keep, replace the world by a new game or a
// checkpoint, drop the path overrides, then let apply_chapter lay the chapter over it. On failure
// it returns false with the reason in jump_result, and apply_chapter is not reached.
bool DebugTools::jump_to_chapter(std::int32_t index) {
    jump_result.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= chapters.size()) {
        jump_result = "no such chapter";
        return false;
    }
    const StoryChapter& chapter = chapters[static_cast<std::size_t>(index)];

    // What the player had before the jump, for the options that keep it.
    std::array<std::int32_t, 8> virtues_before{};
    std::set<std::string, std::less<>> marks_before;
    if (const Virtues* virtues = virtues_of(features)) {
        // Copies, not references, since the world they come from is replaced further down.
        virtues_before = virtues->values;
        marks_before = virtues->marks;
    }
    std::vector<std::string> companions;
    if (const Party* party = party_of(features); party && party->enabled && jump_with_companions)
        for (const std::uint32_t i : party->joined) {
            // The joined list holds indexes into both records and definitions, so each must be in
            // range of the two.
            if (i >= party->records.size() || i >= party->definitions.size()) continue;
            // Only those following or waiting are taken along. They are kept by their text id, and
            // apply_chapter looks up the index again in the loaded world.
            const std::uint8_t state = party->records[i].state;
            if (state == member_state::following || state == member_state::waiting)
                companions.push_back(party->definitions[i].id);
        }

    if (chapter.checkpoint.empty()) {
        // A chapter from the very start plays the opening, whatever the run was started with.
        game.forget_pending_input();
        settings.skip_opening = false;
        map.new_game();
        restart_watch();
    } else {
        // The pack is loaded by the first jump that needs it and kept for later ones. After a
        // failed load the pointer is reset, so the next jump tries again instead of using a pack
        // that did not load.
        if (!story_pack) {
            story_pack = std::make_unique<StoryPack>();
            std::string error;
            if (pack_path.empty()) error = "no pack file";
            // The error is tested first, so load is not called with an empty path.
            if (!error.empty() || !story_pack->load(pack_path, error)) {
                story_pack.reset();
                jump_result = "no story checkpoints (" + error + ")";
                status(jump_result, kJumpMessageFrames);
                return false;
            }
        }
        std::vector<std::uint8_t> image;
        std::string error;
        // The image is put together in memory before the running game is handed anything; a
        // failure here returns before load_image.
        if (!story_pack->build(story_pack->find(chapter.checkpoint), image, error)) {
            jump_result = error;
            status("Story jump: " + error, kJumpMessageFrames);
            return false;
        }
        if (!game.load_image(image, "story checkpoint " + chapter.checkpoint)) {
            jump_result = "the checkpoint did not load";
            status("Story jump: " + jump_result, kJumpMessageFrames);
            return false;
        }
    }

    // Overrides set for the world before the jump would count steps as done in the new one, so
    // both kinds are dropped before the chapter is applied.
    crit_path.marked_done.clear();
    crit_path.done_through = -1;
    apply_chapter(chapter, virtues_before, marks_before, companions);
    watch_countdown = 0;

    std::string message = "Story: " + chapter.title;
    if (const Leveling* leveling = leveling_of(features); leveling && leveling->enabled)
        message += " (level " + std::to_string(leveling->level_of(avatar_id)) + ")";
    // The level stands at the end, so an overlong title pushes it out first when the text is cut
    // to 159 bytes.
    if (message.size() > kMaxJumpMessage) message.resize(kMaxJumpMessage);
    status(message, kJumpMessageFrames);
    return true;
}

// Lays the chapter over the world just loaded. The order matters: items are removed before new
// ones are given, stats are set before health is filled from them, and companions come last. A new
// game has an empty checkpoint name and gets only the health and the virtues; items, level and
// companions are for checkpoints.
void DebugTools::apply_chapter(const StoryChapter& chapter, const std::array<std::int32_t, 8>& virtues_before,
                               const std::set<std::string, std::less<>>& marks_before,
                               const std::vector<std::string>& companions) {
    if (!avatar()) return;
    const bool checkpoint = !chapter.checkpoint.empty();
    Leveling* leveling = leveling_of(features);
    const bool levelling = leveling && leveling->enabled;

    if (checkpoint) {
        Actor& a = *avatar();
        // A checkpoint may bring the invulnerable bit with it; it stays only while god mode and
        // the tools are both on.
        if (!(god && enabled())) a.actor_flags &= ~kInvulnerable;
        god_made_invulnerable = false;
        a.actor_flags &= ~actor_flag::in_combat;

        // Done before anything is given, or a shape named both here and in the new gear would be
        // taken away again.
        remove_items(objects, chapter.remove);
        // Zero when nothing is worn in that slot; the chapter's pack list is then passed over.
        const std::uint16_t backpack = equipped_item(objects, avatar_id, kBackpackSlot);
        for (const ChapterItem& e : chapter.equip) {
            // Put on straight away: the world will not equip an item its wearer already holds. One
            // that cannot be worn goes into the backpack.
            const std::uint16_t id = make_item(objects, e);
            if (!id || objects.equip_item(avatar_id, id)) continue;
            log_line("story jump: could not equip shape %d", e.shape);
            if (backpack) into_backpack(objects, id, backpack);
        }
        if (backpack)
            for (const ChapterItem& p : chapter.pack) {
                // A count of 0 or below still gives one item.
                const std::int32_t n = std::max(p.count, 1);
                // The type flags are asked only for a shape that is not negative. A negative one
                // gets family 0 and is then refused by make_item.
                const std::uint8_t family =
                    p.shape >= 0 ? objects.game_data.type_flags.lookup(static_cast<std::uint32_t>(p.shape)).family() : 0;
                if (family == 2 || family == 9) {
                    // One pile that carries the count as its quality.
                    const std::uint16_t id = make_item(objects, p);
                    if (!id) continue;
                    // The count is held to 16 bits, so one pile carries 65535 at most.
                    objects.objects.find(id)->quality = held_16(n);
                    // The event goes only to a pile that went in; into_backpack has destroyed the
                    // others, and their id must not be used again.
                    if (into_backpack(objects, id, backpack)) objects.call_usecode_event(id, kQuantityEvent);
                    continue;
                }
                // Other families get separate items: a count of 3 makes three objects. The first
                // that cannot be made or does not go in ends the loop, without trying the rest.
                for (std::int32_t k = 0; k < n; ++k) {
                    const std::uint16_t id = make_item(objects, p);
                    if (!id || !into_backpack(objects, id, backpack)) break;
                }
            }

        if (levelling) {
            // With levelling on, the level and XP go through Leveling; with it off, the chapter's
            // original stats are written straight into the actor.
            leveling->level_for_story(chapter.level, chapter.xp);
        } else if (Actor* hero = avatar()) {
            hero->strength = held_16(chapter.stats_original[0]);
            hero->dexterity = held_16(chapter.stats_original[1]);
            hero->intelligence = held_16(chapter.stats_original[2]);
        }
    }
    // Comes after the stats, since the full values are worked out from them. The Avatar is looked
    // up afresh, not kept from above.
    if (Actor* a = avatar()) fill_health(features, *a);

    if (Virtues* virtues = virtues_of(features)) {
        // Choice 1 takes the chapter's typical values, 0 puts back the values and marks from
        // before the jump, and 2 leaves what the loaded world holds.
        if (jump_virtues == 1) {
            for (std::int32_t i = 0; i < VirtueHooks::virtue_count; ++i) virtues->debug_set(i, chapter.virtues[i]);
        } else if (jump_virtues == 0) {
            for (std::int32_t i = 0; i < VirtueHooks::virtue_count; ++i) virtues->debug_set(i, virtues_before[i]);
            virtues->marks = marks_before;
        }
        // Runs after the values and marks are in place. It is left out for a new game, and for
        // choice 2, whose virtues stay as loaded.
        if (checkpoint && jump_virtues != 2) virtues->pay_deeds_so_far();
    }

    Party* party = party_of(features);
    // The list is empty when the option to bring companions is off, so that case ends here as
    // well.
    if (checkpoint && party && party->enabled && !companions.empty()) {
        if (!party->spawned) party->spawn_companions();
        for (const std::string& id : companions) {
            const std::int32_t index = party->companion_index(id);
            if (index < 0 || static_cast<std::size_t>(index) >= party->records.size()) continue;
            const std::uint8_t state = party->records[static_cast<std::size_t>(index)].state;
            if (state == member_state::absent) continue;  // not met yet at this point of the story
            // Revived before the joining and placing below. Someone alive when the jump was made
            // can be dead in the checkpoint.
            if (state == member_state::dead) party->revive(index, 100);
            // A companion already in the checkpoint's party is only told to follow, and is not
            // joined a second time.
            if (party->find_joined(index))
                party->follow(index);
            else
                party->join(index);
            party->place_near(index, Party::View::any, Party::Fallback::allowed, Party::Effect::none);
            const std::uint16_t actor = party->records[static_cast<std::size_t>(index)].actor;
            // The level and the rebuilt stats come before the two maxima are read, so that hit
            // points and mana are filled for the new level.
            if (levelling) leveling->set_level(actor, chapter.level, true, chapter.xp);
            if (Item* item = objects.objects.find(actor); item && item->as_actor()) {
                Actor& c = *item->as_actor();
                c.hit_points = held_16(party->max_hp(actor));
                c.mana = held_16(party->max_mana(actor));
            }
        }
    }

    // Either may be missing here: without an Avatar the stats are logged as 0, and without
    // Leveling the level is logged as 1.
    const Actor* a = avatar();
    log_line("story jump: %s (%s), level %d, STR %d DEX %d INT %d", chapter.id.c_str(),
             checkpoint ? chapter.checkpoint.c_str() : "a new game", leveling ? leveling->level_of(avatar_id) : 1,
             a ? a->strength : 0, a ? a->dexterity : 0, a ? a->intelligence : 0);
}

}  // namespace vr
