// The object records and map records of a save image, held byte for byte against an image written
// by an earlier engine (engine/tests/golden/objects_and_maps.sav): saves made before a change to
// the writer or the reader still load, and write back the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/golden.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

const std::filesystem::path golden_image = std::filesystem::path(VOREN_GOLDEN_DIR) / "objects_and_maps.sav";

// A small world touching every field the two sections write: loose items in several chunks, two
// in one chunk, a container two deep, a named character, an item in the ether and a list of items
// kept for another map.
void make_state(kit::TestWorld& t) {
    World& w = *t.world;
    Actor& hero = t.add_actor(1, 1, 1000, 1200, 8);
    hero.name = "Hero";
    hero.strength = 18;
    hero.hit_points = 40;
    hero.direction = 3;
    hero.actor_flags = 0x10002;
    hero.target = 7;
    const std::uint16_t crate = t.place(120, 2000, 2100, 0);
    t.place(121, 2010, 2110, 0);
    t.place(122, 30000, 31000, 16);
    const std::uint16_t bag = w.create_item(123, 2);
    const std::uint16_t coin = w.create_item(124, 1);
    for (auto [inner, outer] : {std::pair{bag, crate}, std::pair{coin, bag}}) {
        w.objects.find(outer)->contents.push_back(inner);
        w.objects.find(inner)->parent = outer;
    }
    Item* c = w.objects.find(crate);
    c->quality = 0x1234;
    c->flags = 0x0402;
    c->npcnum = 5;
    c->gravity_pid = 9;
    c->hatched = 1;
    const std::uint16_t ghost = w.create_item(125, 0);
    w.ether.push_back(ghost);
    MapRecord kept{};
    kept.x = 512;
    kept.y = 1024;
    kept.shape = 126;
    kept.quality = 3;
    w.saved_items[2] = {{kept, -1}, {kept, 0}};
    w.map.fast.set(65);
}

std::vector<std::uint8_t> sections_of(World& w) {
    SaveWriter out;
    w.save_objects(out);
    w.save_map_records(out);
    return out.take();
}

std::vector<std::uint8_t> golden_bytes() {
    const std::string text = kit::file_text(golden_image.string());
    return {text.begin(), text.end()};
}

TEST(SaveImageBytes, TheSectionsAreWrittenAsBefore) {
    kit::TestWorld t;
    make_state(t);
    const std::vector<std::uint8_t> image = sections_of(*t.world);
    if (std::getenv("VOREN_UPDATE_GOLDEN")) {
        std::ofstream(golden_image, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        return;
    }
    const std::vector<std::uint8_t> golden = golden_bytes();
    ASSERT_FALSE(golden.empty()) << golden_image << " is missing";
    EXPECT_TRUE(image == golden) << "the object and map records are written differently";
}

TEST(SaveImageBytes, AnEarlierImageLoadsAndWritesBackTheSameBytes) {
    const std::vector<std::uint8_t> golden = golden_bytes();
    ASSERT_FALSE(golden.empty()) << golden_image << " is missing";
    kit::TestWorld t;
    SaveReader in(golden);
    std::uint32_t map_number = 99;
    ASSERT_TRUE(t.world->load_objects(in));
    ASSERT_TRUE(t.world->load_map_records(in, map_number));
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(map_number, 0u);

    World& w = *t.world;
    const Item* hero = w.objects.avatar_item();
    ASSERT_TRUE(hero && hero->as_actor());
    EXPECT_EQ(hero->as_actor()->name, "Hero");
    // Listed items are back in the chunks of their points; contents and the ether are not listed.
    const std::vector<std::uint16_t>& chunk = w.map.chunk(2000 / 512, 2100 / 512);
    ASSERT_EQ(chunk.size(), 2u);
    const Item* crate = nullptr;
    for (std::uint16_t id : chunk)
        if (w.map.item_or_empty(id).shape == 120) crate = w.map.get_item(id);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->quality, 0x1234);
    ASSERT_EQ(crate->contents.size(), 1u);
    EXPECT_LT(w.objects.find(crate->contents[0])->grid_cell, 0);
    EXPECT_EQ(w.ether.size(), 1u);
    EXPECT_TRUE(w.map.fast.test(65));

    EXPECT_TRUE(sections_of(w) == golden) << "a loaded image writes back other bytes";
}

// Damaged map records: an id listed twice, an id with no object and one past the table are passed
// over, and the first listing of the twice-listed id keeps its place; every item goes to the chunk of
// its point, whatever chunk the image filed it under. Both for a handful of items and for a map's
// worth, which the map reads in another order.
TEST(SaveImageBytes, MapRecordsPassOverRepeatedAndMissingIds) {
    for (const std::size_t fillers : {std::size_t{0}, std::size_t{5000}}) {
        kit::TestWorld t;
        World& w = *t.world;
        std::vector<std::uint16_t> filed;
        for (std::size_t i = 0; i < fillers; ++i) filed.push_back(t.place(122, 5000, 5000, 0));
        const std::uint16_t a = t.place(120, 600, 600, 0);
        const std::uint16_t b = t.place(121, 610, 610, 0);
        std::vector<std::uint16_t> in_image = filed;
        // The fillers in the image's order, which is not the order of their ids.
        std::reverse(in_image.begin(), in_image.end());
        for (std::uint16_t id : {b, std::uint16_t{40000}, a, b, std::uint16_t{65535}}) in_image.push_back(id);
        SaveWriter out;
        w.save_objects(out);
        out.put_u32(0);
        for (std::int32_t c = 0; c < CurrentMap::chunk_count; ++c) {
            out.put_u32(c == 0 ? static_cast<std::uint32_t>(in_image.size()) : 0);
            if (c == 0)
                for (std::uint16_t id : in_image) out.put_u16(id);
        }
        out.put_block(std::vector<std::uint8_t>(CurrentMap::chunk_count / 8, 0));
        out.put_u32(0);

        kit::TestWorld u;
        SaveReader in(out.bytes());
        std::uint32_t map_number = 0;
        ASSERT_TRUE(u.world->load_objects(in));
        ASSERT_TRUE(u.world->load_map_records(in, map_number));
        EXPECT_EQ(u.world->map.chunk(1, 1), (std::vector<std::uint16_t>{b, a})) << fillers;
        EXPECT_TRUE(u.world->map.chunk(0, 0).empty());
        std::reverse(filed.begin(), filed.end());
        EXPECT_EQ(u.world->map.chunk(5000 / 512, 5000 / 512), filed) << fillers;
        EXPECT_GE(u.world->objects.find(a)->grid_cell, 0);
    }
}

}  // namespace
}  // namespace vr
