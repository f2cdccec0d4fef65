#pragma once
// A levelled World with stat growth's data read from small texts, obsidian to hand out, and the
// texts that the reader window and the barks showed.
#include <gtest/gtest.h>

#include <string>

#include "growth/stat_growth.h"
#include "gumps/reader_gump.h"
#include "level_fixture.h"
#include "world/world.h"

namespace vr::kit {

struct GrowthWorld : LevelWorld {
    StatGrowth& sg = l.growth;

    // Shapes 7 and 8 are containers (a backpack and a pouch).
    GrowthWorld() {
        p.t.set_shape(7, 0, 0x60, 1, 1, 1);
        p.t.set_shape(8, 0, 0x60, 1, 1, 1);
    }

    void data(const std::string& text) {
        std::string error;
        ASSERT_TRUE(sg.parse_stat_growth(text, error)) << error;
    }
    void quests(const std::string& text) {
        std::string error;
        ASSERT_TRUE(sg.parse_quest_stats(text, error)) << error;
    }
    // A new item of the shape inside the holder (an actor or a container).
    std::uint16_t put_in(std::uint16_t holder, std::uint16_t shape, std::uint16_t quality = 0) {
        const std::uint16_t id = w.create_item(shape, 0);
        w.objects.find(id)->quality = quality;
        EXPECT_TRUE(w.move_to_container(id, holder, false, true));
        return id;
    }
    std::uint16_t obsidian(std::uint16_t holder, std::uint16_t count) {
        return put_in(holder, StatGrowth::obsidian_shape, count);
    }
    // The text of the open reader window, its lines joined by blanks; "" when none is open.
    std::string reader_text() const {
        std::string out;
        for (const auto& g : w.gumps.gumps)
            if (const auto* r = gump_as<ReaderGump>(g.get()); r && !g->closed)
                for (const TextPage& page : r->pages)
                    for (const std::string& line : page.lines) out += (out.empty() ? "" : " ") + line;
        return out;
    }
    // The text of the bark over the object; "" when it has none.
    std::string bark_of(std::uint16_t id) const {
        for (const Bark& b : w.talk.barks)
            if (b.objid == id) {
                std::string out;
                for (const TextPage& page : b.pages)
                    for (const std::string& line : page.lines) out += (out.empty() ? "" : " ") + line;
                return out;
            }
        return {};
    }
    std::string messages() const {
        std::string out;
        for (const auto& m : w.messages.channels[0]) out += m.text + "\n";
        return out;
    }
};

}  // namespace vr::kit
