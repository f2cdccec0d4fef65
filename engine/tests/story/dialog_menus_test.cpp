// Where the engine's entries join the game's ask menus, its own menus of nested topics, prices, the
// speaker leaving, and what a new game forgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "growth/leveling.h"
#include "story/dialog_world.h"
#include "world/actor.h"
#include "world/message_feed.h"

namespace vr {
namespace {

using kit::DialogWorld;
using kit::villager_id;
using kit::write_text;

using Texts = std::vector<std::string>;

// A script stand-in: a new process, so a new run sequence number, standing for one asking script.
std::uint16_t new_asker(World& world) {
    std::unique_ptr<Process> p = world.processes->notify(villager_id);
    return world.kernel.add_process(p);
}

// A game menu of these answers, as `World::item_ask` builds it, after the engine has added its
// entries for the villager; the answers shown.
Texts offered(DialogWorld& w, std::uint16_t asker, const Texts& answers) {
    UCMachine& uc = w.world->usecode;
    AskMenu menu;
    menu.list = uc.new_list(2);
    for (const std::string& text : answers) {
        const std::uint16_t id = uc.new_string(text);
        UCList* list = uc.find_list(menu.list);
        list->bytes.push_back(static_cast<std::uint8_t>(id));
        list->bytes.push_back(static_cast<std::uint8_t>(id >> 8));
        menu.answers.push_back(id);
    }
    w.dialog->add_menu_entries(villager_id, asker, menu);
    Texts out;
    for (std::uint16_t id : menu.answers) out.push_back(uc.get_string(id));
    uc.free_string_list(menu.list);
    return out;
}

DialogNpc& villager_file(DialogWorld& w, const Texts& labels) {
    DialogNpc n;
    n.id = "tam";
    n.npc = villager_id;
    n.max_entries = 8;
    for (const std::string& label : labels) {
        DialogTopic t;
        t.id = t.label = label;
        n.topics.push_back(t);
    }
    w.dialog->npcs.push_back(n);
    return w.dialog->npcs.back();
}

TEST(DialogMenus, WhereTheEntriesJoinTheGameMenus) {
    {
        DialogWorld w;
        villager_file(w, {"T1", "T2"});
        const std::uint16_t first = new_asker(*w.world);
        EXPECT_EQ(offered(w, first, {"Name", "Job", "Bye"}), (Texts{"Name", "Job", "T1", "T2", "Bye"}));
        // A later farewell menu of the same script gets none; a new script's first one does.
        EXPECT_EQ(offered(w, first, {"Name", "Job", "Bye"}), (Texts{"Name", "Job", "Bye"}));
        EXPECT_EQ(offered(w, new_asker(*w.world), {"Name", "Bye"}), (Texts{"Name", "T1", "T2", "Bye"}));
        // Two farewells at the end both stay last; a menu without a farewell gets nothing.
        EXPECT_EQ(offered(w, new_asker(*w.world), {"Name", "Goodbye", "Farewell"}),
                  (Texts{"Name", "T1", "T2", "Goodbye", "Farewell"}));
        EXPECT_EQ(offered(w, new_asker(*w.world), {"Name", "Job"}), (Texts{"Name", "Job"}));
    }
    for (const bool exits_only : {true, false}) {
        DialogWorld w;
        villager_file(w, {"T1"}).exits_only_menu = exits_only;
        const std::uint16_t asker = new_asker(*w.world);
        EXPECT_EQ(offered(w, asker, {"Back", "Bye"}), (Texts{"Back", "T1", "Bye"}));
        EXPECT_EQ(offered(w, asker, {"Back", "Bye"}), exits_only ? (Texts{"Back", "T1", "Bye"}) : (Texts{"Back", "Bye"}));
    }
    {
        // An entry whose label the menu already shows is left out, unless a hide took that answer out;
        // a hide's trailing line break and the answer's trailing blank do not matter.
        DialogWorld w;
        DialogNpc& n = villager_file(w, {"Job", "T1"});
        EXPECT_EQ(offered(w, new_asker(*w.world), {"Name", "Job", "Bye"}), (Texts{"Name", "Job", "T1", "Bye"}));
        n.hide.push_back({"Job", ""});
        n.hide.push_back({"Bye\n", ""});
        EXPECT_EQ(offered(w, new_asker(*w.world), {"Name", "Job", "Bye ", "Goodbye"}),
                  (Texts{"Name", "Job", "T1", "Goodbye"}));
        // With the option off, neither the topics nor the hides without a feature act.
        w.dialog->enabled = false;
        EXPECT_EQ(offered(w, new_asker(*w.world), {"Name", "Job", "Bye"}), (Texts{"Name", "Job", "Bye"}));
    }
}

// Steps until an ask menu is up (at most 900 steps); the villager's barks seen meanwhile, each once.
Texts barks_until_menu(DialogWorld& w, std::string* log = nullptr) {
    Texts seen;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 900 && !w.world->talk.ask_menu; ++i) {
        w.world->tick();
        const std::string text = w.bark_of(villager_id);
        if (!text.empty() && (seen.empty() || seen.back() != text)) seen.push_back(text);
    }
    const std::string captured = testing::internal::GetCapturedStderr();
    if (log) *log = captured;
    return seen;
}

TEST(DialogMenus, NestedListsBackAndSomethingElse) {
    DialogWorld w;
    std::string more = R"({"id": "more", "label": "More", "say": "Ask away, {avatar}.", "topics": [
        {"id": "n0", "label": "N0", "say": "Deeper.", "topics": [{"id": "d", "label": "D", "say": "Deep."}]})";
    for (int i = 1; i < 10; ++i) more += R"(, {"id": "n)" + std::to_string(i) + R"(", "label": "N)" + std::to_string(i) + R"("})";
    more += "]}";
    write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "topics": [)" + more + "]}");
    w.load();
    w.use_villager();
    ASSERT_EQ(w.answers(), (Texts{"Name", "Job", "More", "Bye"}));
    w.answer("More");
    EXPECT_EQ(barks_until_menu(w), Texts{"Ask away, Avatar."});
    EXPECT_EQ(w.answers(), (Texts{"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "Something else."}));
    w.answer("N0");
    EXPECT_EQ(barks_until_menu(w), Texts{"Deeper."});
    EXPECT_EQ(w.answers(), (Texts{"D", "Back."}));
    w.answer("Back.");
    w.steps(1);
    EXPECT_EQ(w.answers(), (Texts{"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "Something else."}));
    w.answer("Something else.");
    w.steps(1);
    // The game's menu is back as it was, its script still waiting.
    EXPECT_EQ(w.answers(), (Texts{"Name", "Job", "More", "Bye"}));
    EXPECT_FALSE(w.dialog->in_conversation());
    EXPECT_EQ(w.world->usecode.get_globals(48, 16), 0u);
    EXPECT_TRUE(w.dialog->asked.contains("tam:n0"));

    // A new game forgets what was asked.
    w.dialog->reset();
    EXPECT_TRUE(w.dialog->asked.empty());
}

TEST(DialogMenus, APriceIsPaidOrItsTopicEndsWithTheNotPaidLine) {
    DialogWorld w;
    write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "topics": [
        {"id": "map", "label": "Map", "cost": 25, "mark": "bought_map", "say": "Here it is.",
         "topics": [{"id": "x", "label": "X"}]}]})");
    w.load();
    w.virtues().enabled = true;
    const auto give_obsidian = [&](std::uint16_t count) {
        const std::uint16_t id = w.world->create_item(StatGrowth::obsidian_shape, 0);
        w.world->objects.find(id)->quality = count;
        ASSERT_TRUE(w.world->move_to_container(id, 1, false, true));
    };
    give_obsidian(10);
    w.use_villager();
    w.answer("Map");
    EXPECT_EQ(barks_until_menu(w), Texts{"You do not have 25 obsidian."});
    EXPECT_EQ(w.answers(), (Texts{"Name", "Job", "Map", "Bye"}));  // the game's menu, not the topic's
    EXPECT_TRUE(w.dialog->asked.contains("tam:map"));
    EXPECT_FALSE(w.virtues().has_story_mark("bought_map"));

    give_obsidian(20);
    w.answer("Map");
    EXPECT_EQ(barks_until_menu(w), Texts{"Here it is."});
    EXPECT_EQ(w.answers(), (Texts{"X", "Something else."}));
    EXPECT_TRUE(w.virtues().has_story_mark("bought_map"));
    const auto& feed = w.world->messages.channels[0];
    EXPECT_TRUE(std::any_of(feed.begin(), feed.end(), [](const FeedEntry& e) { return e.text == "Gave 25 obsidian."; }));
    EXPECT_EQ(leveling_of(*w.world)->growth.obsidian(1), 5);
}

TEST(DialogMenus, TheSpeakerLeavingEndsTheEngineDialogueAndGivesTheMenuBack) {
    for (const bool dies : {false, true}) {
        DialogWorld w;
        write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "topics": [
            {"id": "t1", "label": "T1", "say": ["One.", "Two.", "Three."]}]})");
        w.load();
        w.use_villager();
        w.answer("T1");
        w.steps(1);
        Actor* villager = w.world->objects.find(villager_id)->as_actor();
        if (dies)
            villager->actor_flags |= actor_flag::dead;
        else
            villager->mapnum = static_cast<std::uint8_t>(villager->mapnum + 1);
        const std::string log = w.steps(1);
        EXPECT_NE(log.find("dialog: the speaker is gone: the engine dialogue ends\n"), std::string::npos) << log;
        EXPECT_FALSE(w.dialog->in_conversation());
        EXPECT_EQ(w.answers(), (Texts{"Name", "Job", "T1", "Bye"}));
        EXPECT_EQ(w.world->usecode.get_globals(48, 16), 0u);
    }
}

TEST(DialogMenus, ATrainerTopicOffersOnlyTheTrainersSessions) {
    DialogWorld w;
    write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "topics": [
        {"id": "train", "label": "Train", "action": "train", "topics": [{"id": "own", "label": "Own"}]}]})");
    w.load();
    auto& leveling = *leveling_of(*w.world);
    leveling.enabled = leveling.started = true;
    Trainer trainer;
    trainer.npc = villager_id;
    trainer.stats = {0};
    leveling.growth.trainers.push_back(trainer);
    w.world->objects.avatar_item()->as_actor()->strength = 10;
    w.use_villager();
    w.answer("Train");
    barks_until_menu(w);
    const Texts shown = w.answers();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("Strength, ", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1], "Something else.");
}

}  // namespace
}  // namespace vr
