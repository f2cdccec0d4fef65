// Reading NPC files and the dialogue folder, and the speech rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "story/dialog_world.h"

namespace vr {
namespace {

using kit::DialogWorld;
using kit::write_text;

// Only the npc number is given, so every other value checked here is the parser's own default. The
// text after the object shows that a // comment is accepted in these files.
TEST(DialogFiles, DefaultsOfAFileHoldingOnlyAnNpcNumber) {
    DialogWorld w;
    std::string error;
    ASSERT_TRUE(w.dialog->parse_npc(R"({"npc": 12} // a comment)", error)) << error;
    const DialogNpc& n = w.dialog->npcs.at(0);
    EXPECT_EQ(n.id, "");
    EXPECT_EQ(n.max_entries, 1);
    EXPECT_TRUE(n.first_menu && n.exits_only_menu);
    EXPECT_EQ(n.back, "Back.");
    EXPECT_EQ(n.leave, "Something else.");
    EXPECT_TRUE(n.stages.empty() && n.topics.empty() && n.scenes.empty() && n.hide.empty());
}

// Packs many small rules into one file. A missing name, title or label falls back to the id, so
// topic "a" is labelled "a", and a max_entries of -3 becomes 1.
TEST(DialogFiles, ValuesAndDefaultsOfTopicsStagesAndScenes) {
    DialogWorld w;
    std::string error;
    ASSERT_TRUE(w.dialog->parse_npc(R"({"id": "tam", "npc": 2, "menu": {"max_entries": -3},
        "stages": [{"id": "s1"}],
        "topics": [{"id": "a"}, {"id": "b", "when": null, "say": "one"},
                   {"id": "c", "when": {}, "say": ["x", 3, "y"]}, {"id": "d", "say": 5},
                   {"id": "e", "virtue": {"valor": 2, "Nothing": 1, "Honesty": 1.5}}],
        "scenes": [{"id": "s", "class": "VILLAGER", "from_ip": "0x120",
                    "topics": [{"id": "n", "topics": [{"id": "deep"}]}]},
                   {"id": "t", "class": "VILLAGER", "from_ip": "120", "replace": true,
                    "topics": [{"id": "m"}]}]})",
                                    error))
        << error;
    const DialogNpc& n = w.dialog->npcs.at(0);
    EXPECT_EQ(n.name, "tam");
    EXPECT_EQ(n.max_entries, 1);
    EXPECT_EQ(n.stages[0].title, "s1");
    EXPECT_EQ(n.topics[0].label, "a");
    // A missing "when" and a null one both make the topic unconditional, but an empty object
    // counts as a condition that was given.
    EXPECT_TRUE(n.topics[0].when.unconditional);
    EXPECT_TRUE(n.topics[1].when.unconditional);
    EXPECT_FALSE(n.topics[2].when.unconditional);
    // A single text becomes a list of one. In a list, entries that are not text are dropped, so
    // ["x", 3, "y"] keeps two, and a bare number gives no lines at all.
    EXPECT_EQ(n.topics[1].say, std::vector<std::string>{"one"});
    EXPECT_EQ(n.topics[2].say, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(n.topics[3].say.empty());
    // Of three entries one survives: "valor" matches in spite of its small letter and is stored as
    // virtue 2 with amount 2. The unknown name and the fractional 1.5 are dropped without failing
    // the file.
    ASSERT_EQ(n.topics[4].virtue.size(), 1u);
    EXPECT_EQ(n.topics[4].virtue[0], std::make_pair(2, 2));
    // The offset is read as hexadecimal with or without the 0x, so "0x120" and "120" both give
    // 288.
    EXPECT_EQ(n.scenes[0].from_ip, 0x120);
    EXPECT_EQ(n.scenes[1].from_ip, 0x120);
    EXPECT_EQ(n.scenes[0].topic.id, "s");
    // A scene's topics sit under a topic of its own that carries the scene's id. Only the direct
    // children are marked leave, not those nested deeper, and with "replace" set not even the
    // direct ones.
    EXPECT_TRUE(n.scenes[0].topic.topics[0].leave);
    EXPECT_FALSE(n.scenes[0].topic.topics[0].topics[0].leave);
    EXPECT_FALSE(n.scenes[1].topic.topics[0].leave);

    // max_entries below 2 is stored as 1; a scene without from_ip has -1; the same npc with another
    // shape is another record.
    ASSERT_TRUE(w.dialog->parse_npc(R"({"npc": 2, "shape": 7, "menu": {"max_entries": 0},
        "scenes": [{"id": "s", "class": "VILLAGER"}]})", error)) << error;
    ASSERT_TRUE(w.dialog->parse_npc(R"({"npc": 3, "menu": {"max_entries": 2}})", error)) << error;
    ASSERT_EQ(w.dialog->npcs.size(), 3u);
    EXPECT_EQ(w.dialog->npcs[1].max_entries, 1);
    EXPECT_EQ(w.dialog->npcs[1].scenes[0].from_ip, -1);
    EXPECT_EQ(w.dialog->npcs[2].max_entries, 2);
}

TEST(DialogFiles, BadFilesFailWholeWithTheirMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The "scene c" case fails only after a topic and two sound scenes have been read, which shows
    // that a record is added when the whole file is accepted and not piece by piece. Types are not
    // converted either: an npc of "2" as text and a from_ip of 7 as a number are both refused.
    const Case cases[] = {
        {"[1]", "not an object"},
        {R"({"id": "x"})", "no npc number or shape"},
        {R"({"npc": 2, "topics": [{"id": "kept"}], "scenes": [{"id": "a", "class": "A"}, {"id": "b", "class": "B"},
            {"id": "c"}]})",
         "scene c has no class"},
        {R"({"npc": "2"})", "npc: expected a number, found text"},
        {R"({"npc": 2, "scenes": [{"id": "a", "class": "A", "from_ip": "zz"}]})",
         "from_ip: expected a hexadecimal offset, found \"zz\""},
        {R"({"npc": 2, "scenes": [{"id": "a", "class": "A", "from_ip": 7}]})", "from_ip: expected text, found a number"},
        {R"({"npc": 2, "topics": 5})", "topics: expected a list, found a number"},
        {R"({"npc": 2,)", "parse error"},
    };
    for (const Case& c : cases) {
        DialogWorld w;
        std::string error;
        EXPECT_FALSE(w.dialog->parse_npc(c.text, error)) << c.text;
        // Looks for the message as a part of the error, since the parser may put more text around
        // it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(w.dialog->npcs.empty()) << c.text;
    }
}

// A parser that recursed once per level without a limit could exhaust the stack on 100000 levels,
// so the reader has to refuse the depth with an ordinary error.
TEST(DialogFiles, AFileNestedTooDeepFailsAloneWithoutACrash) {
    DialogWorld w;
    std::string deep = R"({"npc": 2, "topics": [)";
    constexpr int depth = 100000;
    for (int i = 0; i < depth; ++i) deep += R"({"id": "t", "topics": [)";
    for (int i = 0; i < depth; ++i) deep += "]}";
    deep += "]}";
    // The name sorts before b_good.json, so the bad file is met first and the good one loads only
    // if the loader carries on after the failure.
    write_text(w.dialog_dir() / "a_deep.json", deep);
    write_text(w.dialog_dir() / "b_good.json", R"({"npc": 3})");
    const std::string log = w.load();
    // A failure prints only the start of the log, in case it quotes the huge file.
    EXPECT_NE(log.find("a_deep.json: nested deeper than"), std::string::npos) << log.substr(0, 300);
    ASSERT_EQ(w.dialog->npcs.size(), 1u);
    EXPECT_EQ(w.dialog->npcs[0].npc, 3);
}

// Files are taken by name: a, b, d_same, myindex. The fixture's index.json is passed over by its
// whole name, so "myindex.json" still counts as an NPC file. A capital .JSON, a bare ".json" and a
// .txt are ignored.
TEST(DialogFiles, TheFolderLoadsItsNpcFilesInNameOrderAndNothingElse) {
    DialogWorld w;
    write_text(w.dialog_dir() / "b.json", R"({"npc": 2, "id": "second"})");
    write_text(w.dialog_dir() / "a.json", R"({"npc": 3, "id": "first"})");
    write_text(w.dialog_dir() / "notes.txt", R"({"npc": 4})");
    write_text(w.dialog_dir() / "c.JSON", R"({"npc": 5})");
    write_text(w.dialog_dir() / ".json", R"({"npc": 6})");
    write_text(w.dialog_dir() / "myindex.json", R"({"npc": 7, "id": "index-like"})");
    write_text(w.dialog_dir() / "d_same.json", R"({"npc": 2, "id": "later"})");
    const std::string log = w.load();
    ASSERT_EQ(w.dialog->npcs.size(), 3u) << log;
    EXPECT_EQ(w.dialog->npcs[0].id, "first");
    EXPECT_EQ(w.dialog->npcs[1].id, "later");  // replaces "second" in its place
    EXPECT_EQ(w.dialog->npcs[2].id, "index-like");
    // Four files were read but 3 are reported, because d_same.json has the same npc and shape as
    // b.json and took over its record.
    EXPECT_NE(log.find("dialog: 3 NPC file(s) from " + w.dialog_dir().string()), std::string::npos) << log;
    // The folder kept here is the one above the dialogue folder.
    EXPECT_EQ(w.dialog->data_dir, w.data_dir.path().string());
    EXPECT_TRUE(w.dialog->hook_installed);
}

TEST(DialogFiles, AFailedFileLeavesTheOthersAndIsReported) {
    DialogWorld w;
    write_text(w.dialog_dir() / "a.json", "{");
    write_text(w.dialog_dir() / "b.json", R"({"npc": 2, "scenes": [{"id": "x", "class": "NO SUCH CLASS"},
        {"id": "y", "class": "VILLAGER"}]})");
    testing::internal::CaptureStderr();
    std::string error;
    // Called directly because the fixture's load() drops both the result and the error. One bad
    // file makes the result false, yet b.json is still loaded.
    EXPECT_FALSE(w.dialog->load_dir(w.dialog_dir().string(), error));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("a.json: "), std::string::npos) << error;
    ASSERT_EQ(w.dialog->npcs.size(), 1u);
    // A scene whose class the game's usecode does not have is removed by itself; the other scene
    // of the same file stays.
    ASSERT_EQ(w.dialog->npcs[0].scenes.size(), 1u);
    EXPECT_EQ(w.dialog->npcs[0].scenes[0].id, "y");
    EXPECT_NE(log.find("switched off: scene patch x (class NO SUCH CLASS differs in this copy)"), std::string::npos)
        << log;
}

TEST(DialogFiles, TheTitleFileLiesBesideTheFolderAndTheHookIsInstalledOnce) {
    DialogWorld w;
    write_text(w.data_dir.path() / "avatar_title.json", R"({"title": "Lord"})");
    const std::filesystem::path saved = std::filesystem::current_path();
    // The relative path "dialog" only resolves from inside the data folder. The working directory
    // belongs to the whole process, so it is put back before the checks.
    std::filesystem::current_path(w.data_dir.path());
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(w.dialog->load_dir("dialog", error)) << error;  // a path without a slash: "." above it
    testing::internal::GetCapturedStderr();
    std::filesystem::current_path(saved);
    EXPECT_EQ(w.dialog->data_dir, ".");
    EXPECT_EQ(w.dialog->speech.title, "Lord");

    bool other_hook_ran = false;
    // Replaces the hook of the first load. If the second load installed its own again, this one
    // would be lost and the flag would stay false.
    w.world->usecode.text_hook = [&](std::uint16_t, std::string&) { other_hook_ran = true; };
    w.load();
    std::string text = "x";
    w.world->usecode.text_hook(0, text);
    EXPECT_TRUE(other_hook_ran);
    // The lambda refers to a local that is destroyed before the world, so the hook must not
    // outlive this scope.
    w.world->usecode.text_hook = nullptr;
}

TEST(SpeechRules, MatchingAndReplacing) {
    struct Case {
        const char* rule;
        const char* text;
        const char* result;
    };
    // By default a rule matches whole words, and an apostrophe does not end one, so "stranger's"
    // stays. A small-letter find also matches a capitalised word and passes the capital on, while
    // a capitalised find does not match small letters. An exact rule must cover the whole text
    // apart from trailing blanks, and the text keeps its own: three blanks after "Go away." are
    // still three after "Welcome."
    const Case cases[] = {
        {R"({"find": "stranger", "replace": "Avatar"})", "Hello, stranger.", "Hello, Avatar."},
        {R"({"find": "stranger", "replace": "avatar"})", "Stranger, wait!", "Avatar, wait!"},
        {R"({"find": "stranger", "replace": "Avatar"})", "strangers and stranger's", "strangers and stranger's"},
        {R"({"find": "stranger", "replace": "Avatar", "word": false})", "strangers", "Avatars"},
        {R"({"find": "Stranger", "replace": "Avatar"})", "stranger", "stranger"},
        {R"({"find": "stranger", "replace": ""})", "a stranger b", "a  b"},
        {R"({"find": "Go away. ", "replace": "Welcome.", "exact": true})", "Go away.   ", "Welcome.   "},
        {R"({"find": "Go away. ", "replace": "Welcome.", "exact": true})", "Go away. Now.", "Go away. Now."},
    };
    for (const Case& c : cases) {
        SpeechRules rules;
        std::string error;
        // Rules are grouped by class name, so the same "TAM" has to be passed to apply() for the
        // rule to be tried.
        ASSERT_TRUE(rules.parse(std::string(R"({"classes": {"TAM": [)") + c.rule + "]}}", error)) << error;
        std::string text = c.text;
        rules.apply("TAM", text);
        EXPECT_EQ(text, c.result) << c.rule;
    }
    SpeechRules rules;
    EXPECT_EQ(rules.substitute_name("Hello, Avatar.", "Avatar"), "Hello, Avatar.");
    // The name is replaced as a whole word only, so "Jon" changes and "Jonas" does not.
    EXPECT_EQ(rules.substitute_name("Hail Jon and Jonas.", "Jon"), "Hail Avatar and Jonas.");
    std::string error;
    // Malformed rules fail the parse, and the message names the class so that the entry can be
    // found in a long file.
    EXPECT_FALSE(rules.parse(R"({"classes": {"TAM": [{"replace": "x"}]}})", error));
    EXPECT_EQ(error, "class TAM: a rule without \"find\"");
    EXPECT_FALSE(rules.parse(R"({"classes": {"TAM": 3}})", error));
    EXPECT_EQ(error, "class TAM: not a list");
}

}  // namespace
}  // namespace vr
