// Story patches: reading the patch files, checking patches against the usecode, installing whole
// fixes, and the text corrections.
#include "usecode/story_patches.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/usecode_file.h"
#include "samples/temp_dir.h"
#include "samples/usecode_writer.h"
#include "script_rig.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The first code byte of a class body, after its event table.
constexpr std::uint32_t code_start = kit::kUsecodeEventTableSize;

// Classes 10, 20 and 30, each with eight code bytes 0x10 + class..; class 40 has no body.
UsecodeFile sample_usecode() {
    kit::UsecodeFileDesc desc;
    // Together these characters are the only readable text in the sample. The tests of text
    // corrections depend on it: "the", "end" and "the end" occur in the usecode, "zebra" does not.
    desc.entry0 = {'t', 'h', 'e', ' ', 'e', 'n', 'd'};
    for (std::uint8_t c : {10, 20, 30}) {
        kit::UsecodeClassDesc cls;
        cls.name = "C" + std::to_string(c);
        // Every byte in a class differs, so a patch that lands one byte off shows up. Class 10
        // holds 0A to 11, class 20 holds 14 to 1B and class 30 holds 1E to 25.
        for (std::uint8_t i = 0; i < 8; ++i) cls.code.push_back(static_cast<std::uint8_t>(c + i));
        desc.classes[c] = cls;
    }
    UsecodeFile file;
    Bytes bytes = kit::usecode_bytes(desc);
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(file.open(std::move(bytes))) << file.error();
    return file;
}

std::string body_text(const UsecodeFile& file, std::uint32_t c) {
    const std::uint8_t* body = file.class_body(c);
    if (!body) return "<none>";
    std::string out;
    char hex[4];
    // The loop skips the event table, so the first two digits belong to the byte that patches
    // address as offset 80 (hex). Patch offsets count from the start of the body, table included.
    for (std::uint32_t i = code_start; i < file.class_body_size(c); ++i) {
        std::snprintf(hex, sizeof hex, "%02X", body[i]);
        out += hex;
    }
    return out;
}

// A patch list in JSON from short object texts.
std::string patch_list(std::initializer_list<const char*> objects) {
    std::string out = R"({"patches": [)";
    // The last object is recognised by its pointer and gets no comma after it, since JSON does not
    // allow a trailing one.
    for (const char* o : objects) out += std::string(o) + (o == *(objects.end() - 1) ? "" : ",");
    return out + "]}";
}

// What one install reports: the number of patches put in place, and one message for each patch
// that was not.
struct InstallResult {
    int installed;
    std::vector<std::string> messages;
};

// Parses the list and installs it in one step. The StoryPatches object is gone when this returns,
// so whatever a test then reads from the file has to be held by the file itself.
InstallResult install(UsecodeFile& file, const std::string& json) {
    StoryPatches story;
    std::string error;
    EXPECT_TRUE(story.parse_patches(json, error)) << error;
    InstallResult r;
    r.installed = story.install(file, r.messages);
    return r;
}

// Digits are paired after white space is dropped, so a tab, 0, a space and c make the one byte 0C.
// An odd number of digits, no digits at all and any other character fail. That includes the x of a
// "0x" prefix, although "at" offsets accept one.
TEST(StoryPatches, HexBytes) {
    struct Case {
        const char* text;
        bool ok;
        Bytes bytes;
    };
    const Case cases[] = {
        {"0A 0B", true, {0x0A, 0x0B}},
        {"0c0d", true, {0x0C, 0x0D}},
        {"\t0 c", true, {0x0C}},
        {"ff", true, {0xFF}},
        {"abc", false, {}},
        {"", false, {}},
        {"  ", false, {}},
        {"0g", false, {}},
        {"0x10", false, {}},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(parse_hex_bytes(c.text, out), c.ok) << c.text;
        // The output is compared only on success; its content after a failure is left open.
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

TEST(StoryPatches, ParsePatchesReadsEveryKey) {
    StoryPatches story;
    std::string error;
    // The three patches cover the forms of "at": a string is read as hex with or without 0x, a
    // JSON number is taken by its value. The unknown key "other" is ignored.
    ASSERT_TRUE(story.parse_patches(R"({"patches": [
        {"id": "a", "bug": "b", "why": "w", "class": 10, "at": "0x84", "expect": "0A 0B", "replace": "0c0d",
         "other": 1},
        {"id": "n", "class": 20, "at": 132, "append": "01", "expect": "zz", "option": "v212"},
        {"at": "8A", "expect": "00", "replace": "01"}]})",
                                    error))
        << error;
    ASSERT_EQ(story.patches.size(), 3u);
    const StoryPatch& a = story.patches[0];
    EXPECT_EQ(a.id, "a");
    EXPECT_EQ(a.bug, "b");
    EXPECT_EQ(a.why, "w");
    EXPECT_EQ(a.class_number, 10u);
    EXPECT_EQ(a.at, 0x84u);
    EXPECT_EQ(a.expect, (Bytes{0x0A, 0x0B}));
    EXPECT_EQ(a.replace, (Bytes{0x0C, 0x0D}));
    EXPECT_FALSE(a.append);
    // 132 was written as a number and so is not read as hex; it is the same offset as the 0x84 of
    // the first patch.
    EXPECT_EQ(story.patches[1].at, 132u);
    EXPECT_TRUE(story.patches[1].append);
    EXPECT_EQ(story.patches[1].replace, (Bytes{0x01}));
    // An append has no old bytes to compare. Its "expect" is not even read, which is why the
    // invalid hex "zz" does not fail the parse.
    EXPECT_TRUE(story.patches[1].expect.empty());
    EXPECT_EQ(story.patches[1].option, "v212");
    EXPECT_EQ(story.patches[2].at, 0x8Au);
    // A missing "class" is no parse error; the number stays 0.
    EXPECT_EQ(story.patches[2].class_number, 0u);
}

TEST(StoryPatches, ParsePatchesRejectsBadFiles) {
    struct Case {
        const char* json;
        const char* error;  // the whole error, or its start when it ends in "*"
    };
    // Messages name a patch by its id, or by its index when it has no usable one. Both number
    // limits are tested one past 32 bits: 4294967296 for "class" and the hex string 100000000 for
    // "at" are the same value, 2 to the power 32. The pair 0A0 and 0C0 has equal lengths but fails
    // for its odd number of digits.
    const Case cases[] = {
        {R"([])", R"(usecode.json: expected {"patches": [...]})"},
        {R"({"patches": {}})", R"(usecode.json: expected {"patches": [...]})"},
        {R"({"patches": [)", R"(usecode.json: expected {"patches": [...]}: [json.exception.parse_error*)"},
        {"", R"(usecode.json: expected {"patches": [...]}: [json.exception.parse_error*)"},
        {R"({"patches": [{"id": "p", "option": "v2.12"}]})",
         "usecode.json: patch 'p': unknown option 'v2.12'"},
        {R"({"patches": [{"id": "p", "expect": "0A0B", "replace": "0C"}]})",
         "usecode.json: patch 'p': expect / replace must be hex of the same length"},
        {R"({"patches": [{"id": "p", "expect": "0A0", "replace": "0C0"}]})",
         "usecode.json: patch 'p': expect / replace must be hex of the same length"},
        {R"({"patches": [{"id": "p", "expect": 10, "replace": "0C"}]})",
         "usecode.json: patch 'p': expect / replace must be hex of the same length"},
        {R"({"patches": [{"id": "p", "append": ""}]})", "usecode.json: patch 'p': append must be hex"},
        {R"({"patches": [{"id": "p", "append": [1, 2]}]})", "usecode.json: patch 'p': append must be hex"},
        {R"({"patches": [{"id": "p", "class": "10"}]})", "usecode.json: patch 'p': \"class\" must be*"},
        {R"({"patches": [{"id": "p", "class": -1}]})", "usecode.json: patch 'p': \"class\" must be*"},
        {R"({"patches": [{"id": "p", "class": 4294967296}]})", "usecode.json: patch 'p': \"class\" must be*"},
        {R"({"patches": [{"id": "p", "at": "0xZ1"}]})", "usecode.json: patch 'p': \"at\" must be*"},
        {R"({"patches": [{"id": "p", "at": "0x"}]})", "usecode.json: patch 'p': \"at\" must be*"},
        {R"({"patches": [{"id": "p", "at": "100000000"}]})", "usecode.json: patch 'p': \"at\" must be*"},
        {R"({"patches": [{"id": "p", "at": 1.5}]})", "usecode.json: patch 'p': \"at\" must be*"},
        {R"({"patches": [7]})", "usecode.json: patch 0 is not an object"},
        {R"({"patches": [{"id": 7}]})", "usecode.json: patch 0: \"id\" must be a string"},
        {R"({"patches": [{"id": "p", "bug": null}]})", "usecode.json: patch 'p': \"bug\"*"},
    };
    for (const Case& c : cases) {
        // A new object for each case, because a failed parse may leave entries behind.
        StoryPatches story;
        std::string error;
        EXPECT_FALSE(story.parse_patches(c.json, error)) << c.json;
        const std::string want = c.error;
        // Only the part before the star is compared. What follows, such as the JSON library's own
        // description of a parse error, may change without breaking the test.
        if (want.back() == '*') {
            EXPECT_EQ(error.substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << c.json;
        } else {
            EXPECT_EQ(error, want) << c.json;
        }
    }
}

// Entries are added one by one while they are read, so a failure leaves a partial list. Callers
// must go by the return value and not by whether the list is empty.
TEST(StoryPatches, AParseErrorKeepsTheEntriesBeforeIt) {
    StoryPatches story;
    std::string error;
    EXPECT_FALSE(story.parse_patches(
        patch_list({R"({"id": "a", "expect": "00", "replace": "01"})", R"({"id": "b", "option": "v2.12"})"}),
        error));
    EXPECT_EQ(story.patches.size(), 1u);

    EXPECT_FALSE(story.parse_corrections(
        R"({"replace": [{"find": "teh", "replace": "the"}, {"replace": "x"}, {"find": "a"}]})", error));
    EXPECT_EQ(error, "text.json: an entry without \"find\"");
    // One entry, not two: reading stops at the entry without "find", and the valid one after it is
    // never reached.
    EXPECT_EQ(story.corrections.size(), 1u);
}

TEST(StoryPatches, ParseCorrections) {
    StoryPatches story;
    std::string error;
    ASSERT_TRUE(story.parse_corrections(
        R"({"replace": [{"find": "teh", "replace": "the", "bug": "typo"}, {"find": "x", "word": false}]})",
        error))
        << error;
    ASSERT_EQ(story.corrections.size(), 2u);
    EXPECT_EQ(story.corrections[0].replace, "the");
    EXPECT_EQ(story.corrections[0].bug, "typo");
    // "word" defaults to true, so a correction matches whole words unless the file says otherwise.
    EXPECT_TRUE(story.corrections[0].word);
    // Without "replace" the new text is empty, which means that the found text is deleted.
    EXPECT_EQ(story.corrections[1].replace, "");
    EXPECT_FALSE(story.corrections[1].word);

    // In order: a list of the wrong type, the key of the other file, a "find" that is no string, a
    // "word" that is no boolean, an entry that is no object, and JSON that breaks off.
    for (const char* bad : {R"({"replace": 1})", R"({"patches": []})", R"({"replace": [{"find": 1}]})",
                            R"({"replace": [{"find": "a", "word": "yes"}]})", R"({"replace": ["a"]})", "{"}) {
        StoryPatches s;
        EXPECT_FALSE(s.parse_corrections(bad, error)) << bad;
        // rfind with position 0 looks only at the start of the string, so this tests the prefix.
        EXPECT_EQ(error.rfind("text.json: ", 0), 0u) << error;
    }
}

// Patches to one class are applied in file order, each on the result of those before it. At 81 the
// bytes 0B 0C become AA BB, and r2 then finds the AA it expects and writes CC. The code ends at
// 88, so a1 appends there; its two bytes move the end to 8A, where a2 must append.
TEST(StoryPatches, ReplacePatchesChainAndAppendsFollowTheEnd) {
    UsecodeFile file = sample_usecode();
    const InstallResult r =
        install(file, patch_list({
                          R"({"id": "r1", "class": 10, "at": "81", "expect": "0B0C", "replace": "AABB"})",
                          R"({"id": "r2", "class": 10, "at": "81", "expect": "AA", "replace": "CC"})",
                          R"({"id": "a1", "class": 10, "at": "88", "append": "01 02"})",
                          R"({"id": "a2", "class": 10, "at": "8A", "append": "03"})",
                      }));
    EXPECT_EQ(r.installed, 4);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(body_text(file, 10), "0ACCBB0D0E0F1011010203");
    // 0 stands for patches without an option; those with "v212" give another value, as a later
    // test shows.
    EXPECT_EQ(file.patch_switch(10), 0);
    EXPECT_EQ(body_text(file, 20), "1415161718191A1B");
}

TEST(StoryPatches, PatchesThatDoNotFitSwitchOffTheirClass) {
    struct Case {
        const char* patch;
        const char* message;
    };
    // Each patch here fails for a different reason. The second would cover offsets 87 and 88, but
    // the code ends before 88. The last would fit by its offset, but a class has one switch for
    // its corrected body, so it cannot mix patches with and without an option.
    const Case cases[] = {
        {R"({"id": "p", "bug": "B", "class": 40, "at": "80", "expect": "00", "replace": "01"})",
         "p: class 40 at 0080: no such class"},
        {R"({"id": "p", "class": 10, "at": "87", "expect": "1112", "replace": "0000"})",
         "p: class 10 at 0087 is outside the class"},
        {R"({"id": "p", "class": 10, "at": "80", "expect": "0B", "replace": "00"})",
         "p: class 10 at 0080 does not hold the expected bytes"},
        {R"({"id": "p", "class": 10, "at": "87", "append": "00"})",
         "p: class 10 at 0087 is not the end of the class code"},
        {R"({"id": "p", "class": 10, "at": "88", "append": "00", "option": "v212"})",
         "p: class 10 at 0088: the class already has patches of another option"},
    };
    for (const Case& c : cases) {
        UsecodeFile file = sample_usecode();
        // The first patch is valid on its own and must fall with the second. In the first case
        // they are tied by the bug name across two classes, in the others by the shared class 10,
        // as those patches name no bug.
        const InstallResult r = install(
            file,
            patch_list(
                {R"({"id": "ok", "bug": "B", "class": 10, "at": "80", "expect": "0A", "replace": "FF"})",
                 c.patch}));
        EXPECT_EQ(r.installed, 0) << c.patch;
        EXPECT_EQ(r.messages,
                  (std::vector<std::string>{"ok: switched off with the rest of its fix", c.message}))
            << c.patch;
        EXPECT_EQ(body_text(file, 10), "0A0B0C0D0E0F1011") << c.patch;
        // An empty slot shows that no corrected body was stored, which the unchanged bytes alone
        // would not prove.
        EXPECT_TRUE(file.patched_slot(10).empty());
    }
}

// Switching off spreads along both kinds of tie. "bad" takes "twin" with it through bug B, and
// "twin" takes "same-class" with it through class 20, though that patch has nothing in common with
// "bad". "other" shares neither a bug nor a class with them and is installed.
TEST(StoryPatches, AFailingPatchSwitchesOffItsWholeFixAcrossClasses) {
    UsecodeFile file = sample_usecode();
    const InstallResult r = install(
        file, patch_list({
                  R"({"id": "bad", "bug": "B", "class": 10, "at": "80", "expect": "99", "replace": "00"})",
                  R"({"id": "twin", "bug": "B", "class": 20, "at": "80", "expect": "14", "replace": "00"})",
                  R"({"id": "same-class", "class": 20, "at": "81", "expect": "15", "replace": "00"})",
                  R"({"id": "other", "bug": "C", "class": 30, "at": "80", "expect": "1E", "replace": "EE"})",
              }));
    EXPECT_EQ(r.installed, 1);
    // Messages come in the order of the patch list. Only the patch that failed by itself gets a
    // precise reason.
    EXPECT_EQ(r.messages, (std::vector<std::string>{"bad: class 10 at 0080 does not hold the expected bytes",
                                                    "twin: switched off with the rest of its fix",
                                                    "same-class: switched off with the rest of its fix"}));
    EXPECT_EQ(body_text(file, 20), "1415161718191A1B");
    EXPECT_EQ(body_text(file, 30), "EE1F202122232425");
}

// Both bodies stay available after an install, and class_body() chooses between them on each call.
// Flipping a switch therefore takes effect at once, with no new install. Each class follows one
// switch: v212 for class 10, bug_fixes for class 20.
TEST(StoryPatches, TheSwitchGovernsTheCorrectedBody) {
    ScopedFixSwitches saved;
    UsecodeFile file = sample_usecode();
    install(file,
            patch_list(
                {R"({"id": "v", "class": 10, "at": "80", "expect": "0A", "replace": "FF", "option": "v212"})",
                 R"({"id": "b", "class": 20, "at": "80", "expect": "14", "replace": "FF"})"}));
    EXPECT_EQ(file.patch_switch(10), UsecodeFile::switch_v212);
    EXPECT_EQ(file.patch_switch(20), 0);
    fix_switches().bug_fixes = false;
    // Class 10 keeps its corrected byte, because turning off bug_fixes does not touch the classes
    // that follow v212.
    EXPECT_EQ(body_text(file, 10).substr(0, 2), "FF");
    EXPECT_EQ(body_text(file, 20).substr(0, 2), "14");
    fix_switches().v212 = false;
    EXPECT_EQ(body_text(file, 10).substr(0, 2), "0A");
}

TEST(StoryPatches, CorrectTextReplacesWholeWordsOnly) {
    ScopedFixSwitches saved;
    StoryPatches story;
    // The fields are the text to find, the replacement, the bug and the whole-word flag.
    story.corrections = {{"the", "THE", "", true}};
    // An apostrophe counts as part of a word, so the' is left alone just like the letters inside
    // "other".
    EXPECT_EQ(story.correct_text("other the' the end the"), "other the' THE end THE");
    story.corrections[0].word = false;
    EXPECT_EQ(story.correct_text("other the' the"), "oTHEr THE' THE");

    // A replacement is not searched again, and a later correction works on the earlier one's result.
    story.corrections = {{"a", "aa", "", false}};
    // Each "a" is replaced once. If the result were searched again, the new "aa" would match
    // without end.
    EXPECT_EQ(story.correct_text("a a"), "aa aa");
    story.corrections.push_back({"aa b", "c", "", true});
    // "a b" first becomes "aa b", which only then matches the second correction. The order of the
    // list therefore matters.
    EXPECT_EQ(story.correct_text("a b"), "c");
    EXPECT_EQ(story.correct_text(""), "");

    // Text corrections follow the same switch as patches without an option; with it off the text
    // comes back unchanged.
    fix_switches().bug_fixes = false;
    EXPECT_EQ(story.correct_text("a b"), "a b");
}

// The return value counts the dropped corrections. The one to drop stands in the middle, so the
// test also shows that the entries after it are kept and stay in order.
TEST(StoryPatches, CheckTextDropsCorrectionsAbsentFromTheUsecode) {
    UsecodeFile file = sample_usecode();
    StoryPatches story;
    story.corrections = {{"the", "a", "", true}, {"zebra", "b", "", true}, {"end", "c", "", true}};
    EXPECT_EQ(story.check_text(file), 1);
    ASSERT_EQ(story.corrections.size(), 2u);
    EXPECT_EQ(story.corrections[1].find, "end");
}

// The start-up step over files in a folder.
class ApplyStoryPatches : public testing::Test {
protected:
    // The corrections and the identification of the game copy are shared by the whole process, not
    // held by the fixture. Without this reset, the corrections of one test would change the
    // strings of the next.
    void TearDown() override {
        StoryPatches::instance() = StoryPatches{};
        GameCopy::reset();
    }

    bool apply(std::string& log) {
        // The log goes to stderr. GoogleTest allows one stderr capture at a time, so a test that
        // captures output itself must end that capture before it calls apply().
        testing::internal::CaptureStderr();
        const bool ok = apply_story_patches(file, dir.path().string(), error);
        log = testing::internal::GetCapturedStderr();
        return ok;
    }

    kit::TempDir dir;
    // GoogleTest builds a new fixture for each test, so each starts with an unpatched file and a
    // folder of its own.
    UsecodeFile file = sample_usecode();
    std::string error;
};

TEST_F(ApplyStoryPatches, InstallsAndLogs) {
    dir.write_text("usecode.json",
                   patch_list({R"({"id": "a", "class": 10, "at": "80", "expect": "0A", "replace": "FF"})"}));
    dir.write_text("text.json", R"({"replace": [{"find": "zebra", "replace": "horse"}]})");
    std::string log;
    EXPECT_TRUE(apply(log)) << error;
    EXPECT_EQ(log,
              "story patches: 1 usecode patches, 1 text corrections (from " + dir.path().string() + ")\n");
    EXPECT_EQ(body_text(file, 10).substr(0, 2), "FF");
    // Before any identification the usecode counts as unchanged: the correction is kept.
    EXPECT_EQ(StoryPatches::instance().correct_text("a zebra"), "a horse");

    // Every machine applies the corrections to its string literals.
    test::ScriptRig rig;
    // The string is corrected on its way from the code into the machine: the id left on the stack
    // already refers to the new text.
    UCProcess& p = rig.run_snippet([](kit::UcAssembler& a) { a.push_string("zebra"); });
    EXPECT_EQ(rig.uc.get_string(test::top16(p)), "horse");
}

TEST_F(ApplyStoryPatches, AMachineCorrectsWithThePatchesItWasGivenOnly) {
    dir.write_text("text.json", R"({"replace": [{"find": "zebra", "replace": "mule"}]})");
    std::string log;
    ASSERT_TRUE(apply(log)) << error;
    // The shared instance says "mule" and this one says "horse", so the resulting word tells which
    // set the machine used. With a null pointer the literal stays as written.
    StoryPatches own;
    ASSERT_TRUE(own.parse_corrections(R"({"replace": [{"find": "zebra", "replace": "horse"}]})", error));
    const struct {
        const StoryPatches* story;
        const char* text;
    } cases[] = {{&own, "horse"}, {nullptr, "zebra"}, {&StoryPatches::instance(), "mule"}};
    for (const auto& c : cases) {
        test::ScriptRig rig(c.story);
        UCProcess& p = rig.run_snippet([](kit::UcAssembler& a) { a.push_string("zebra"); });
        EXPECT_EQ(rig.uc.get_string(test::top16(p)), c.text);
    }
}

TEST_F(ApplyStoryPatches, SwitchedOffPatchesFailWithTheFirstMessage) {
    dir.write_text("usecode.json",
                   patch_list({R"({"id": "a", "class": 10, "at": "80", "expect": "0A", "replace": "FF"})",
                               R"({"id": "b", "class": 20, "at": "80", "expect": "99", "replace": "FF"})"}));
    std::string log;
    // A patch that does not fit makes the whole step report failure, but it does not undo fixes
    // unrelated to it. Patch a is still counted in the log and still in force at the end.
    EXPECT_FALSE(apply(log));
    EXPECT_EQ(error, "b: class 20 at 0080 does not hold the expected bytes");
    EXPECT_EQ(log,
              "story patches: switched off b: class 20 at 0080 does not hold the expected bytes\n"
              "story patches: 1 usecode patches, 0 text corrections (from " +
                  dir.path().string() + ")\n");
    EXPECT_EQ(body_text(file, 10).substr(0, 2), "FF");
}

TEST_F(ApplyStoryPatches, ABrokenFileInstallsNothingAndClearsEarlierBodies) {
    // This acts as a body left by an earlier install. The step has to remove it even though the
    // new patch file cannot be read, or old and new state would mix.
    file.set_patched_body(30, Bytes(200, 0x77), 0);
    dir.write_text("usecode.json",
                   patch_list({R"({"id": "a", "class": 10, "at": "80", "expect": "0A", "replace": "FF"})",
                               R"({"id": "p", "option": "v2.12"})"}));
    std::string log;
    EXPECT_FALSE(apply(log));
    EXPECT_EQ(error, "usecode.json: patch 'p': unknown option 'v2.12'");
    // A file that fails to parse is reported through the error text alone; not even the summary
    // line is logged.
    EXPECT_EQ(log, "");
    // Patch a is valid and was read before the bad entry, yet it is not installed.
    EXPECT_TRUE(file.patched_slot(10).empty());
    EXPECT_TRUE(file.patched_slot(30).empty());

    // The patch file must be valid now, so that the step gets as far as the text file.
    dir.write_text("usecode.json", R"({"patches": []})");
    dir.write_text("text.json", "{\"replace\": [");
    EXPECT_FALSE(apply(log));
    EXPECT_EQ(error.rfind("text.json: [json.exception.parse_error", 0), 0u) << error;
}

TEST_F(ApplyStoryPatches, AFileFarLargerThanAnyPatchListIsRefusedUnread) {
    dir.write_text("usecode.json", R"({"patches": []})");
    // The file is made one byte larger than 16 MiB by resizing, with no need to write that much.
    // Its content is no valid JSON, so an error about the size and not about parsing shows that
    // the size is tested first.
    std::filesystem::resize_file(dir.write_text("text.json", ""), (std::uintmax_t{16} << 20) + 1);
    std::string log;
    EXPECT_FALSE(apply(log));
    EXPECT_EQ(error, "text.json: file too large");
}

TEST_F(ApplyStoryPatches, AChangedUsecodeFileDropsCorrectionsWithoutTheirWords) {
    dir.write_text("usecode.json", R"({"patches": []})");
    dir.write_text("text.json", R"({"replace": [{"find": "zebra"}, {"find": "the end"}]})");
    CopySource source;
    source.root = dir.path().string();
    // Every file of this copy reads as the same three bytes, which do not match the known
    // fingerprint.
    source.read = [](const std::string&, Bytes& out) {
        out = {1, 2, 3};
        return true;
    };
    CopyFingerprint known;
    known.files.push_back({"USECODE/EUSECODE.FLX", "0000000000000000000000000000000000000000"});
    testing::internal::CaptureStderr();
    GameCopy::identify(source, known);
    testing::internal::GetCapturedStderr();
    // Without this state the test would prove nothing about a changed copy, so it stops here if
    // the identification came out otherwise.
    ASSERT_FALSE(GameCopy::usecode_unchanged());

    std::string log;
    // Dropped corrections alone do not make the step fail, unlike a patch that does not fit.
    EXPECT_TRUE(apply(log)) << error;
    EXPECT_EQ(log.substr(0, log.find('\n')),
              "story patches: switched off 1 text corrections: their words are not in this copy's usecode");
    ASSERT_EQ(StoryPatches::instance().corrections.size(), 1u);
    EXPECT_EQ(StoryPatches::instance().corrections[0].find, "the end");
}

// The usecode counts as unchanged here too, but through an identification that compared nothing.
// That does not exempt corrections from the word check, while with no identification at all they
// are kept.
TEST_F(ApplyStoryPatches, WithTheCopyChecksOffCorrectionsStillCheckTheirWords) {
    dir.write_text("usecode.json",
                   patch_list({R"({"id": "a", "class": 10, "at": "80", "expect": "0B", "replace": "FF"})"}));
    dir.write_text("text.json", R"({"replace": [{"find": "zebra"}, {"find": "the end"}]})");
    CopyFingerprint stand_in;
    stand_in.placeholder = true;
    testing::internal::CaptureStderr();
    GameCopy::identify(CopySource{}, stand_in);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(GameCopy::usecode_unchanged());

    std::string log;
    // The failure comes from the patch, which expects 0B at 80 where the class holds 0A.
    EXPECT_FALSE(apply(log));
    EXPECT_NE(log.find("story patches: switched off 1 text corrections"), std::string::npos) << log;
    EXPECT_NE(log.find("story patches: switched off a: class 10 at 0080 does not hold the expected bytes"),
              std::string::npos)
        << log;
    ASSERT_EQ(StoryPatches::instance().corrections.size(), 1u);
    EXPECT_EQ(StoryPatches::instance().corrections[0].find, "the end");
}

// Both files are optional. Without them the step succeeds with empty lists and still logs its
// summary.
TEST_F(ApplyStoryPatches, MissingFilesAreSkipped) {
    std::string log;
    EXPECT_TRUE(apply(log)) << error;
    EXPECT_EQ(log,
              "story patches: 0 usecode patches, 0 text corrections (from " + dir.path().string() + ")\n");
}

}  // namespace
}  // namespace vr
