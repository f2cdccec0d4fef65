/*
 * Exercises a whole world: how it is built and torn down, what one step does and in which order,
 * how it manages when parts are removed, and how it saves and loads. Tests of order run an action
 * under record, which collects the world's trace notes as strings, and compare them with a fixed
 * list such as the one from step_order. Most tests use the small TestWorld and place their own
 * items; those that need real fonts or saves build on sample_data, which is shared and stays
 * loaded.
 */
#include "world/world.h"
#include "game/game_world.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/fix_switches.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/virtues.h"
#include "kit/world_fixture.h"
#include "party/party.h"
#include "processes/camera_process.h"
#include "processes/screen_processes.h"
#include "processes/sprite_process.h"
#include "processes/wait_and_service_processes.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"
#include "world/world_trace.h"

namespace vr {
namespace {

// The sample game folder, loaded once for the tests that want real game data.
const GameData& sample_data() {
    // The three statics are initialised in this order on the first call, and the last one's
    // initialiser writes the files into dir and loads them into data, so it has to stay last.
    // Later calls reuse the result.
    static kit::TempDir dir;
    static GameData data;
    static bool loaded = [] {
        std::string error;
        if (!kit::write_game_files(dir.path(), kit::game_files(kit::sample_game()), error)) return false;
        GameFolder folder;
        return folder.open(dir.path().string()) && data.load(folder);
    }();
    // Checked on every call, so each test that uses the data reports a failed load, not just the
    // first one.
    EXPECT_TRUE(loaded);
    return data;
}

// The trace is active only while this function runs. Each note arrives as a string_view and is
// copied into a string, so the list stays valid after the action ends.
std::vector<std::string> record(const std::function<void()>& action) {
    std::vector<std::string> steps;
    ScopedWorldTrace trace([&](std::string_view step) { steps.emplace_back(step); });
    action();
    return steps;
}

template <typename P, typename... Args>
std::uint16_t add(World& world, Args&&... args) {
    // Held in a variable of the base type because add_process takes the pointer by reference; a
    // temporary of the derived type would not do.
    std::unique_ptr<Process> p = std::make_unique<P>(std::forward<Args>(args)...);
    return world.kernel.add_process(p);
}

// Runs long enough for the fade, the countdown and the sprite to end by themselves, while the
// camera stays for as long as it is wanted.
TEST(World, SampleGameRunsThreeHundredStepsAndTearsDown) {
    const GameData& data = sample_data();
    auto world = build_world(data);
    EXPECT_EQ(world->fonts.size(), kit::sample::font_count);
    // Something for the kernel to do: a fade, a countdown, a sprite and a camera.
    PaletteTransform grey;
    grey.build(1);
    add<FadeProcess>(*world, *world, PaletteTransform{}, grey, 40);
    add<DelayProcess>(*world, 100);
    add<SpriteProcess>(*world, *world, kit::sample::rock, 0, 3, 2, 2, 4200, 4200, 0);
    world->camera_move_to(4200, 4200, 0);
    for (int i = 0; i < 300; ++i) world->tick();
    // Each step makes two kernel passes, so 300 steps give 600 frames.
    EXPECT_EQ(world->kernel.frame, 600u);
    EXPECT_EQ(world->fade.current.coefficients, grey.coefficients);
    // Only the camera is left: the others ended and were deleted.
    EXPECT_EQ(world->kernel.process_count(), 1u);
    // Destroying the world must note exactly one step, the kernel's reset.
    const auto steps = record([&] { world.reset(); });
    EXPECT_EQ(steps, std::vector<std::string>{"kernel reset"});
}

TEST(World, ConstructionOrder) {
    // Nothing is loaded into the data: a world can be built over empty game data, and the order
    // does not depend on its contents.
    GameData data;
    std::unique_ptr<World> world;
    const auto steps = record([&] { world = build_world(data); });
    const std::vector<std::string> expected = {"members", "hooks",    "intrinsics", "party",
                                               "leveling", "creatures", "virtues",  "spells",
                                               "stages",  "npc_dialog", "turn_combat"};
    EXPECT_EQ(steps, expected);
    // The map and the usecode call back into the world through these base classes, so both must
    // point at this very world.
    EXPECT_EQ(world->map.hooks, static_cast<MapHooks*>(world.get()));
    EXPECT_EQ(world->usecode.host, static_cast<UsecodeHost*>(world.get()));
    EXPECT_TRUE(world->kernel.filter);  // installed by turn combat
}

TEST(World, StartValues) {
    kit::TestWorld t;
    const World& w = *t.world;
    EXPECT_FALSE(w.controls_responsive);
    EXPECT_FALSE(w.smooth_scroll);
    EXPECT_TRUE(w.click_text && w.movement_assist && w.easy_ledges);
    EXPECT_EQ(w.view_width, 320);
    EXPECT_EQ(w.view_height, 200);
    EXPECT_EQ(w.avatar_name, "Avatar");
    EXPECT_EQ(w.talk.bark_thinning_chance, 5);
    EXPECT_EQ(w.text_speed, 5);
    EXPECT_EQ(w.music_volume, 255);
    EXPECT_TRUE(w.speed_limit && w.music && w.sfx);
    EXPECT_FALSE(w.frame_skip);
    // The pointer starts in the middle of the 320 by 200 view: 160 and 100.
    EXPECT_EQ(w.interaction.pointer_x, 160);
    EXPECT_EQ(w.interaction.pointer_y, 100);
    for (const auto& b : w.interaction.buttons) EXPECT_EQ(b.state, 1);
    EXPECT_EQ(w.stitch.pending_seam_teleport.map, -1);
    EXPECT_EQ(w.stitch.last_inside.map, -1);
    EXPECT_EQ(w.saved_items.size(), 256u);
    EXPECT_EQ(w.fade.current.coefficients, PaletteTransform{}.coefficients);
    EXPECT_FALSE(w.fast_center_valid);
    // The virtues' defaults, in the order of their fields.
    const Virtues& v = *virtues_of(w);
    EXPECT_FALSE(v.enabled);
    EXPECT_EQ(v.maximum, 50);
    const std::vector<std::int32_t> deeds = {v.beyond_levels,         v.beyond_points,   v.beyond_times,
                                             v.invasion_kills,        v.invasion_points, v.murder_points,
                                             v.murder_times,          v.theft_points,    v.theft_times,
                                             v.broken_promise_points, v.deed_interval};
    EXPECT_EQ(deeds, (std::vector<std::int32_t>{3, 3, 3, 5, 5, 4, 10, 1, 10, 3, 30}));
    // Virtues keeps references to the world's interfaces; comparing addresses shows that they
    // refer to this world and not to another object.
    EXPECT_EQ(&v.objects, static_cast<WorldObjects*>(t.world.get()));
    EXPECT_EQ(&v.features, static_cast<WorldFeatures*>(t.world.get()));
}

// Builds the notes expected from one step. Only two entries depend on the state: "doors" needs
// both responsive controls and movement assist, and "animate" drops out while the kernel is
// paused. Everything else, both kernel passes included, is noted even in a paused step. A step
// added to or moved in the world's tick must be changed here too.
std::vector<std::string> step_order(bool responsive, bool assist, bool paused) {
    std::vector<std::string> order = {"party pre_tick",
                                      "turn_combat pre_tick",
                                      "kernel pass",
                                      "kernel pass",
                                      "void_rescue",
                                      "invasion",
                                      "item_powers",
                                      "party tick",
                                      "leveling tick",
                                      "creatures tick",
                                      "rock_flesh",
                                      "spells tick",
                                      "virtues tick",
                                      "stages tick",
                                      "npc_dialog check_end",
                                      "turn_combat tick",
                                      "fast area"};
    if (responsive && assist) order.push_back("doors");
    if (!paused) order.push_back("animate");
    for (const char* s : {"barks", "gumps", "sound"}) order.push_back(s);
    return order;
}

TEST(World, StepOrder) {
    struct Case {
        bool responsive, assist, paused;
    };
    // The first and third cases each lack one of the two conditions for the doors, the second has
    // both, and the last adds the pause.
    for (const Case c : {Case{false, true, false}, Case{true, true, false}, Case{true, false, false},
                         Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.responsive << c.assist << c.paused);
        kit::TestWorld t;
        t.world->controls_responsive = c.responsive;
        t.world->movement_assist = c.assist;
        // Any count above zero pauses the kernel; one is enough.
        t.world->kernel.pause_count = c.paused ? 1 : 0;
        EXPECT_EQ(record([&] { t.world->tick(); }), step_order(c.responsive, c.assist, c.paused));
    }
}

TEST(World, StepSkipsMissingFeatures) {
    kit::TestWorld t;
    t.world->party.reset();
    t.world->turn_combat.reset();
    // Turn combat installed this filter, so it is removed together with its owner before the
    // kernel runs again.
    t.world->kernel.filter = nullptr;
    const auto steps = record([&] { t.world->tick(); });
    // The two notes that normally come first, the pre_ticks of party and turn combat, are gone, so
    // the step opens with the kernel.
    EXPECT_EQ(steps.front(), "kernel pass");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "party tick"), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "turn_combat tick"), 0);
}

// Stand-ins for the item powers and the story's services that log each call.
struct PowersLog : ItemPowerHooks {
    std::vector<std::string>& log;
    explicit PowersLog(std::vector<std::string>& log) : log(log) {}
    void load_setting() override { log.emplace_back("powers setting"); }
    // The comma operator logs first and then yields false as the answer.
    bool on_use(std::uint16_t) override { return log.emplace_back("powers use"), false; }
    void tick() override { log.emplace_back("powers tick"); }
    void reset() override { log.emplace_back("powers reset"); }
};
struct StoryLog : StoryServiceHooks {
    std::vector<std::string>& log;
    explicit StoryLog(std::vector<std::string>& log) : log(log) {}
    void invasion_tick() override { log.emplace_back("invasion tick"); }
    void load_variant_settings() override { log.emplace_back("variant settings"); }
};

TEST(World, ServicesAreCalledInTheirPlaces) {
    const ScopedFixSwitches switches;  // the settings are read into process-wide switches
    kit::TestWorld t;
    World& w = *t.world;
    std::vector<std::string> log;
    w.item_powers = std::make_unique<PowersLog>(log);
    w.story_services = std::make_unique<StoryLog>(log);
    w.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"invasion tick", "powers tick"}));
    log.clear();
    w.load_settings();
    EXPECT_EQ(log, (std::vector<std::string>{"variant settings", "powers setting"}));
    log.clear();
    const std::uint16_t crate = t.place(5, 100, 100, 0);
    // Looking at the crate must not reach the item powers; only the use after it leaves an entry.
    w.call_usecode_event(crate, World::event_look);
    w.call_usecode_event(crate, World::event_use);
    EXPECT_EQ(log, (std::vector<std::string>{"powers use"}));
}

// The notes "invasion" and "item_powers" stay in the trace though there is no service behind them,
// while the note of the sound goes away with the sound. The arguments false and true match a fresh
// TestWorld's controls and movement assist.
TEST(World, StepWithoutSoundAndServicesKeepsTheirNotes) {
    const ScopedFixSwitches switches;
    kit::TestWorld t;
    t.world->sound.reset();
    t.world->item_powers.reset();
    t.world->story_services.reset();
    std::vector<std::string> expected = step_order(false, true, false);
    expected.pop_back();  // no sound to tick
    EXPECT_EQ(record([&] { t.world->tick(); }), expected);
    // The world's own calls of the sound and the services are skipped.
    const std::uint16_t crate = t.place(5, 100, 100, 0);
    t.add_actor(1, 1, 1000, 2000, 16);
    t.world->load_settings();
    fix_switches().bug_fixes = true;  // sparks and their sounds in place of the inversion
    EXPECT_NE(t.world->upkeep.screen_invert(1), 0);
    // These calls have no expectation of their own: the test passes if they return without
    // reaching for the removed parts.
    t.world->set_in_combat(1);
    t.world->clear_in_combat(1);
    t.world->call_usecode_event(crate, World::event_use);
}

// The world remembers the last centre and hands the map the old and the new one. The resting point
// 8192, 8192, 64 plus a shake of 3 and -2 gives 8195, 8190, 64; the shake leaves z alone.
TEST(World, FastAreaFollowsTheViewCentre) {
    kit::TestWorld t;
    World& w = *t.world;
    w.shake_x = 3;
    w.shake_y = -2;
    w.tick();
    // No Avatar: the resting point plus the shake; the first step passes it as both centres.
    const WorldPoint rest{8195, 8190, 64};
    EXPECT_EQ(w.map.last_fast_area_request.from, rest);
    EXPECT_EQ(w.map.last_fast_area_request.to, rest);
    EXPECT_EQ(w.map.last_fast_area_request.width, 320);
    t.add_actor(1, 1, 1000, 2000, 16);
    w.view_width = 640;
    w.tick();
    EXPECT_EQ(w.map.last_fast_area_request.from, rest);
    // The Avatar's 1000, 2000 plus the shake gives 1003, 1998, and the centre lies 20 above its z
    // of 16, at 36. The previous centre is still passed as the starting point.
    EXPECT_EQ(w.map.last_fast_area_request.to, (WorldPoint{1003, 1998, 36}));
    EXPECT_EQ(w.map.last_fast_area_request.width, 640);
    EXPECT_EQ(w.fast_center, (WorldPoint{1003, 1998, 36}));
}

TEST(World, ViewCentreOfCamera) {
    kit::TestWorld t;
    World& w = *t.world;
    t.add_actor(1, 1, 1000, 2000, 16);
    const std::uint16_t crate = t.place(5, 3000, 3000, 8);
    // A camera at a fixed point is the centre exactly as given, without the 20 added for a
    // followed item, and its position reads 0 because it follows none.
    w.camera_move_to(500, 600, 7);
    EXPECT_EQ(w.view_center(), (WorldPoint{500, 600, 7}));
    EXPECT_EQ(w.camera_position(), 0);
    w.camera_follow(crate);
    EXPECT_EQ(w.camera_position(), crate);
    // The crate stands at z 8, so the centre is at 28.
    EXPECT_EQ(w.view_center(), (WorldPoint{3000, 3000, 28}));
    // An Avatar that is not on the map is no centre.
    w.kernel.get_process(w.camera_pid)->terminate();
    w.unlink_item(1);
    EXPECT_EQ(w.view_center(), (WorldPoint{8192, 8192, 64}));
}

TEST(World, WithoutProcessesNothingStarts) {
    kit::TestWorld t;
    World& w = *t.world;
    t.set_shape(kit::sample::rock, 0, 0, 1, 1, 1, 0, 10);
    t.add_actor(1, 1, 1000, 2000, 16);
    t.add_actor(5, 1, 1200, 2000, 16);
    const std::uint16_t rock = t.place(kit::sample::rock, 3000, 3000, 40);
    // The actors and the rock are set up before the process factory goes, and the count is taken
    // after it, so that any process started by the calls below would show at the end.
    w.processes.reset();
    const std::size_t before = w.kernel.process_count();

    EXPECT_EQ(w.start_actor_anim(1, 0, 0, 1), 0);
    EXPECT_EQ(w.pathfind_to(1, 1100, 2000, 16, 0), 0);
    EXPECT_EQ(w.set_activity(5, 0), 0);
    w.set_in_combat(5);
    EXPECT_EQ(w.hurl_item(rock, 4, 0, 8, 2), 0);
    EXPECT_EQ(w.fall_item(rock), 0);
    EXPECT_EQ(w.talk.item_bark(1, "Hello"), 0);
    EXPECT_EQ(w.notify(), 0);
    EXPECT_EQ(w.start_fade(PaletteTransform{}, 10, 1), 0);
    EXPECT_EQ(w.upkeep.screen_invert(1), 0);
    w.camera_move_to(500, 600, 7);
    w.camera_follow(rock);
    w.camera_scroll_to(0, 0, 0, 4);
    EXPECT_EQ(w.camera_position(), 0);
    // None of the three camera calls left a camera behind, so the centre falls back to the Avatar:
    // z 16 plus 20 is 36.
    EXPECT_EQ(w.view_center(), (WorldPoint{1000, 2000, 36}));
    // Restoring a saved camera depends on the removed part, while a saved usecode process can
    // still be made without it.
    EXPECT_EQ(w.make_saved_process("camera"), nullptr);
    EXPECT_NE(w.make_saved_process("usecode"), nullptr);
    w.destroy_item_keep_contents(rock, true);
    w.tick();
    EXPECT_EQ(w.kernel.process_count(), before);
}

TEST(World, RandomDrawsFromOneGenerator) {
    kit::TestWorld t;
    // The same seed as the world's generator, so both give the same sequence as long as they draw
    // equally often.
    std::mt19937 reference(12345);
    // A range of one or less has only the answer 0 and must not use up a number, or all later
    // draws would shift.
    for (int n : {1, 0, -5}) EXPECT_EQ(t.world->random(n), 0);
    // The calls above drew nothing: the next draw is the generator's first output.
    EXPECT_EQ(t.world->random(1000), static_cast<std::int32_t>(reference() % 1000));
    EXPECT_EQ(t.world->random(2), static_cast<std::int32_t>(reference() % 2));
    EXPECT_EQ(t.world->random(7), static_cast<std::int32_t>(reference() % 7));
}

TEST(World, FontOutsideTheListIsTheDefault) {
    const World world(sample_data());
    const Font plain;
    // The two indexes just outside the list: one before its start and one past its end.
    for (int i : {-1, static_cast<int>(world.fonts.size())}) {
        EXPECT_EQ(world.font(i).shape(), nullptr);
        EXPECT_EQ(world.font(i).height(), plain.height());
    }
    EXPECT_EQ(world.font(0).shape(), sample_data().fonts.shape(0));
}

// The fonts are decoded once with the game data; every world over it reads the same ones.
TEST(World, WorldsShareTheGameDatasDecodedFonts) {
    const World first(sample_data());
    const World second(sample_data());
    ASSERT_EQ(sample_data().decoded_fonts.size(), sample_data().fonts.count());
    // Two empty lists could have equal data pointers, so the comparisons below mean something only
    // when there are fonts.
    ASSERT_FALSE(first.fonts.empty());
    // Equal addresses mean that the world looks at the game data's fonts and owns no copy, so the
    // game data must outlive it.
    EXPECT_EQ(first.fonts.data(), sample_data().decoded_fonts.data());
    EXPECT_EQ(second.fonts.data(), first.fonts.data());
    EXPECT_EQ(first.font(1).shape(), sample_data().fonts.shape(1));
    EXPECT_GT(first.font(1).height(), 0);
}

// The constructor makes no features (the game's set-up adds them): a load must not reach for one.
TEST(World, APlainWorldLoadsSavesWithoutItsFeatures) {
    World plain(sample_data());
    SaveWriter own;
    // Keeps what a load prints, to be shown if the test fails. Only one capture of stderr can be
    // open at a time, so each is closed before the next begins.
    testing::internal::CaptureStderr();
    const bool saved = plain.save_game(own, "plain");
    SaveReader own_in(own.bytes());
    const bool loaded = saved && plain.load_game(own_in);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(saved && loaded) << log;

    // A damaged image empties the world again, which reaches for every feature once more.
    std::vector<std::uint8_t> cut = own.bytes();
    // Dropping the last 8 bytes leaves an image that starts well and breaks off near its end.
    cut.resize(cut.size() - 8);
    SaveReader cut_in(cut);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plain.load_game(cut_in));
    // A result of 0 from rfind with position 0 means that the text starts with this message; which
    // section is named does not matter.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("load: bad data in section ", 0), 0u);
    EXPECT_EQ(plain.objects.object_count(), 0u) << "a failed load leaves the world empty";

    // A built world's image reads into a plain one as far as the plain one can keep it.
    std::unique_ptr<World> full = build_world(sample_data());
    SaveWriter full_out;
    ASSERT_TRUE(full->save_game(full_out, "full"));
    SaveReader full_in(full_out.bytes());
    testing::internal::CaptureStderr();
    // This load follows a failed one in the same world, so it also shows that an emptied world can
    // be filled again.
    const bool full_loaded = plain.load_game(full_in);
    const std::string full_log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(full_loaded) << full_log;
}

TEST(World, PartyTestsNeedTheFeatureOn) {
    kit::TestWorld t;
    World& w = *t.world;
    // The Avatar, number 1, is not listed and still counts as one of the party once the feature is
    // on. Being listed is not enough while it is off.
    w.party->members = {5};
    EXPECT_FALSE(w.in_same_party(1, 5));
    EXPECT_FALSE(w.party_lets_pass(1, 5));
    w.party->enabled = true;
    EXPECT_TRUE(w.in_same_party(1, 5));
    EXPECT_TRUE(w.party_lets_pass(5, 1));
    // An actor is not in a party with itself, and 6 is no member.
    EXPECT_FALSE(w.in_same_party(5, 5));
    EXPECT_FALSE(w.in_same_party(1, 6));
    w.party.reset();
    EXPECT_FALSE(w.in_same_party(1, 5));
}

// The object is destroyed through one interface of the world and looked up through another; both
// must work on the same table.
TEST(World, ObjectExistsAnswersForTheTable) {
    kit::TestWorld t;
    const std::uint16_t id = t.place(5, 100, 100, 0);
    UsecodeHost& host = *t.world;
    EXPECT_TRUE(host.object_exists(id));
    MapHooks& hooks = *t.world;
    hooks.destroy_object(id);
    EXPECT_FALSE(host.object_exists(id));
}

}  // namespace
}  // namespace vr
