/*
 * Writes complete sample games to disk, loads them through GameFolder and GameData::load, and
 * checks the parsed data, the error texts and the log. A test takes a GameFiles map from path to
 * bytes, alters it, writes it to a folder and loads that. Missing required files fill both missing
 * and error, a damaged required file fills error alone, and a damaged optional archive is left
 * empty while the load goes on. Loading also identifies the copy through the static GameCopy, so
 * known tables have to be set before the load and the state is reset around each test.
 */
#include "gamedata/game_data.h"

#include <gtest/gtest.h>

#include <set>

#include "data/compat.h"
#include "gamedata/checksums.h"
#include "gamedata/folder_copy_source.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_folder_search.h"
#include "samples/byte_writer.h"
#include "samples/sample_game.h"
#include "samples/sonarc_writer.h"
#include "samples/temp_dir.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

using kit::GameFiles;

// A game folder on disk made from a file set, with the copy identification reset around each load.
class GameDataTest : public testing::Test {
protected:
    void SetUp() override { GameCopy::reset(); }
    void TearDown() override { GameCopy::reset(); }

    // Files are written over what the fixture's folder already holds, and nothing is removed. A
    // path erased from the map after an earlier load is still on disk, so a test that needs it
    // gone has to use a fresh TempDir.
    bool load(const GameFiles& files, GameData& data) {
        for (const auto& [path, bytes] : files) dir.write(path, bytes);
        GameFolder folder;
        EXPECT_TRUE(folder.open(dir.path().string()));
        return data.load(folder);
    }

    kit::TempDir dir;
};

using kit::count_of;

TEST_F(GameDataTest, SampleGameLoadsWithItsCharactersAndArt) {
    kit::SampleGameDesc desc = kit::sample_game();
    kit::NpcDesc probe;  // every field distinct, to catch a swapped column or byte
    probe.number = 7;
    probe.x = 0x1122;
    probe.y = 0x3344;
    probe.z = 0x55;
    probe.shape = kit::sample::villager;
    // The two bytes differ, so a reader that took just the low byte would give 5 and fail.
    probe.frame = 0x0305;
    probe.flags = 0x6677;
    probe.quality = 0x8899;
    probe.map_num = 9;
    probe.strength = 11;
    probe.dexterity = 12;
    probe.intelligence = 13;
    probe.hit_points = 14;
    probe.direction = 5;
    probe.last_anim = 0x0A0B;
    probe.alignment = 0x21;
    probe.byte12 = 0x42;
    probe.mana = 0x0C0D;
    probe.actor_flags = 0x00ABCD12;
    // The sample has two characters of its own, so this one is loaded at index 2 although its
    // number is 7.
    desc.npcs.push_back(probe);

    GameData data;
    // The capture ends before the first ASSERT, so a failed load cannot return from the test with
    // stderr still captured.
    testing::internal::CaptureStderr();
    const bool ok = load(kit::game_files(desc), data);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << data.error;
    EXPECT_TRUE(data.missing.empty());
    EXPECT_EQ(data.language, 'E');
    EXPECT_EQ(data.usecode_path, "USECODE/EUSECODE.FLX");
    EXPECT_TRUE(data.xform_loaded);

    // The list is packed: an index is a position among the loaded characters, and the character's
    // number has to be read from the record.
    ASSERT_EQ(data.npcs.size(), 3u);
    const NpcRecord& avatar = data.npcs[0];
    EXPECT_EQ(avatar.number, 1);
    EXPECT_EQ(avatar.shape, kit::sample::avatar_shape);
    EXPECT_EQ(avatar.map_num, kit::sample::start_map);
    EXPECT_EQ(avatar.npc_num, 1);
    const NpcRecord& p = data.npcs[2];
    EXPECT_EQ(p.number, 7);
    EXPECT_EQ(p.x, 0x1122);
    EXPECT_EQ(p.y, 0x3344);
    EXPECT_EQ(p.z, 0x55);
    EXPECT_EQ(p.frame, 0x0305);
    EXPECT_EQ(p.flags, 0x6677);
    EXPECT_EQ(p.quality, 0x8899);
    EXPECT_EQ(p.npc_num, 7);
    EXPECT_EQ(p.map_num, 9);
    EXPECT_EQ(p.strength, 11);
    EXPECT_EQ(p.dexterity, 12);
    EXPECT_EQ(p.intelligence, 13);
    EXPECT_EQ(p.hit_points, 14);
    EXPECT_EQ(p.direction, 5);
    EXPECT_EQ(p.last_anim, 0x0A0B);
    EXPECT_EQ(p.alignment, 0x21);
    EXPECT_EQ(p.byte12, 0x42);
    EXPECT_EQ(p.mana, 0x0C0D);
    EXPECT_EQ(p.actor_flags, 0x00ABCD12u);

    // The art is usable: distinct colours, every frame decodes, the pieces the engine asks for exist.
    std::set<int> colours;
    // Six bits for each component give each colour its own key: r 1, g 2, b 3 becomes 4096 + 128 +
    // 3 = 4227. The set therefore holds 256 keys only if no two palette entries are alike.
    for (const Rgb& c : data.palette6) colours.insert(c.r << 12 | c.g << 6 | c.b);
    EXPECT_EQ(colours.size(), 256u);
    for (const ShapeArchive* archive : {&data.shapes, &data.gumps, &data.fonts, &data.mouse})
        for (std::uint32_t s = 0; s < archive->count(); ++s)
            if (const Shape* shape = archive->shape(s)) {
                // An archive may have numbers without a shape, and these are passed over; in a
                // shape that exists, each frame has to decode.
                for (std::uint32_t f = 0; f < shape->frame_count(); ++f)
                    EXPECT_NE(shape->frame(f), nullptr) << "shape " << s << " frame " << f;
            }
    ASSERT_NE(data.mouse.shape(0), nullptr);
    // Frames count from 0, so the mouse shape needs at least 41 of them.
    EXPECT_NE(data.mouse.shape(0)->frame(40), nullptr);
    ASSERT_NE(data.fonts.shape(0), nullptr);
    EXPECT_GT(data.fonts.shape(0)->frame('~')->width, 0);
    EXPECT_EQ(data.type_flags.lookup(kit::sample::chest).family(), 6);
    EXPECT_EQ(data.type_flags.lookup(kit::sample::floor_tile).footprint(Flipped::no).x, 128);
    ASSERT_NE(data.anim.action(kit::sample::avatar_shape, 0), nullptr);
    EXPECT_EQ(data.anim.action(kit::sample::avatar_shape, 0)->frames_per_dir, 4u);
    ASSERT_NE(data.anim.action(kit::sample::avatar_shape, 2), nullptr);
    EXPECT_EQ(data.glob(0).size(), 3u);
    EXPECT_TRUE(data.glob(1).empty());
    EXPECT_GT(data.fixed.entry(kit::sample::start_map).size(), 0u);
    EXPECT_GT(data.nonfixed.entry(kit::sample::start_map).size(), 0u);
    // The list is indexed by gump number, so its size is one more than the highest number, here
    // that of the pouch.
    EXPECT_EQ(data.gump_pages.size(), kit::sample::pouch_gump + 1u);
    EXPECT_EQ(data.gump_pages[kit::sample::chest_gump].right, 108);
    EXPECT_EQ(data.folder.root, dir.path().string());

    // The sample holds sound effects but no movies: one line names the files it goes without.
    EXPECT_EQ(data.sound.count(), kit::kSampleSoundCount);
    EXPECT_EQ(log.find("SOUND/SOUND.FLX"), std::string::npos);
    // The files that are absent share a single line, so the heading appears once while both movies
    // are named in it.
    EXPECT_EQ(count_of(log, "optional files not found or unusable: "), 1u) << log;
    EXPECT_NE(log.find("STATIC/EINTRO.SKF (no intro movie)"), std::string::npos) << log;
    EXPECT_NE(log.find("STATIC/ENDGAME.SKF (no ending movie)"), std::string::npos) << log;
    EXPECT_EQ(log.find("GUMPAGE"), std::string::npos);
}

TEST_F(GameDataTest, AgainstTheShippedStandInTablesNothingIsCheckedOrSwitchedOff) {
    // The expectations below hold just for placeholder tables; with generated ones the sample game
    // would be compared and found different.
    if (!kKnownTablesArePlaceholders) GTEST_SKIP() << "the known-copy tables are generated";
    GameData data;
    testing::internal::CaptureStderr();
    const bool ok = load(kit::game_files(kit::sample_game()), data);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << data.error;
    EXPECT_EQ(count_of(log, "game copy: "), 1u) << log;
    // The last place where the full text occurs is also the first place where "game copy: "
    // occurs, so the one line counted above starts with this text.
    EXPECT_EQ(log.rfind("game copy: unknown version: running anyway; "), log.find("game copy: ")) << log;
    EXPECT_NE(log.find("; the known-copy tables are not generated, so copy checks are off\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("differ"), std::string::npos) << log;
    EXPECT_EQ(log.find("switched off"), std::string::npos) << log;
    // An unknown version alone does not switch the fixes off; a difference that was really found
    // is needed for that.
    EXPECT_FALSE(data.type_flags.fixes_off());

    for (const KnownFile& f : kV210Files) EXPECT_TRUE(GameCopy::file_unchanged(f.path)) << f.path;
    EXPECT_TRUE(GameCopy::usecode_unchanged() && GameCopy::maps_unchanged());
    for (std::uint32_t n = 0; n < kKnownClassCount; ++n) ASSERT_TRUE(GameCopy::class_unchanged(n)) << n;
    for (std::uint32_t m = 0; m < kKnownMapCount; ++m)
        ASSERT_TRUE(GameCopy::fixed_map_unchanged(m) && GameCopy::nonfixed_map_unchanged(m)) << m;
}

TEST_F(GameDataTest, AgainstTablesMadeFromTheSampleOnlyWhatDiffersIsSwitchedOff) {
    GameFiles files = kit::game_files(kit::sample_game());
    // The files have to be on disk before they can be measured. The call to load below writes the
    // same bytes again, which leaves the fingerprint valid.
    for (const auto& [path, bytes] : files) dir.write(path, bytes);
    {
        GameFolder folder;
        ASSERT_TRUE(folder.open(dir.path().string()));
        // GameData::load identifies the copy itself, so the tables it should compare with have to
        // be in place before it runs.
        GameCopy::use_known_tables(measure_copy(FolderCopySource(folder).source()));
    }
    {
        GameData same;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(load(files, same)) << same.error;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("game copy: English v2.10"), std::string::npos) << log;
        EXPECT_FALSE(same.type_flags.fixes_off());
    }

    // Another folder (the digests of one folder are kept), whose TYPEFLAG.DAT has one more record.
    auto& type_flags = files.at("STATIC/TYPEFLAG.DAT");
    // Eight zero bytes are one record. The records before it stay as they were, but the file's
    // digest changes, and that is enough to switch the fixes off.
    type_flags.insert(type_flags.end(), 8, 0);
    kit::TempDir other;
    for (const auto& [path, bytes] : files) other.write(path, bytes);
    GameFolder folder;
    // The load helper always writes to the fixture's own folder, so this second folder is opened
    // and loaded by hand. The tables set above are still in force, as there was no reset.
    ASSERT_TRUE(folder.open(other.path().string()));
    GameData data;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(data.load(folder)) << data.error;
    const std::string log = testing::internal::GetCapturedStderr();
    // The text searched for runs across a line break, so it also shows that the "switched off"
    // line follows the "game copy" line directly.
    EXPECT_NE(
        log.find("; STATIC/TYPEFLAG.DAT (sha1 " + sha1_hex(type_flags) +
                 ") differs from English v2.10; 0 usecode classes and 0 maps differ, and fixes made for them "
                 "switch themselves off\n"
                 "switched off: the TYPEFLAG data fixes (STATIC/TYPEFLAG.DAT differs)\n"),
        std::string::npos)
        << log;
    EXPECT_TRUE(data.type_flags.fixes_off());
    EXPECT_FALSE(GameCopy::checks_off());
    EXPECT_TRUE(GameCopy::file_unchanged("STATIC/ANIM.DAT"));
}

// The game's identity as measured from its files: the digest of each required file but the GAMEDAT
// ones, one "path digest" line each.
std::string identity_of(const GameFiles& files) {
    std::string lines;
    for (const std::string& path : GameData::required_files()) {
        // Without the GAMEDAT files the identity stays the same when a game is played in the
        // folder.
        if (path.starts_with("GAMEDAT/")) continue;
        lines += path + " " + sha1_hex(files.at(path)) + "\n";
    }
    return sha1_hex({reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()});
}

// The identity is the same whether or not the copy's identification had hashed the file already.
TEST_F(GameDataTest, TheIdentityHashesEveryFileItNames) {
    const GameFiles files = kit::game_files(kit::sample_game());
    const std::string want = identity_of(files);
    for (const bool tables_of_this_folder : {false, true}) {
        // Both passes use the same folder, so digests and tables from the first would otherwise
        // carry over into the second.
        GameCopy::reset();
        for (const auto& [path, bytes] : files) dir.write(path, bytes);
        if (tables_of_this_folder) {
            GameFolder folder;
            ASSERT_TRUE(folder.open(dir.path().string()));
            // The second pass has tables to compare with, so digests taken for the comparison are
            // at hand when load works out the identity; the result must equal that of the first
            // pass.
            GameCopy::use_known_tables(measure_copy(FolderCopySource(folder).source()));
        }
        GameData data;
        testing::internal::CaptureStderr();
        const bool ok = load(files, data);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << data.error;
        EXPECT_EQ(data.identity, want) << tables_of_this_folder;
    }
}

// Kept digests give the same identity as hashing: on the run that keeps them, on the next that reads
// them, and after a file changed.
TEST_F(GameDataTest, TheIdentityIsTheSameFromKeptDigests) {
    GameFiles files = kit::game_files(kit::sample_game());
    // The digest file is kept outside the game folder and outlives the loop's GameData objects, so
    // each run finds what the run before it wrote.
    kit::TempDir settings;
    const std::string cache = (settings.path() / "digests").string();
    for (const char* run : {"first", "second", "after a change"}) {
        SCOPED_TRACE(run);
        // The same size, other bytes.
        if (std::string(run) == "after a change") files["STATIC/U8PAL.PAL"][3] ^= 1;
        GameData data;
        // Set before the load, which is when the kept digests are read and written.
        data.digest_cache_path = cache;
        testing::internal::CaptureStderr();
        const bool ok = load(files, data);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << data.error;
        EXPECT_EQ(data.identity, identity_of(files));
        EXPECT_EQ(log.find("digests"), std::string::npos) << log;
        // The digest file holds the palette's present digest as text after each run, the changed
        // one included.
        EXPECT_NE(kit::read_text(cache).find(sha1_hex(files.at("STATIC/U8PAL.PAL"))), std::string::npos);
    }
}

TEST_F(GameDataTest, SampleFolderIsFoundAsAGameFolder) {
    for (const auto& [path, bytes] : kit::game_files(kit::sample_game())) dir.write(path, bytes);
    EXPECT_TRUE(is_game_folder(dir.path().string()));
}

TEST_F(GameDataTest, EachMissingRequiredFileIsListedAlone) {
    const GameFiles all = kit::game_files(kit::sample_game());
    for (const std::string& path : GameData::required_files()) {
        SCOPED_TRACE(path);
        // A new folder for each path, because a file written for the path before would still be
        // there and hide the one now missing.
        kit::TempDir fresh;
        GameFiles files = all;
        files.erase(path);
        // The start save would stand in for a GAMEDAT file.
        if (path.starts_with("GAMEDAT/")) files.erase("SAVEGAME/U8SAVE.000");
        for (const auto& [p, bytes] : files) fresh.write(p, bytes);
        GameFolder folder;
        ASSERT_TRUE(folder.open(fresh.path().string()));
        GameData data;
        EXPECT_FALSE(data.load(folder));
        // The list must hold exactly this path, so a file that is present is never reported along
        // with it.
        EXPECT_EQ(data.missing, std::vector<std::string>{path});
        EXPECT_EQ(data.error, "missing " + path);
    }
}

TEST_F(GameDataTest, EveryMissingFileIsListedBeforeAnyIsParsed) {
    GameFiles files = kit::game_files(kit::sample_game());
    files.erase("USECODE/EUSECODE.FLX");
    files.erase("STATIC/ANIM.DAT");
    files["STATIC/U8PAL.PAL"].resize(10);  // damaged, but the missing files are reported first
    GameData data;
    EXPECT_FALSE(load(files, data));
    // One failed load names both files, and the error joins the same names with spaces. The
    // palette, damaged but present, appears in neither.
    EXPECT_EQ(data.missing, (std::vector<std::string>{"STATIC/ANIM.DAT", "USECODE/EUSECODE.FLX"}));
    EXPECT_EQ(data.error, "missing STATIC/ANIM.DAT USECODE/EUSECODE.FLX");
}

kit::Bytes flex_with(std::vector<kit::Bytes> entries) {
    kit::FlexDesc desc;
    desc.entries = std::move(entries);
    return kit::flex_bytes(desc);
}

TEST_F(GameDataTest, DamagedRequiredFilesNameTheFileAndTheReason) {
    // A shape whose header promises five frames and holds no frame table.
    kit::ShapeArchiveDesc shapes = kit::sample_game().shapes;
    kit::FlexDesc raw_shapes;
    // A number without a shape becomes an empty entry, so the shapes after it keep their numbers
    // and entry 12 is still shape 12.
    for (const auto& s : shapes.shapes) raw_shapes.entries.push_back(s ? kit::shape_bytes(*s) : kit::Bytes{});
    // The last two bytes are the frame count, 5. The table starts at byte 6 with 6 bytes a frame,
    // so 36 bytes would be needed and there are 6.
    raw_shapes.set(12, {0, 0, 0, 0, 5, 0});

    struct Case {
        std::string path;
        kit::Bytes bytes;
        std::string error;
    };
    // Several cases stop one byte short of what is needed: 771 palette bytes, 0x24000 - 1 = 147455
    // and 0x3100 - 1 = 12543. The usecode archive is a valid Flex, but class 0 would be its entry
    // 2, and it ends at entry 1.
    const std::vector<Case> cases = {
        {"STATIC/U8PAL.PAL", kit::Bytes(771, 1), "cannot parse STATIC/U8PAL.PAL"},
        {"STATIC/U8SHAPES.FLX", kit::flex_bytes(raw_shapes),
         "cannot parse STATIC/U8SHAPES.FLX: shape 12: frame table does not fit"},
        {"STATIC/U8MOUSE.SHP", {1, 2}, "cannot parse STATIC/U8MOUSE.SHP: shape header too short"},
        {"STATIC/XFORMPAL.DAT", flex_with({kit::Bytes(2303, 0), kit::Bytes(32, 0)}),
         "cannot parse STATIC/XFORMPAL.DAT"},
        {"STATIC/GLOB.FLX", flex_with({kit::ByteWriter().u16(2).fill(6).take()}),
         "cannot parse STATIC/GLOB.FLX"},
        {"STATIC/FIXED.DAT", kit::Bytes(100, 0),
         "cannot parse STATIC/FIXED.DAT: file too short for a Flex header"},
        {"GAMEDAT/ITEMCACH.DAT", flex_with({kit::Bytes(0x24000 - 1, 0)}),
         "cannot parse GAMEDAT/ITEMCACH.DAT: entry 0 holds 147455 bytes, 147456 needed"},
        {"GAMEDAT/NPCDATA.DAT", flex_with({kit::Bytes(0x3100 - 1, 0)}),
         "cannot parse GAMEDAT/NPCDATA.DAT: entry 0 holds 12543 bytes, 12544 needed"},
        {"GAMEDAT/NPCDATA.DAT", kit::Bytes(100, 0),
         "cannot parse GAMEDAT/NPCDATA.DAT: file too short for a Flex header"},
        {"USECODE/EUSECODE.FLX", flex_with({{1}, {2}}), "cannot parse USECODE/EUSECODE.FLX: too few entries"},
    };
    kit::SampleGameDesc desc = kit::sample_game();
    desc.start_save = false;  // so the GAMEDAT files come from the folder
    const GameFiles all = kit::game_files(desc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        kit::TempDir fresh;
        GameFiles files = all;
        // One file is replaced and the others stay valid, so the error can come only from that
        // file.
        files[c.path] = c.bytes;
        for (const auto& [p, bytes] : files) fresh.write(p, bytes);
        GameFolder folder;
        ASSERT_TRUE(folder.open(fresh.path().string()));
        GameData data;
        EXPECT_FALSE(data.load(folder));
        // A damaged file is still present, so callers can tell the two kinds of failure apart by
        // this list.
        EXPECT_TRUE(data.missing.empty());
        EXPECT_EQ(data.error, c.error);
    }
}

TEST_F(GameDataTest, PaletteOf772BytesLoads) {
    GameFiles files = kit::game_files(kit::sample_game());
    // 4 bytes before the colours and 256 × 3 colour bytes make 772.
    ASSERT_EQ(files["STATIC/U8PAL.PAL"].size(), 772u);
    // Byte 4 is the red of colour 0, and 0xFF cut to six bits is 63.
    files["STATIC/U8PAL.PAL"][4] = 0xFF;  // only the low six bits count
    GameData data;
    ASSERT_TRUE(load(files, data)) << data.error;
    EXPECT_EQ(data.palette6[0].r, 63);
    // Full brightness has to stay full: 63 becomes 255, where a plain shift by two bits would give
    // 252.
    EXPECT_EQ(data.palette8[0].r, 255);
}

TEST_F(GameDataTest, LanguageComesFromTheUsecodeFileName) {
    struct Case {
        std::vector<std::string> usecode_names;
        char language;
        std::string path;  // empty: no usecode file counts
    };
    // A lower-case name is reported in capitals, English wins over German, and French wins over
    // German. A name with two letters before USECODE does not count, which leaves the language at
    // 'E' and the path empty.
    const std::vector<Case> cases = {
        {{"GUSECODE.FLX"}, 'G', "USECODE/GUSECODE.FLX"},
        {{"gusecode.flx"}, 'G', "USECODE/GUSECODE.FLX"},
        {{"GUSECODE.FLX", "EUSECODE.FLX"}, 'E', "USECODE/EUSECODE.FLX"},
        {{"FUSECODE.FLX", "GUSECODE.FLX"}, 'F', "USECODE/FUSECODE.FLX"},
        {{"XXUSECODE.FLX"}, 'E', ""},
    };
    kit::SampleGameDesc desc = kit::sample_game();
    GameFiles base = kit::game_files(desc);
    const kit::Bytes usecode = base["USECODE/EUSECODE.FLX"];
    // The English file is taken out of the base set, after its bytes were copied, so that a case
    // has just the usecode files it names.
    base.erase("USECODE/EUSECODE.FLX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usecode_names[0]);
        kit::TempDir fresh;
        GameFiles files = base;
        for (const std::string& name : c.usecode_names) files["USECODE/" + name] = usecode;
        for (const auto& [p, bytes] : files) fresh.write(p, bytes);
        GameFolder folder;
        ASSERT_TRUE(folder.open(fresh.path().string()));
        GameData data;
        testing::internal::CaptureStderr();
        const bool ok = data.load(folder);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(data.language, c.language);
        EXPECT_EQ(data.usecode_path, c.path);
        // The load succeeds exactly when a usecode file was found; language and path are checked
        // in both outcomes.
        EXPECT_EQ(ok, !c.path.empty()) << data.error;
        if (c.path.empty()) {
            // With no usecode file at all, the missing one is reported under its English name.
            EXPECT_EQ(data.missing, std::vector<std::string>{"USECODE/EUSECODE.FLX"});
        }
    }
}

TEST_F(GameDataTest, LocalisedMediaAreTriedFirstAndFallBack) {
    GameFiles files = kit::game_files(kit::sample_game());
    files["USECODE/GUSECODE.FLX"] = files["USECODE/EUSECODE.FLX"];
    // With the English file gone, the German one sets the language to 'G', and localised media are
    // looked for under that letter first.
    files.erase("USECODE/EUSECODE.FLX");
    // One entry here and two in the English intro, so the entry count shows which of the two files
    // was loaded.
    files["STATIC/GINTRO.SKF"] = flex_with({{1, 2, 3}});
    files["STATIC/EINTRO.SKF"] = flex_with({{1}, {2}});
    files["STATIC/ECREDITS.DAT"] = {'c'};
    files["STATIC/GQUOTES.DAT"] = {'g'};  // quotes are never localised
    files["STATIC/QUOTES.DAT"] = {'q'};
    GameData data;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load(files, data)) << data.error;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(data.localized_path("STATIC/EINTRO.SKF"), "STATIC/GINTRO.SKF");
    // No German credits were written, so the path comes back as it was given and the English text
    // is loaded.
    EXPECT_EQ(data.localized_path("STATIC/ECREDITS.DAT"), "STATIC/ECREDITS.DAT");
    EXPECT_EQ(data.intro.count(), 1u);
    EXPECT_EQ(data.credits, std::vector<std::uint8_t>{'c'});
    EXPECT_EQ(data.quotes, std::vector<std::uint8_t>{'q'});
    EXPECT_NE(log.find("STATIC/ENDGAME.SKF (no ending movie)"), std::string::npos);
}

TEST_F(GameDataTest, GumpPagesTakeWholeRecordsAndAMissingFileLogsOnce) {
    GameFiles files = kit::game_files(kit::sample_game());
    // 12 bytes hold one record of 8; the 4 left over are ignored. The record belongs to gump 1, as
    // the file has none for gump 0, and 0xFFFE is read as the signed value -2.
    files["STATIC/GUMPAGE.DAT"] = kit::ByteWriter().u16(10).u16(20).u16(0xFFFE).u16(40).u16(1).u16(2).take();
    GameData data;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load(files, data)) << data.error;
    testing::internal::GetCapturedStderr();
    // Gump 0 has a place in the list with zeros in it, so gump numbers can be used as indexes
    // directly.
    ASSERT_EQ(data.gump_pages.size(), 2u);
    EXPECT_EQ(data.gump_pages[0].right, 0);
    EXPECT_EQ(data.gump_pages[1].left, 10);
    EXPECT_EQ(data.gump_pages[1].right, -2);
    EXPECT_EQ(data.gump_pages[1].bottom, 40);

    kit::TempDir fresh;
    // The first load left GUMPAGE.DAT in the fixture's folder, so the set without it needs a
    // folder of its own.
    files.erase("STATIC/GUMPAGE.DAT");
    for (const auto& [p, bytes] : files) fresh.write(p, bytes);
    GameFolder folder;
    ASSERT_TRUE(folder.open(fresh.path().string()));
    GameData without;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(without.load(folder));
    const std::string log = testing::internal::GetCapturedStderr();
    // Without the file, the place for gump 0 is still there.
    EXPECT_EQ(without.gump_pages.size(), 1u);
    const std::string line = "STATIC/GUMPAGE.DAT (containers use the whole window)";
    const auto first = log.find(line);
    EXPECT_NE(first, std::string::npos);
    // Searching again from just past the first match shows that the line is not repeated.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

TEST_F(GameDataTest, DamagedOptionalArchivesAreEmptiedAndTheLoadGoesOn) {
    GameFiles files = kit::game_files(kit::sample_game());
    // 50 bytes are fewer than the 128 of a Flex header, so this archive cannot be parsed, while
    // the music archive beside it is valid and must load as usual.
    files["SOUND/SOUND.FLX"] = kit::Bytes(50, 0);
    files["SOUND/MUSIC.FLX"] = flex_with({{1}, {2}});
    GameData data;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load(files, data)) << data.error;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(data.sound.count(), 0u);
    EXPECT_EQ(data.music.count(), 2u);
    // A damaged file is logged with the same words as one that is absent, naming what the game
    // goes without.
    EXPECT_NE(log.find("SOUND/SOUND.FLX (no sound effects)"), std::string::npos);
    EXPECT_EQ(log.find("no music"), std::string::npos);
}

TEST_F(GameDataTest, CharactersWithoutAShapeAreSkipped) {
    kit::SampleGameDesc desc = kit::sample_game();
    // Strength and x are set and the shape is not, so it is the lack of a shape, not an empty
    // record, that leaves this character out.
    kit::NpcDesc shapeless;
    shapeless.number = 5;
    shapeless.strength = 30;
    shapeless.x = 100;
    desc.npcs.push_back(shapeless);
    GameData data;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load(kit::game_files(desc), data)) << data.error;
    testing::internal::GetCapturedStderr();
    // The two characters of the sample remain, and number 5 leaves no gap in the list.
    ASSERT_EQ(data.npcs.size(), 2u);
    EXPECT_EQ(data.npcs[0].number, 1);
    EXPECT_EQ(data.npcs[1].number, 2);
}

TEST_F(GameDataTest, StartSaveSuppliesAllThreeGamedatFiles) {
    kit::SampleGameDesc played = kit::sample_game();
    played.npcs[0].strength = 99;  // the folder's GAMEDAT holds a game played on
    played.start_save = false;
    GameFiles files = kit::game_files(played);
    const GameFiles fresh = kit::game_files(kit::sample_game());
    // The save comes from an unplayed sample and the GAMEDAT files from the played one, so the two
    // disagree about the first character's strength.
    files["SAVEGAME/U8SAVE.000"] = fresh.at("SAVEGAME/U8SAVE.000");
    GameData data;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load(files, data)) << data.error;
    const std::string log = testing::internal::GetCapturedStderr();
    // 20 is the value in the save; 99 would mean that the folder's own NPCDATA.DAT had been read.
    EXPECT_EQ(data.npcs[0].strength, 20);
    EXPECT_TRUE(data.folder.gamedat_differs);
    EXPECT_NE(log.find("; new games start from SAVEGAME/U8SAVE.000"), std::string::npos);
}

}  // namespace
}  // namespace vr
