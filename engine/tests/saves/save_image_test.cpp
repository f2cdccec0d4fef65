// The whole save image over the sample world: byte-identical round trips, refused headers, and
// damaged images that fail with the section's word and leave an emptied world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/game_world.h"
#include "gamedata/save_reader.h"
#include "gamedata/surface8.h"
#include "combat/creatures.h"
#include "combat/spells.h"
#include "growth/virtues.h"
#include "party/party.h"
#include "world/spell_table.h"
#include "gumps/container_gump.h"
#include "world/gump_list.h"
#include "gamedata/save_writer.h"
#include "kit/loaded_sample.h"
#include "kit/sample_world.h"
#include "samples/sample_game.h"
#include "processes/rock_flesh.h"
#include "saves/save_slots.h"
#include "world/world.h"

namespace vr {
namespace {

const GameData& world_data() {
    return kit::loaded_sample_world();
}

// A refused save leaves the writer empty, so the image then comes back empty too.
std::vector<std::uint8_t> save_of(World& w, const std::string& label = "Slot label") {
    SaveWriter out;
    w.save_game(out, label);
    return out.take();
}

// The image with the header of an engine before version 7, which named no game: the game's identity
// and folder taken out.
std::vector<std::uint8_t> without_game(std::vector<std::uint8_t> image) {
    // A text is a four-byte length, lowest byte first, and then its characters; this gives the
    // offset just past it. A ten-character text at 12 ends at 12 + 4 + 10 = 26. The top byte is
    // widened first so that its shift cannot reach the sign bit of an int.
    auto text_end = [&](std::size_t at) {
        return at + 4 + (image[at] | image[at + 1] << 8 | image[at + 2] << 16 | std::size_t{image[at + 3]} << 24);
    };
    // For the label "Slot label" the avatar's name starts at 26 + 8 = 34, and with "Bryn" as the
    // name the game's identity starts at 34 + 4 + 4 = 42.
    const std::size_t name = text_end(12) + 8;  // past the description, the map and the play time
    const std::size_t game = text_end(name);
    // Identity and folder are neighbouring texts and go in one piece. The version byte at offset 8
    // is left alone, so a caller that wants the image to load has to lower it to match.
    image.erase(image.begin() + static_cast<std::ptrdiff_t>(game),
                image.begin() + static_cast<std::ptrdiff_t>(text_end(text_end(game))));
    return image;
}

// A world a few steps into a new game, with some of every section's state set.
std::unique_ptr<World> played_world() {
    auto w = build_world(world_data());
    // GoogleTest allows one stderr capture at a time, so a test must not hold one open when it
    // calls this.
    testing::internal::CaptureStderr();
    w->new_game();
    for (int i = 0; i < 20; ++i) w->tick();
    testing::internal::GetCapturedStderr();
    // These values are set after the last tick, so nothing runs that could change them before the
    // save.
    w->avatar_name = "Bryn";
    w->visited_maps.insert(kit::sample_world_numbers::cellar_map);
    // Four different numbers, so that values read back in the wrong order would change the next
    // image.
    w->practice = {3, 4, 5, 6};
    rock_flesh::statues_of(*w)->statues[700] = {9, 12, -1, false};
    w->ether.push_back(w->create_item(1, 0));
    w->talk.item_bark(1, "Hello there");
    return w;
}

struct Loaded {
    bool ok = false;
    std::string log;
};
// Loads the image and keeps what the loader wrote to stderr, where a failure names its section. It
// opens a capture of its own, so none may be open in the caller.
Loaded load_into(World& w, const std::vector<std::uint8_t>& image) {
    SaveReader in(image.data(), image.size());
    testing::internal::CaptureStderr();
    Loaded r;
    r.ok = w.load_game(in);
    r.log = testing::internal::GetCapturedStderr();
    return r;
}

TEST(SaveImage, SaveLoadSaveIsByteIdentical) {
    auto first = played_world();
    const std::vector<std::uint8_t> image = save_of(*first);
    EXPECT_EQ(save_of(*first), image);  // saving twice changes nothing

    // The second world is built from the same game data but never starts a game, so the state
    // compared below has to come from the image.
    const auto second_owner = build_world(world_data());
    World& second = *second_owner;
    const Loaded r = load_into(second, image);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_NE(r.log.find("load: map "), std::string::npos);
    EXPECT_EQ(second.avatar_name, "Bryn");
    EXPECT_EQ(second.objects.object_count(), first->objects.object_count());
    EXPECT_TRUE(second.visited_maps.count(static_cast<std::int32_t>(second.map.map_number)));
    const std::vector<std::uint8_t> again = save_of(second);
    std::size_t first_difference = 0;
    // Counting up to the first differing byte gives a failure a useful offset instead of two
    // dumped images. If the second image only has extra bytes at its end, this count still equals
    // the first one's size, and the size check catches it.
    while (first_difference < image.size() && first_difference < again.size() &&
           again[first_difference] == image[first_difference])
        ++first_difference;
    EXPECT_EQ(first_difference, image.size()) << "the images differ from this byte on";
    EXPECT_EQ(again.size(), image.size());
}

// Each section reads on its own over a world that holds the rest, as the fuzzing of one section at a
// time reads them: cut short it is refused, and reading it (and what its load also replaced) whole again
// gives back the same image.
TEST(SaveImage, EachSectionReadsOnItsOwnAndACutOneIsRefused) {
    auto first = played_world();
    // Some records are written only when they hold something, as the virtues are, so they are
    // filled here. The loop over the tags proves that they reached the image; the statue from
    // played_world accounts for RKFL.
    virtues_of(*first)->marks.insert("a mark");
    first->item_power_cooldowns["wand"] = 40;
    creatures_of(*first)->spawned.insert("pond");
    party_of(*first)->banter.done.insert("greeting");
    if (spell_by_key(2)) spells_of(*first)->book.insert(2);
    const std::vector<std::uint8_t> image = save_of(*first);
    for (const char* tag : {"ITPW", "BNTR", "CRTR", "VIRT", "SPBK", "RKFL"})
        EXPECT_NE(std::string(image.begin(), image.end()).find(tag), std::string::npos) << tag;

    const auto target = build_world(world_data());
    SaveReader in(image);
    std::uint32_t version = 0;
    ASSERT_TRUE(read_save_header(in, version));
    // load_game is bypassed here, so the test reads the header, empties the world and walks the
    // sections itself. The version from the header is passed on to each section's reader.
    target->reset_for_load();
    std::vector<std::vector<std::uint8_t>> sections;
    for (std::size_t n = 0; n < save_section_count; ++n) {
        // The reader's position before and after a section marks out its bytes. This relies on the
        // enum's values running from 0 in the order of the image.
        const std::size_t start = in.pos();
        ASSERT_TRUE(target->load_section(static_cast<SaveSection>(n), in, version)) << n;
        sections.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(start),
                              image.begin() + static_cast<std::ptrdiff_t>(in.pos()));
        EXPECT_FALSE(sections.back().empty()) << n;
    }
    // Only the closing tag may be left after the last section.
    ASSERT_TRUE(in.expect_tag("END."));
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(save_of(*target), image);

    testing::internal::CaptureStderr();
    for (std::size_t n = 0; n < save_section_count; ++n) {
        const auto section = static_cast<SaveSection>(n);
        // Cut into the section's last value (the party's reader takes a missing last tag for an older
        // image's end).
        const std::vector<std::uint8_t> cut(sections[n].begin(), sections[n].end() - 5);
        SaveReader short_in(cut);
        EXPECT_FALSE(target->load_section(section, short_in, version)) << save_section_word(section);
        // A failed read can leave this section, and others that its load replaces, half changed.
        // Reading the listed ones whole again restores the world, so the next turn starts from the
        // same state.
        for (const SaveSection again : sections_to_read_again(section)) {
            SaveReader whole(sections[static_cast<std::size_t>(again)]);
            EXPECT_TRUE(target->load_section(again, whole, version)) << save_section_word(again);
        }
        EXPECT_EQ(save_of(*target), image) << save_section_word(section);
    }
    testing::internal::GetCapturedStderr();
}

TEST(SaveImage, HeaderLabelsTheSlot) {
    auto w = played_world();
    SaveHeader header;
    ASSERT_TRUE(parse_save_header(save_of(*w, "By the well"), header));
    EXPECT_EQ(header.description, "By the well");
    EXPECT_EQ(header.avatar_name, "Bryn");
    EXPECT_EQ(header.map, w->map.map_number);
    // The game it was made in; a save of version 6 names none, and still loads whole.
    EXPECT_EQ(header.game_identity, w->map.game_data.identity);
    EXPECT_EQ(header.game_identity.size(), 40u);
    std::vector<std::uint8_t> old = without_game(save_of(*w, "Long ago"));
    // Byte 8 holds the version. It has to be lowered together with the cut, or the reader would
    // look for the game's texts that were taken out.
    old[8] = 6;
    SaveHeader old_header;
    ASSERT_TRUE(parse_save_header(old, old_header));
    EXPECT_EQ(old_header.description, "Long ago");
    EXPECT_EQ(old_header.game_identity, "");
    EXPECT_EQ(old_header.game_folder, "");
    const auto target_owner = build_world(world_data());
    const Loaded r = load_into(*target_owner, old);
    EXPECT_TRUE(r.ok) << r.log;
    EXPECT_EQ(target_owner->objects.object_count(), w->objects.object_count());
}

TEST(SaveImage, ForeignHeadersAreRefusedAndTheWorldKept) {
    auto w = played_world();
    const std::uint64_t objects = w->objects.object_count();
    std::vector<std::uint8_t> image = save_of(*w);
    // The first image is too short even for the magic; the other three are whole copies with one
    // byte changed each.
    std::vector<std::vector<std::uint8_t>> bad = {{'V', 'O', 'R'}, image, image, image};
    bad[1][3] ^= 1;  // magic
    bad[2][8] = 0;   // version 0
    bad[3][8] = 8;   // version 8
    // The images are loaded into the played world itself. Its unchanged object count shows that
    // the header is checked before anything is emptied.
    for (const auto& b : bad) {
        const Loaded r = load_into(*w, b);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.log.find("load: not a savegame of this engine version"), std::string::npos);
        EXPECT_EQ(w->objects.object_count(), objects);
    }
}

TEST(SaveImage, EveryCutFailsWithAWordAndAnEmptiedWorld) {
    auto w = played_world();
    const std::vector<std::uint8_t> image = save_of(*w);
    // One target serves for all cuts, so each load after the first starts from the world that a
    // failed one left.
    const auto target_owner = build_world(world_data());
    World& target = *target_owner;
    // Every cut past the header, in coarse steps and the last bytes one by one.
    std::vector<std::size_t> cuts;
    // The coarse cuts fall at 40, 1037, 2034 and so on. The last eight include those inside the
    // closing tag, down to a single missing byte.
    for (std::size_t n = 40; n < image.size(); n += 997) cuts.push_back(n);
    for (std::size_t n = image.size() - 8; n < image.size(); ++n) cuts.push_back(n);
    for (std::size_t n : cuts) {
        const std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        const Loaded r = load_into(target, cut);
        ASSERT_FALSE(r.ok) << n;
        EXPECT_NE(r.log.find("load: bad data in section "), std::string::npos) << n << r.log;
        EXPECT_EQ(target.objects.object_count(), 0u) << n;
        EXPECT_EQ(target.kernel.process_count(), 0u) << n;
    }
}

TEST(SaveImage, DamagedBytesNeverCrashTheLoader) {
    auto w = played_world();
    const std::vector<std::uint8_t> image = save_of(*w);
    const auto target_owner = build_world(world_data());
    World& target = *target_owner;
    for (std::size_t at = 30; at < image.size(); at += 499) {
        std::vector<std::uint8_t> damaged = image;
        // The XOR changes the byte whatever it held. Some changed values are still valid, so a
        // load may succeed here; only a failed one is checked for its message.
        damaged[at] ^= 0xA5;
        const Loaded r = load_into(target, damaged);
        if (!r.ok) {
            EXPECT_NE(r.log.find("load: bad data in section "), std::string::npos) << at;
        }
    }
}

TEST(SaveImage, TheWordNamesTheTagWhereDamageIsFound) {
    auto w = played_world();
    std::vector<std::uint8_t> image = save_of(*w);
    // The first "OBJS" tag, renamed: the world state before it reads whole, the tag check fails.
    const std::string text(image.begin(), image.end());
    const std::size_t objs = text.find("OBJS");
    ASSERT_NE(objs, std::string::npos);
    image[objs] = 'X';
    const auto target_owner = build_world(world_data());
    World& target = *target_owner;
    EXPECT_NE(load_into(target, image).log.find("load: bad data in section objects"), std::string::npos);

    // Cut inside the world's record, which holds no tag of its own: found where the objects' tag
    // should stand. Cut inside the world's tag: found at that tag.
    const std::vector<std::uint8_t> whole = save_of(*w);
    // The first WRLD is the world's own tag. The same four letters come again later as the layout
    // mark, which the version test finds from the end.
    const std::size_t world = std::string(whole.begin(), whole.end()).find("WRLD");
    ASSERT_NE(world, std::string::npos);
    for (const auto& [cut, word] : {std::pair{world + 4 + 10, "objects"}, std::pair{world + 2, "world"}}) {
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::string log = load_into(target, part).log;
        // The line break closes the word, so a longer section name that starts the same way would
        // not match.
        EXPECT_NE(log.find(std::string("load: bad data in section ") + word + "\n"), std::string::npos) << cut << log;
    }

    std::vector<std::uint8_t> no_end = save_of(*w);
    // The closing tag is replaced by one of the same length, so the image is not short and only
    // the comparison of the tag can fail.
    no_end.erase(no_end.end() - 4, no_end.end());
    no_end.insert(no_end.end(), {'E', 'N', 'D', '?'});
    EXPECT_NE(load_into(target, no_end).log.find("load: bad data in section end"), std::string::npos);
}

TEST(SaveImage, OlderVersionsLoadWithoutTheirLaterSections) {
    auto w = played_world();
    const std::vector<std::uint8_t> image = without_game(save_of(*w));
    const std::string text(image.begin(), image.end());
    // Searching from the end finds the later sections, even where the same letters stand earlier
    // in the image.
    const std::size_t party = text.rfind("PRTY");
    const std::size_t mark = text.rfind("WRLD");
    const std::size_t levels = text.rfind("LVL1");
    const std::size_t after_levels = text.rfind("RKFL");
    // A missing tag gives npos, the largest value, which breaks the chain of comparisons for the
    // first three tags. For the last one it would pass as large enough, so that one is tested on
    // its own.
    ASSERT_TRUE(party < mark && mark < levels && levels < after_levels && after_levels != std::string::npos);
    auto part = [&](std::size_t from, std::size_t to) {
        return std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(from),
                                         image.begin() + static_cast<std::ptrdiff_t>(to));
    };
    // Version 4: the party but no layout mark and no levelling; version 3: neither party nor those.
    std::vector<std::uint8_t> v4 = part(0, mark);
    // Everything from RKFL on, with the closing tag, is kept for both versions. Version 4 loses
    // the bytes from the layout mark up to there, version 3 those from the party on.
    const std::vector<std::uint8_t> tail = part(after_levels, image.size());
    v4.insert(v4.end(), tail.begin(), tail.end());
    v4[8] = 4;
    std::vector<std::uint8_t> v3 = part(0, party);
    v3.insert(v3.end(), tail.begin(), tail.end());
    v3[8] = 3;
    for (const auto& old : {v4, v3}) {
        const auto target_owner = build_world(world_data());
        World& target = *target_owner;
        const Loaded r = load_into(target, old);
        // The version byte is widened to int so that it prints as a number and not as a character.
        EXPECT_TRUE(r.ok) << int{old[8]} << r.log;
        EXPECT_EQ(target.objects.object_count(), w->objects.object_count());
    }
}

// The playing sounds, field by field.
using SoundFields = std::tuple<std::int32_t, std::int32_t, std::uint16_t, std::int32_t, std::uint32_t,
                               std::int32_t, std::uint8_t>;
// The records become tuples so that two lists can be compared whole, in their order and with
// readable types.
std::vector<SoundFields> sounds_of(const SoundHooks& sound) {
    std::vector<SoundFields> out;
    for (const SoundRecord& r : sound.playing_sounds())
        out.emplace_back(r.sound, r.priority, r.item, r.loops, r.pitch, r.volume, r.group);
    return out;
}

TEST(SaveImage, SoundsAndMusicStartAgain) {
    auto w = played_world();
    SoundHooks& sound = *w->sound;
    ASSERT_TRUE(sound.start_loop(3, 40, 1));
    // 0x12345 does not fit in 16 bits, so a field saved too narrow would come back different.
    ASSERT_TRUE(sound.play_sfx(4, 50, 0, 2, 200, 0x12345, 0));
    sound.set_map_music(7);
    // The override plays over the map's track, which is remembered: 7 stays the map track while 9
    // is both the override and the one playing.
    sound.play_override_music(9);
    const std::vector<std::uint8_t> image = save_of(*w);

    const auto target = build_world(world_data());
    ASSERT_TRUE(load_into(*target, image).ok);
    EXPECT_EQ(sounds_of(*target->sound), sounds_of(sound));
    EXPECT_EQ(sounds_of(sound).size(), 2u);
    const SoundHooks& loaded = *target->sound;
    EXPECT_EQ(std::tuple(loaded.map_track, loaded.override_track, loaded.playing_track), std::tuple(7, 9, 9));
}

TEST(SaveImage, AWorldWithoutSoundWritesAQuietRecordAndReadsPastOne) {
    const auto quiet = build_world(world_data());
    // Without its sound hooks the world must still write the record, byte for byte as a silent
    // world with hooks does, so the layout of an image does not depend on sound.
    quiet->sound.reset();
    const auto fresh = build_world(world_data());
    EXPECT_EQ(save_of(*quiet), save_of(*fresh));

    auto w = played_world();
    ASSERT_TRUE(w->sound->start_loop(3, 40, 1));
    w->sound->set_map_music(7);
    // The quiet world has no place for the sounds but must still step over their bytes, or the
    // sections after them would be read from the wrong offset.
    const Loaded r = load_into(*quiet, save_of(*w));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(quiet->avatar_name, "Bryn");
    EXPECT_EQ(quiet->objects.object_count(), w->objects.object_count());
}

TEST(SaveImage, BytesAfterTheEndAreIgnored) {
    auto w = played_world();
    std::vector<std::uint8_t> image = save_of(*w);
    // The loader stops at the closing tag and does not ask for the end of the data.
    image.insert(image.end(), {1, 2, 3});
    const auto target_owner = build_world(world_data());
    World& target = *target_owner;
    EXPECT_TRUE(load_into(target, image).ok);
}


// Finds the lowest id whose item has this shape. Ids are tried from 1 to 32767, and 0 means that
// there is none.
std::uint16_t first_of_shape(const World& w, std::uint16_t shape) {
    for (std::uint32_t id = 1; id < 32768; ++id)
        if (const Item* item = w.objects.find(id); item && item->shape == shape) return static_cast<std::uint16_t>(id);
    return 0;
}

// A played world with virtue points and marks and the chest's window open, moved off its place.
std::unique_ptr<World> world_with_virtues_and_a_window() {
    auto w = played_world();
    Virtues& v = *virtues_of(*w);
    v.values = {3, 0, 12, 0, 0, 7, 0, 1};
    v.marks = {"Valor/deed/bridge", "mark/met_the_seer"};
    const std::uint16_t chest = first_of_shape(*w, kit::sample::chest);
    // The fatal ASSERT macros return without a value and so cannot be used in a function that
    // returns a world. The checks here let it run on, which is why the window is tested again
    // before it is moved.
    EXPECT_NE(chest, 0);
    w->open_container_gump(chest, kit::sample::chest_gump);
    ContainerGump* window = w->gumps.container_gump_for(chest);
    EXPECT_NE(window, nullptr);
    if (window) {
        // The window is moved off its opening place, so that a load which merely opened it again
        // would not pass.
        window->x = 37;
        window->y = 51;
    }
    return w;
}

TEST(SaveImage, VirtuesAndAnOpenWindowSurviveSaveLoadSave) {
    auto first = world_with_virtues_and_a_window();
    const std::vector<std::uint8_t> image = save_of(*first);
    const std::uint16_t chest = first_of_shape(*first, kit::sample::chest);

    const auto second = build_world(world_data());
    // This mark must be gone after the load, which has to replace the virtues and not add to them.
    virtues_of(*second)->marks.insert("left over from another game");
    const Loaded r = load_into(*second, image);
    ASSERT_TRUE(r.ok) << r.log;
    const Virtues& v = *virtues_of(*second);
    EXPECT_EQ(v.values, virtues_of(*first)->values);
    EXPECT_EQ(v.marks, virtues_of(*first)->marks);
    // The chest's id was looked up in the first world; it also finds the window in the second
    // because a load keeps item ids.
    const ContainerGump* window = second->gumps.container_gump_for(chest);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::tuple(window->x, window->y), std::tuple(37, 51));
    EXPECT_EQ(save_of(*second), image);

    // Without points or marks the image has no virtues section, and its load clears the virtues.
    virtues_of(*first)->reset();
    const std::vector<std::uint8_t> plain = save_of(*first);
    EXPECT_EQ(std::string(plain.begin(), plain.end()).find("VIRT"), std::string::npos);
    ASSERT_TRUE(load_into(*second, plain).ok);
    EXPECT_FALSE(virtues_of(*second)->has_state());
}

TEST(SaveImage, ADamagedVirtuesOrWindowSectionFailsWithItsWord) {
    auto w = world_with_virtues_and_a_window();
    const std::vector<std::uint8_t> image = save_of(*w);
    const std::string text(image.begin(), image.end());
    const std::size_t virt = text.rfind("VIRT");
    // The search for the window's name starts at the GUMP tag, so an earlier "container" is passed
    // over. If GUMP is missing, the search starts at npos and finds nothing, which the check below
    // reports.
    const std::size_t window = text.find("container", text.find("GUMP"));
    ASSERT_NE(virt, std::string::npos);
    ASSERT_NE(window, std::string::npos);
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char* word;
    };
    const std::vector<Case> cases = {
        {virt + 4, 2, "virtues"},  // a version this engine does not know
        {window + 2, 'X', "gumps"},  // a kind of window that does not exist
    };
    const auto target = build_world(world_data());
    for (const Case& c : cases) {
        std::vector<std::uint8_t> damaged = image;
        damaged[c.at] = c.value;
        const Loaded r = load_into(*target, damaged);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.log.find(std::string("load: bad data in section ") + c.word), std::string::npos) << r.log;
    }
}

TEST(SaveImage, StateASectionCannotCarryFailsTheSaveWithItsWord) {
    struct Case {
        const char* word;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*hold)(World&);
    };
    const std::vector<Case> cases = {
        {"gumps",
         [](World& w) {
             w.open_container_gump(first_of_shape(w, kit::sample::chest), kit::sample::chest_gump);
             // The window has to be opened first: it is the open window that cannot be written
             // once the library is gone.
             w.windows.reset();  // no window library left to write it
         }},
    };
    for (const Case& c : cases) {
        auto w = played_world();
        c.hold(*w);
        SaveWriter out;
        // The capture starts after played_world, which uses one itself.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(w->save_game(out, "label")) << c.word;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, std::string("save: the ") + c.word + " state cannot be written yet; nothing saved\n");
        // A refused save must leave no bytes behind, so a caller cannot store the front part of an
        // image.
        EXPECT_TRUE(out.take().empty()) << c.word;
    }
}

TEST(SaveImage, EveryCutInTheFirstTwoThousandBytesFails) {
    auto w = world_with_virtues_and_a_window();
    const std::vector<std::uint8_t> image = save_of(*w);
    // Makes sure that each length tried below, up to 1999, really is shorter than the image.
    ASSERT_GT(image.size(), 2000u);
    const auto target = build_world(world_data());
    for (std::size_t n = 0; n < 2000; ++n) {
        const std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
        const Loaded r = load_into(*target, cut);
        ASSERT_FALSE(r.ok) << n;
        // A cut near the start is refused as no savegame, a later one fails inside a section.
        // Either message will do, so the test does not depend on where the one gives way to the
        // other.
        const bool refused = r.log.find("load: not a savegame of this engine version") != std::string::npos;
        const bool failed = r.log.find("load: bad data in section ") != std::string::npos;
        ASSERT_TRUE(refused || failed) << n << r.log;
    }
}

TEST(SaveImage, ADamagedImageThatLoadsKeepsRunning) {
    auto w = world_with_virtues_and_a_window();
    const std::vector<std::uint8_t> image = save_of(*w);
    const auto target = build_world(world_data());
    Surface8 screen(320, 200);
    int loaded = 0;
    // Starts at 12, just past the magic and the version, so those stay whole and the damage falls
    // on what comes after them.
    for (std::size_t at = 12; at < image.size(); at += 61) {
        std::vector<std::uint8_t> damaged = image;
        // The mask changes with the offset, so different bits are flipped along the image: 0x5A +
        // 12 gives 0x66 at the first place and 0x5A + 73 gives 0xA3 at the next.
        damaged[at] ^= static_cast<std::uint8_t>(0x5A + at);
        // A failed load leaves the target emptied and ready for the next image, so there is
        // nothing to run.
        if (!load_into(*target, damaged).ok) continue;
        ++loaded;
        testing::internal::CaptureStderr();
        for (int step = 0; step < 5; ++step) {
            // Ticking and painting use the loaded values, so a bad one that the reader let through
            // has a chance to do harm here.
            target->tick();
            target->gumps.paint(screen, -100, 100);  // the loaded windows, whatever they now name
        }
        testing::internal::GetCapturedStderr();
    }
    // If no damaged image had loaded, the steps above would never have run and the test would have
    // shown nothing.
    EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace vr
