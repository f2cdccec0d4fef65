// The engine's conversation topics, scenes and speech rules over a villager whose use script talks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/fix_switches.h"
#include "gamedata/game_folder.h"
#include "gamedata/settings.h"
#include "story/dialog_world.h"
#include "world/farewell_answer.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using kit::DialogWorld;
using kit::villager_id;
using kit::write_text;

// The id "tam" comes back as the prefix in the asked set, as in "tam:t1". One topic gives its
// lines as a list and the other as a single string, since both forms are accepted, and two entries
// are just enough for both topics to show.
const char* const two_topics = R"({"id": "tam", "npc": 2, "menu": {"max_entries": 2},
    "topics": [{"id": "t1", "label": "T1", "say": ["Line one.", "Line two."]},
               {"id": "t2", "label": "T2", "say": "Two."}]})";

// The villager's barks in the order they appear, each once, while stepping until `done`.
template <typename Pred>
std::vector<std::string> barks_until(DialogWorld& w, Pred done, std::string* log = nullptr) {
    // A bark can still be up on the next tick, so a text is added only when it differs from the
    // last one added: A, A, B, A gives A, B, A.
    std::vector<std::string> seen;
    // GoogleTest allows one stderr capture at a time, so neither the caller nor `done` may have
    // one open while this runs.
    testing::internal::CaptureStderr();
    // `done` is asked before each tick: if it already holds, nothing runs and the list is empty.
    // If it never holds, the loop gives up after 900 ticks and the caller's comparison shows what
    // was missing.
    for (int i = 0; i < 900 && !done(); ++i) {
        w.world->tick();
        const std::string text = w.bark_of(villager_id);
        if (!text.empty() && (seen.empty() || seen.back() != text)) seen.push_back(text);
    }
    // The capture is closed even when no log is wanted; left open, it would break the next one.
    const std::string captured = testing::internal::GetCapturedStderr();
    if (log) *log = captured;
    return seen;
}

TEST(NpcDialog, TopicsJoinTheMenuAndAnsweringOneSaysItsLinesThenGivesTheMenuBack) {
    DialogWorld w;
    write_text(w.dialog_dir() / "tam.json", two_topics);
    const std::string loaded = w.load();
    EXPECT_NE(loaded.find("dialog: 1 NPC file(s) from "), std::string::npos) << loaded;
    const std::string log = w.use_villager();
    // Engine topics go in before the script's closing "Bye", not after it, so leaving stays the
    // last entry.
    EXPECT_NE(log.find("ask: menu Name | Job | T1 | T2 | Bye\n"), std::string::npos) << log;

    const std::string answered = w.answer("T1");
    EXPECT_NE(answered.find("ask: answered \"T1\" (engine dialogue)"), std::string::npos) << answered;
    // Between the answer and the returning menu there is no menu, yet the talk must go on blocking
    // while the engine speaks its lines.
    EXPECT_FALSE(w.world->talk.ask_menu);
    EXPECT_TRUE(w.world->talk.conversation_blocks());
    const std::vector<std::string> said = barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); });
    EXPECT_EQ(said, (std::vector<std::string>{"Line one.", "Line two."}));
    // An asked topic stays on offer: asking is recorded in the asked set but does not by itself
    // take T1 out of the menu.
    EXPECT_EQ(w.answers(), (std::vector<std::string>{"Name", "Job", "T1", "T2", "Bye"}));
    EXPECT_EQ(w.world->usecode.get_globals(48, 16), 0u);  // the script still waits for its menu
    EXPECT_TRUE(w.dialog->asked.contains("tam:t1"));

    // "Bye" belongs to the script, so this answer is handed through to it, and the two steps give
    // the script time to store it.
    w.answer("Bye");
    w.steps(2);
    // The script keeps the number of a string in this global, not the text, so it has to be looked
    // up. While no answer has arrived the number is 0, which the other checks on this global rely
    // on.
    EXPECT_EQ(w.world->usecode.get_string(static_cast<std::uint16_t>(w.world->usecode.get_globals(48, 16))), "Bye");
}

TEST(NpcDialog, SwitchingTheOptionOffEndsTheEngineDialogueAndStoresTheSetting) {
    DialogWorld w;
    write_text(w.dialog_dir() / "tam.json", two_topics);
    w.load();
    // The row has to be registered before build_option_rows can list it for the loop below.
    NpcDialog::register_options();
    const std::string config = (w.data_dir.path() / "voren.cfg").string();
    // Settings is one object shared by the whole test program. Its path points into the temporary
    // folder so that the change below is written there, and both path and value are cleared again
    // further down.
    Settings::instance().path = config;
    w.use_villager();
    // One step after the answer the engine is in the middle of T1's lines, which is the state that
    // switching off has to end properly.
    w.answer("T1");
    w.steps(1);
    // If no row had this label, the loop would check nothing, but the option would then still be
    // on and the checks after the loop would fail.
    for (OptionRow& row : build_option_rows(*w.world)) {
        if (row.label != "New Dialogue:") continue;
        EXPECT_EQ(row.value(), "On");
        testing::internal::CaptureStderr();
        row.change(-1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("dialog: the option was changed: the engine dialogue ends\n"), std::string::npos) << log;
        EXPECT_EQ(row.value(), "Off");
    }
    EXPECT_FALSE(w.dialog->enabled);
    EXPECT_EQ(Settings::instance().get_string("npc_dialog", ""), "0");
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(read_whole_file(config, bytes));
    const std::string saved(bytes.begin(), bytes.end());
    // The line breaks on both sides make this match a whole line, so a longer key or value that
    // merely contains the text does not count.
    EXPECT_NE(saved.find("\nnpc_dialog=0\n"), std::string::npos) << saved;
    Settings::instance().values.erase("npc_dialog");
    Settings::instance().path.clear();
    EXPECT_FALSE(w.dialog->in_conversation());
    ASSERT_TRUE(w.world->talk.ask_menu);  // the game's menu is back, its script still waiting
    EXPECT_EQ(w.world->usecode.get_globals(48, 16), 0u);
}

TEST(NpcDialog, ASceneHoldsTheScriptedLineAndSaysItAfterItsOwnLines) {
    DialogWorld w;
    // In a raw string the \n is left for the JSON parser, so the scene's line ends in a real line
    // break, while the bark read back at the end has none.
    write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "scenes": [{"id": "greet",
        "class": "VILLAGER", "line": "Hello, stranger.\n", "say": ["Scene one.", "Scene two."]}]})");
    w.load();
    // The event starts the use script, and the ticks inside barks_until carry it on, so the
    // scene's log line is looked for in that capture.
    w.world->call_usecode_event(villager_id, kit::use_event);
    std::string log;
    const std::vector<std::string> said = barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); }, &log);
    EXPECT_NE(log.find("dialog: scene patch greet (class VILLAGER at "), std::string::npos) << log;
    EXPECT_EQ(said, (std::vector<std::string>{"Scene one.", "Scene two.", "Hello, stranger."}));
}

TEST(NpcDialog, AReplacingSceneSilencesTheRestOfItsScriptRun) {
    DialogWorld w;
    write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "scenes": [{"id": "greet",
        "class": "VILLAGER", "replace": true, "say": "Instead."}]})");
    w.load();
    w.world->call_usecode_event(villager_id, kit::use_event);
    const std::vector<std::string> said = barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); });
    // "Hello, stranger." is dropped and not merely delayed, yet the script itself runs on and
    // still reaches its menu.
    EXPECT_EQ(said, std::vector<std::string>{"Instead."});
    EXPECT_EQ(w.dialog->silenced_processes.size(), 1u);

    // The script goes on without its farewell, and its next run plays the scene again.
    w.answer("Bye");
    // A nonzero global means the script has taken the answer. Waiting for it proves that the
    // silence comes from a running script and not from a stalled one.
    const std::vector<std::string> after = barks_until(w, [&] { return w.world->usecode.get_globals(48, 16) != 0; });
    EXPECT_TRUE(after.empty());
    // This predicate never holds, so all 900 ticks pass and a farewell at any of them would be
    // seen.
    EXPECT_TRUE(barks_until(w, [&] { return false; }, nullptr).empty());  // "Farewell." stays unsaid
    w.world->call_usecode_event(villager_id, kit::use_event);
    EXPECT_EQ(barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); }), std::vector<std::string>{"Instead."});
    // The second run adds its own entry beside the first: silencing is tied to one run of the
    // script, not to the villager.
    EXPECT_EQ(w.dialog->silenced_processes.size(), 2u);
}

// The code offset of the villager's first bark, as the scene's log line gives it.
std::int32_t first_bark_offset() {
    // A scene with only a class matches the first bark and is logged even without lines to say.
    // Taking the offset from that log keeps the test in step with the villager's script, with no
    // fixed number to maintain.
    DialogWorld w;
    write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "scenes": [{"id": "s", "class": "VILLAGER"}]})");
    w.load();
    w.world->call_usecode_event(villager_id, kit::use_event);
    std::string log;
    barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); }, &log);
    // The search text is 19 characters long, so the number starts at at + 19, and four characters
    // are read as hexadecimal: "00A3" would give 163. Without a scene line the result is -1.
    const auto at = log.find("(class VILLAGER at ");
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + 19, 4), nullptr, 16);
}

TEST(NpcDialog, WhichScriptLinesStartAScene) {
    const std::int32_t offset = first_bark_offset();
    // A result of -1 means that no scene was logged, and the offset cases below would then prove
    // nothing.
    ASSERT_GT(offset, 0);
    struct Case {
        std::string scene;  // the scene's keys besides id, class and say
        bool starts;
    };
    // The scene file takes an offset as hexadecimal text, so 163 becomes "0xA3". The buffer is
    // ample, as a 32-bit value needs at most ten characters and the closing zero.
    const auto hex = [](std::int32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
        return std::string(text);
    };
    // The first two cases pin the bound: from_ip equal to the bark's offset lets the scene start,
    // and one more already shuts it out. In the last two, an unset mark and an unknown feature
    // both count as not fulfilled.
    const Case cases[] = {
        {R"("from_ip": ")" + hex(offset) + R"(")", true},
        // Too early for the first line; the run counts as looked at, so its later lines start nothing.
        {R"("from_ip": ")" + hex(offset + 1) + R"(")", false},
        // The first line matches no scene: the line the scene names, later in the same run, does not start it.
        {R"("line": "Farewell.")", false},
        {R"("when": {"mark": "never"})", false},
        {R"("feature": "nothing such")", false},
    };
    // Each case gets a new world, because the record of runs already looked at would otherwise
    // carry over to the next case.
    for (const Case& c : cases) {
        DialogWorld w;
        write_text(w.dialog_dir() / "tam.json", R"({"id": "tam", "npc": 2, "scenes": [{"id": "s", "class": "VILLAGER", )" +
                                                    c.scene + R"(, "say": "Scene."}]})");
        w.load();
        w.world->call_usecode_event(villager_id, kit::use_event);
        std::string log;
        barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); }, &log);
        // "Farewell." comes only after the menu is answered. The extra 300 steps give that later
        // line its chance to start a scene, and their log is added to the first.
        w.answer("Bye");
        log += w.steps(300);
        EXPECT_EQ(log.find("dialog: scene patch s ") != std::string::npos, c.starts) << c.scene << "\n" << log;
    }
}

TEST(NpcDialog, ScenesWithoutAFeatureFollowTheBugFixesNotTheOption) {
    for (const bool fixes : {false, true}) {
        DialogWorld w;
        write_text(w.dialog_dir() / "tam.json",
                   R"({"id": "tam", "npc": 2, "scenes": [{"id": "s", "class": "VILLAGER", "say": "Scene."}]})");
        w.load();
        // The option is set to the opposite of the bug fixes, so a scene that followed the option
        // would fail in both passes.
        w.dialog->enabled = !fixes;
        const ScopedFixSwitches keep;
        fix_switches().bug_fixes = fixes;
        w.world->call_usecode_event(villager_id, kit::use_event);
        const std::vector<std::string> said = barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); });
        // Without the fixes the scene is passed over and the scripted line is said as usual,
        // neither held back nor lost.
        EXPECT_EQ(said, fixes ? (std::vector<std::string>{"Scene.", "Hello, stranger."})
                              : std::vector<std::string>{"Hello, stranger."});
    }
}

TEST(NpcDialog, OtherSpeakersCallTheAvatarByTheTitleOnceHeIsKnown) {
    DialogWorld w;
    std::string error;
    // The rules are parsed straight into the speech object, with no replacements for the class, so
    // the title is the only thing that can change a line.
    ASSERT_TRUE(w.dialog->speech.parse(R"({"title": "Avatar", "classes": {"VILLAGER": []}})", error)) << error;
    w.world->avatar_name = "Jon";
    // The title needs both the story mark and the virtues switched on. The three calls add these
    // one at a time, and only the last one changes the text.
    EXPECT_EQ(w.dialog->rewrite_speech(villager_id, "Hail Jon."), "Hail Jon.");
    w.virtues().set_story_mark("known_avatar");
    EXPECT_EQ(w.dialog->rewrite_speech(villager_id, "Hail Jon."), "Hail Jon.");  // the virtues are off
    w.virtues().enabled = true;
    // The name is replaced as a whole word: "Jon" turns into the title, but "Jonas", which begins
    // with it, stays.
    EXPECT_EQ(w.dialog->rewrite_speech(villager_id, "Hail Jon, not Jonas."), "Hail Avatar, not Jonas.");
    // Speaker 1 goes on using his own name under the same conditions, as the title is for what
    // others call him.
    EXPECT_EQ(w.dialog->rewrite_speech(1, "I am Jon."), "I am Jon.");
}

TEST(NpcDialog, TheScriptsWordsChangeOnceTheAvatarIsKnown) {
    for (const bool known : {false, true}) {
        DialogWorld w;
        write_text(w.dialog_dir() / "tam.json", R"({"npc": 2})");
        // This file lies in the data folder itself, while the villager's file lies in the dialog
        // folder. One load reads both, so both must be written first.
        write_text(w.data_dir.path() / "avatar_title.json",
                   R"({"classes": {"VILLAGER": [{"find": "stranger", "replace": "Avatar"}]}})");
        w.load();
        w.virtues().enabled = true;
        if (known) w.virtues().set_story_mark("known_avatar");
        // Here the rule is tried on a bark from the running script, not on a direct call, which
        // shows that scripted lines pass through the speech rules too.
        w.world->call_usecode_event(villager_id, kit::use_event);
        const std::vector<std::string> said = barks_until(w, [&] { return w.world->talk.ask_menu.has_value(); });
        // Indexing an empty vector is undefined, so the test must stop here if nothing was said.
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], known ? "Hello, Avatar." : "Hello, stranger.");
    }
}

TEST(NpcDialog, MenuEntryRules) {
    DialogWorld w;
    w.dialog->npcs.push_back({});
    // This reference points into the npcs vector, so another push_back there could leave it
    // dangling; the test adds the villager once and then only changes it.
    DialogNpc& n = w.dialog->npcs.back();
    n.id = "tam";
    n.npc = villager_id;
    n.max_entries = 3;
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        DialogTopic t;
        t.id = t.label = id;
        n.topics.push_back(t);
    }
    n.topics[1].slot = "x";
    n.topics[3].slot = "x";  // replaces b at its own place
    // Topics b and d share a slot and the later one wins, which leaves a, c, d, e. With room for
    // three, the earliest entry gives way, so a drops out and c, d, e remain in their order.
    EXPECT_EQ(w.dialog->visible_topics(0).size(), 3u);
    EXPECT_EQ(w.dialog->visible_topics(0)[0]->id, "c");
    EXPECT_EQ(w.dialog->visible_topics(0)[1]->id, "d");
    EXPECT_EQ(w.dialog->visible_topics(0)[2]->id, "e");

    n.topics[4].feature = "virtues";
    // With the option off, topics without a feature disappear. Topic e names a feature of its own
    // and follows that one, so it stays.
    w.dialog->enabled = false;
    w.virtues().enabled = true;
    ASSERT_EQ(w.dialog->visible_topics(0).size(), 1u);
    EXPECT_EQ(w.dialog->visible_topics(0)[0]->id, "e");
}

TEST(NpcDialog, StagesAndConditions) {
    DialogWorld w;
    std::string error;
    ASSERT_TRUE(w.dialog->parse_npc(R"({"id": "tam", "npc": 2, "stages": [
        {"id": "one", "when": {"cond": true}}, {"id": "two", "when": {"cond": false}},
        {"id": "three", "when": {"cond": {"global": 4000, "eq": 0}}}]})",
                                    error))
        << error;
    // The last stage whose condition holds is the current one. "two" fails, but that does not stop
    // "three", whose global is still 0 in a new world; stages need not be passed in turn.
    EXPECT_EQ(w.dialog->current_stage_id(0), "three");
    const auto holds = [&](const char* when) {
        return w.dialog->when_holds(0, NpcDialog::parse_when(nlohmann::json::parse(when)));
    };
    // All keys of one condition must hold together. Being at "three" satisfies from_stage "two",
    // and an unknown name passes before_stage but fails from_stage in the next check.
    EXPECT_TRUE(holds(R"({"stage": "three", "from_stage": "two", "before_stage": "nothing"})"));
    EXPECT_FALSE(holds(R"({"from_stage": "nothing"})"));
    // before_stage leaves out the named stage itself, so it is false once that stage is reached.
    EXPECT_FALSE(holds(R"({"before_stage": "three"})"));
    EXPECT_FALSE(holds(R"({"asked": "t1"})"));
    // Conditions name a topic by its short id, and the villager's own id is put in front: "t1" is
    // looked up as "tam:t1". That is why "other:t2" below does not count as this villager's t2.
    w.dialog->asked.insert("tam:t1");
    EXPECT_TRUE(holds(R"({"asked": "t1", "not_asked": "t2"})"));
    w.dialog->asked.insert("other:t2");
    EXPECT_TRUE(holds(R"({"not_asked": "t2"})"));
    w.world->objects.avatar_item()->as_actor()->intelligence = 12;
    // With an intelligence of 12, a demand for 12 is met and one for 13 is not.
    EXPECT_TRUE(holds(R"({"avatar_int": 12})"));
    EXPECT_FALSE(holds(R"({"avatar_int": 13})"));
    EXPECT_FALSE(holds(R"({"mark": "m"})"));
    EXPECT_TRUE(holds(R"({"not_mark": "m"})"));
    // A condition of the wrong kind counts as false and does not throw.
    EXPECT_FALSE(holds(R"({"cond": "not a condition"})"));
    // No critpath.json: a step never counts as done, and no unknown step is reported.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(holds(R"({"step_done": "s"})"));
    EXPECT_TRUE(holds(R"({"step_not_done": "s"})"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("unknown critical-path step"), std::string::npos) << log;
}

TEST(NpcDialog, CriticalPathStepsInConditions) {
    DialogWorld w;
    write_text(w.data_dir.path() / "critpath.json", R"({"steps": [
        {"id": "a", "chain": "main", "done_when": true}, {"id": "b", "chain": "other", "done_when": false}]})");
    w.load();
    std::string error;
    // The villager is added after the load, which has already read the steps. His only stage waits
    // for step b, whose done_when is false, so he has no stage at all.
    ASSERT_TRUE(w.dialog->parse_npc(R"({"id": "tam", "npc": 2, "stages": [{"id": "x", "when": {"step_done": "b"}}]})",
                                    error))
        << error;
    const auto holds = [&](const char* when) {
        return w.dialog->when_holds(0, NpcDialog::parse_when(nlohmann::json::parse(when)));
    };
    // No stage qualifies: a stage list fails, from_stage fails, before_stage passes.
    EXPECT_EQ(w.dialog->current_stage(0), -1);
    EXPECT_FALSE(holds(R"({"stage": "x"})"));
    EXPECT_FALSE(holds(R"({"from_stage": "x"})"));
    EXPECT_TRUE(holds(R"({"before_stage": "x"})"));
    EXPECT_TRUE(holds(R"({"step_done": "a", "step_not_done": "b"})"));
    EXPECT_FALSE(holds(R"({"step_done": "b"})"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(holds(R"({"step_done": "zz"})"));
    EXPECT_TRUE(holds(R"({"step_not_done": "zz"})"));
    const std::string log = testing::internal::GetCapturedStderr();
    // An unknown step counts as not done and is reported at each check, so two checks give the
    // same line twice. Comparing the whole text also proves that nothing else was printed.
    EXPECT_EQ(log, "dialog: unknown critical-path step 'zz'\ndialog: unknown critical-path step 'zz'\n");
}

TEST(FarewellAnswers, Classes) {
    // Outer spaces, capitals and punctuation do not matter, and the farewell word may be followed
    // by more words, as in the next check.
    EXPECT_EQ(answer_kind("  Bye! "), AnswerKind::farewell);
    EXPECT_EQ(answer_kind("Farewell, friend."), AnswerKind::farewell);
    // Runs of spaces count as one, so this is still read as "something else".
    EXPECT_EQ(answer_kind("Something   else."), AnswerKind::topic_change);
    EXPECT_EQ(answer_kind("Enough about the weather"), AnswerKind::topic_change);
    EXPECT_EQ(answer_kind("Job"), AnswerKind::ordinary);
}

}  // namespace
}  // namespace vr
