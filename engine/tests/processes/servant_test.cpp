// The aerial servant: its configuration file, the foes it takes, the hook in the spell's script, and
// its life from the summoning to the vanishing, through a save.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/intrinsic_calls.h"
#include "kit/loaded_sample.h"
#include "kit/log_capture.h"
#include "kit/world_fixture.h"
#include "processes/servant.h"
#include "samples/temp_dir.h"
#include "usecode/uc_process.h"
#include "world/actor.h"

namespace vr {
namespace {

using servant::Config;
using servant::ServantProcess;

// Puts the built-in configuration back after a test that changes it.
struct ConfigGuard {
    // The copy is taken by the member initializer, which runs before the constructor body puts the
    // defaults in, so whatever was set before the guard is what comes back.
    Config saved = servant::config();
    ConfigGuard() { servant::config() = Config{}; }
    ~ConfigGuard() { servant::config() = saved; }
};

// Each parse is compared as a whole Config against one built by hand, so a key that wrongly
// changed some other field would fail too.
TEST(ServantConfig, KeysAreTakenByTypeAndRangesChecked) {
    ConfigGuard guard;
    Config expected;
    std::string error;
    // The parse succeeds although "speed" is a fraction, "dex" a text and "other" an unknown key:
    // none of the three leaves a trace in the configuration.
    ASSERT_TRUE(servant::parse_config(R"({"hp": 9, "damage": [3, 3], "speed": 2.5, "dex": "x", "name": "Imp",
                                          "strikes": 0, "fights": false, "shape": 400, "other": 1})",
                                      error));
    expected.hp = 9;
    expected.damage_min = expected.damage_max = 3;
    expected.name = "Imp";
    expected.strikes = 0;
    expected.fights = false;
    expected.shape = 400;
    EXPECT_EQ(servant::config(), expected) << "a float or a text where an integer belongs keeps the default";
    // Neither a damage list of three numbers nor a hover too large for 32 bits is an error or has
    // an effect. The hp of 9 from the parse before is gone as well.
    ASSERT_TRUE(servant::parse_config(R"({"damage": [1, 2, 3], "hover": 99999999999})", error));
    EXPECT_EQ(servant::config(), Config{}) << "every load starts from the defaults";

    struct Bad {
        const char* text;
        const char* error;
    };
    // The ranges at their edges: zero is refused for hp, speed, duration and strike_interval,
    // while strikes may be 0, as above, but not -1. Damage may not start below 0 nor run downward,
    // as [4, 2] does. A wrong type is an error for "shape", unlike for "dex" above.
    for (const Bad& b : {Bad{"[1, 2]", "servant.json: expected an object"},
                         Bad{"{\"hp\": ", "servant.json: expected an object"},
                         Bad{R"({"damage": [4, 2]})", "servant.json: a value is out of range"},
                         Bad{R"({"damage": [-1, 2]})", "servant.json: a value is out of range"},
                         Bad{R"({"hp": 0})", "servant.json: a value is out of range"},
                         Bad{R"({"strikes": -1})", "servant.json: a value is out of range"},
                         Bad{R"({"speed": 0})", "servant.json: a value is out of range"},
                         Bad{R"({"duration": 0})", "servant.json: a value is out of range"},
                         Bad{R"({"strike_interval": 0})", "servant.json: a value is out of range"},
                         Bad{R"({"fights": 1})", "servant.json: \"fights\" is not true or false"},
                         Bad{R"({"shape": "big"})", "servant.json: \"shape\" is not a whole number"},
                         Bad{R"({"name": 5})", "servant.json: \"name\" is not a text"},
                         Bad{R"({"damage": [1, "2"]})",
                             "servant.json: \"damage\" holds something other than whole numbers"}}) {
        // 7 is neither the default, which is 2, nor a value in the texts, so a parser that reset
        // or half filled the configuration before it failed would show here.
        servant::config().hp = 7;
        // Cleared so that the message of the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(servant::parse_config(b.text, error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
        EXPECT_EQ(servant::config().hp, 7) << "a failed load keeps the configuration: " << b.text;
    }
}

TEST(ServantConfig, TheFileIsReadWholeOrNamedInTheError) {
    ConfigGuard guard;
    kit::TempDir dir;
    const std::string path = (dir.path() / "servant.json").string();
    std::string error;
    EXPECT_FALSE(servant::load_config(path, error));
    EXPECT_EQ(error, "cannot read " + path);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // load_config opens the file.
    std::ofstream(path) << R"({"strikes": 2})";
    EXPECT_TRUE(servant::load_config(path, error));
    EXPECT_EQ(servant::config().strikes, 2);
}

// Avatar, foe and friend stand in a line along x. The guard is a member, so the defaults hold once
// the world is built, and a test that wants other values must set them after that. They are put
// back when the world goes.
struct ServantWorld : kit::TestWorld {
    ConfigGuard guard;
    static constexpr std::uint16_t foe_id = 10, friend_id = 11;

    ServantWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        Actor& foe = add_actor(foe_id, 77, 1400, 1000, 16);
        foe.hit_points = 30;
        // Being in combat with the Avatar as target is what makes this actor a foe; without the
        // flag valid_target refuses it.
        foe.actor_flags = actor_flag::in_combat;
        foe.target = 1;
        add_actor(friend_id, 78, 900, 1000, 0);
    }
    Actor& actor(std::uint16_t id) { return *world->objects.find(id)->as_actor(); }
    // Looks through process ids 1 to 1999 anew on each call and gives null when no servant process
    // is left, so callers can ask after the process has ended, when an older pointer to it must
    // not be used.
    ServantProcess* process() {
        for (std::uint16_t pid = 1; pid < 2000; ++pid)
            if (auto* p = process_as<ServantProcess>(world->kernel.get_process(pid))) return p;
        return nullptr;
    }
    // Steps until the servant's process ends (at most `limit` steps); the log.
    std::string run_out(int limit) {
        kit::LogCapture log;
        // The process is looked up before each step, so the loop stops as soon as it is gone.
        // Reaching the limit is not reported here: callers check process() themselves.
        for (int i = 0; i < limit && process(); ++i) steps(1);
        return log.text();
    }
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Follows one servant through its whole life with the default configuration. The foe starts 400
// units away along x, so the flight takes many steps and can be checked before the first strike.
TEST(AerialServant, IsSummonedAboveTheAvatarFliesToTheFoeStrikesAndVanishes) {
    ServantWorld w;
    ServantProcess* p = w.start<ServantProcess>(*w.world, *w.world, *w.world, ServantWorld::foe_id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 0x26A);
    std::uint16_t servant = 0;
    {
        kit::LogCapture summoning;
        w.steps(1);
        // The id is copied because p is not valid once the process has ended, and the checks after
        // run_out still need it.
        servant = p->servant;
        ASSERT_NE(servant, 0);
        EXPECT_EQ(summoning.lines(), std::vector<std::string>{"aerial servant: summoned (actor " +
                                                              std::to_string(servant) + ") against 10"});
    }
    const Actor& made = w.actor(servant);
    EXPECT_EQ(made.shape, 481);
    EXPECT_EQ(made.name, "Aerial Servant");
    EXPECT_EQ(std::tuple(made.hit_points, made.strength, made.dexterity, made.intelligence),
              std::tuple(2, 1, 20, 1));
    // The servant starts at the Avatar's x and y but 45 higher, as the Avatar stands at z 0.
    EXPECT_EQ(std::tuple(made.x, made.y, made.z), std::tuple(1000, 1000, 45));
    EXPECT_EQ(p->state, ServantProcess::flying);

    w.steps(1);
    EXPECT_EQ(std::tuple(made.x, made.y), std::tuple(1010, 1000)) << "ten units a run toward the foe";
    const std::string log = w.run_out(400);
    EXPECT_EQ(w.process(), nullptr);
    EXPECT_EQ(count_of(log, "aerial servant: strike "), 4) << log;
    EXPECT_NE(log.find("aerial servant: strike 4 on 10 for "), std::string::npos);
    EXPECT_EQ(w.world->objects.find(servant), nullptr) << "the servant is gone with its process";
    const Actor& foe = w.actor(ServantWorld::foe_id);
    // Four strikes of 2 to 4 points each take 8 to 16 from the foe's 30, which leaves 14 to 22.
    EXPECT_LE(foe.hit_points, 30 - 4 * 2);
    EXPECT_GE(foe.hit_points, 30 - 4 * 4);
    EXPECT_EQ(foe.target, servant) << "the foe turns on the servant";
}

// Three endings, each in a world of its own so that the changed configuration of one does not
// reach the next.
TEST(AerialServant, EndsEarlyWhenTheFoeFallsOrTheServantIsStruckDown) {
    {
        ServantWorld w;
        // With both ends of the range equal the damage is no longer random, and one strike must
        // leave exactly 30 - 3 = 27.
        servant::config().damage_min = servant::config().damage_max = 3;
        ServantProcess* p = w.start<ServantProcess>(*w.world, *w.world, *w.world, ServantWorld::foe_id);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 200 && p->strikes_done == 0; ++i) w.steps(1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(w.actor(ServantWorld::foe_id).hit_points, 27) << "exactly the fixed damage";
        // Only the flag is set and the foe keeps its 27 hit points, so it is the flag that makes
        // the servant give up with strikes still to come.
        w.actor(ServantWorld::foe_id).actor_flags |= actor_flag::dead;
        w.steps(1);
        EXPECT_EQ(p->state, ServantProcess::vanishing);
        EXPECT_EQ(w.actor(p->servant).actor_flags & 0x1, 0x1u);
        w.run_out(40);
        EXPECT_EQ(w.process(), nullptr);
    }
    {
        ServantWorld w;
        ServantProcess* p = w.start<ServantProcess>(*w.world, *w.world, *w.world, ServantWorld::foe_id);
        testing::internal::CaptureStderr();
        // Enough to summon the servant and start its flight, but far too few to cross 400 units at
        // ten a step, so the blow meets it before any strike.
        w.steps(3);
        testing::internal::GetCapturedStderr();
        w.actor(p->servant).actor_flags |= actor_flag::dead;
        // A second capture, so that the summoning line is left out and the text can be compared
        // whole.
        testing::internal::CaptureStderr();
        w.steps(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "aerial servant: dispelled by a blow\n");
        EXPECT_EQ(p->state, ServantProcess::vanishing);
        // The process takes the dead flag off again when it turns to vanishing.
        EXPECT_EQ(w.actor(p->servant).actor_flags & actor_flag::dead, 0u);
    }
    {
        ServantWorld w;
        servant::config().strikes = 0;
        w.start<ServantProcess>(*w.world, *w.world, *w.world, ServantWorld::foe_id);
        const std::string log = w.run_out(200);
        EXPECT_EQ(w.process(), nullptr);
        // The bare word is searched for, so any log line that speaks of a strike would count.
        EXPECT_EQ(count_of(log, "strike"), 0) << "no strikes: it vanishes on arrival";
        EXPECT_EQ(w.actor(ServantWorld::foe_id).hit_points, 30);
    }
}

// Each case after the first changes one condition and must leave the script running with no
// servant made: the offset, the setting or the target.
TEST(AerialServant, TheSpellsWeightCheckOnAFoeSummonsInsteadOfTheScript) {
    struct Case {
        const char* what;
        std::uint16_t target;
        std::uint16_t offset;
        bool fights;
        bool summons;
    };
    for (const Case c : {Case{"a foe", ServantWorld::foe_id, 0x1093, true, true},
                         Case{"another place in the script", ServantWorld::foe_id, 0x1094, true, false},
                         Case{"the feature off", ServantWorld::foe_id, 0x1093, false, false},
                         Case{"a friend", ServantWorld::friend_id, 0x1093, true, false},
                         Case{"the Avatar", 1, 0x1093, true, false}}) {
        ServantWorld w;
        w.world->party->enabled = true;
        w.world->party->members = {ServantWorld::friend_id};
        // The friend gets the same combat flag and target as the foe, so only its place in the
        // party can make the summoning refuse it.
        w.actor(ServantWorld::friend_id).actor_flags = actor_flag::in_combat;
        w.actor(ServantWorld::friend_id).target = 1;
        servant::config().fights = c.fights;
        UCProcess script(w.world->usecode, 1430, c.offset, false, {}, {});
        script.code_class = 1430;
        testing::internal::CaptureStderr();
        EXPECT_EQ(servant::summon(*w.world, *w.world, *w.world, script, c.target), c.summons) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        // The script is asked to end only when the servant takes its place; otherwise it must go
        // on as before.
        EXPECT_EQ(script.terminate_requested, c.summons) << c.what;
        EXPECT_EQ(w.process() != nullptr, c.summons) << c.what;
        if (c.summons) {
            EXPECT_EQ(log, "aerial servant: cast on hostile 10, the fighting servant instead of the refusal\n");
        }
    }
}

TEST(AerialServant, TheWeightIntrinsicAnswersZeroWhenTheServantIsSummoned) {
    for (const bool in_spell : {true, false}) {
        ServantWorld w;
        // Shape 77 needs a weight other than zero here, or the answer outside the spell could not
        // be told from the zero of a summoning.
        w.set_shape(77, 0, 0, 1, 1, 1, 0, 9);
        UCProcess script(w.world->usecode, 1430, in_spell ? 0x1093 : 0x1000, false, {}, {});
        script.code_class = 1430;
        testing::internal::CaptureStderr();
        // The calling script is handed over as well, since its class and offset decide whether the
        // intrinsic summons or just weighs.
        const std::uint16_t weight = kit::call_intrinsic(
            w.world->usecode, 0x2C, kit::ArgBytes{}.item(ServantWorld::foe_id).bytes, &script);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(weight == 0, in_spell);
        EXPECT_EQ(w.process() != nullptr, in_spell);
    }
}

// One actor is changed step by step, and each refusal is followed by a repair of what caused it,
// so that every check fails for one reason only.
TEST(AerialServant, AFoeIsOneThatFightsTheParty) {
    ServantWorld w;
    Actor& foe = w.actor(ServantWorld::foe_id);
    EXPECT_TRUE(servant::valid_target(*w.world, *w.world, ServantWorld::foe_id));
    // The target is still the Avatar, so this shows that a target without the combat flag is not
    // enough.
    foe.actor_flags = 0;
    EXPECT_FALSE(servant::valid_target(*w.world, *w.world, ServantWorld::foe_id)) << "a bystander";
    foe.alignment = 1;
    foe.actor_flags = actor_flag::in_combat;
    EXPECT_TRUE(servant::valid_target(*w.world, *w.world, ServantWorld::foe_id));
    foe.actor_flags |= actor_flag::dead;
    EXPECT_FALSE(servant::valid_target(*w.world, *w.world, ServantWorld::foe_id));
    foe.actor_flags = actor_flag::in_combat;
    foe.shape = 481;
    EXPECT_FALSE(servant::valid_target(*w.world, *w.world, ServantWorld::foe_id)) << "another servant";
    // The shape goes back first; otherwise the next refusal could still come from the servant's
    // shape.
    foe.shape = 77;
    w.world->unlink_item(ServantWorld::foe_id);
    EXPECT_FALSE(servant::valid_target(*w.world, *w.world, ServantWorld::foe_id)) << "off the map";
    EXPECT_FALSE(servant::valid_target(*w.world, *w.world, 999));
}

TEST(AerialServant, AServantInFlightGoesOnAfterASaveAndALoad) {
    ConfigGuard guard;
    const GameData& data = kit::loaded_sample_world();
    auto first = build_world(data);
    testing::internal::CaptureStderr();
    first->new_game();
    first->tick();
    const Item& avatar = *first->objects.avatar_item();
    const std::uint16_t foe_id = first->create_monster(77, 0);
    // At ten units a step, five ticks cover at most 50 of these 300 units, so the save is made in
    // mid-flight with all strikes still to come.
    first->move_item(foe_id, avatar.x + 300, avatar.y, avatar.z, false);
    Actor& foe = *first->objects.find(foe_id)->as_actor();
    foe.hit_points = 30;
    auto owned = std::make_unique<ServantProcess>(*first, *first, *first, foe_id);
    // The reference stays good after the moves below, as they hand on ownership and leave the
    // object where it is.
    ServantProcess& p = *owned;
    // add_process is given a named pointer to the base class, so the owner has to be converted
    // first.
    std::unique_ptr<Process> process = std::move(owned);
    const std::uint16_t pid = first->kernel.add_process(process);
    ASSERT_NE(pid, 0);
    for (int i = 0; i < 5; ++i) first->tick();
    ASSERT_EQ(p.state, ServantProcess::flying);
    SaveWriter out;
    first->save_game(out, "servant");
    const std::vector<std::uint8_t> image = out.take();

    auto second = build_world(data);
    SaveReader in(image.data(), image.size());
    const bool loaded = second->load_game(in);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << log;
    auto* again = process_as<ServantProcess>(second->kernel.get_process(pid));
    ASSERT_NE(again, nullptr);
    // The first world is not ticked after the save, so p still holds the values that were written.
    EXPECT_EQ(std::tuple(again->state, again->target, again->servant, again->frame_counter),
              std::tuple(p.state, p.target, p.servant, p.frame_counter));
    const std::uint16_t servant = again->servant;
    ASSERT_NE(second->objects.find(servant), nullptr);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 400 && second->kernel.get_process(pid); ++i) second->tick();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(second->kernel.get_process(pid), nullptr);
    // The full four, since none was struck before the save.
    EXPECT_EQ(count_of(log, "aerial servant: strike "), 4) << log;
    EXPECT_EQ(second->objects.find(servant), nullptr);

    // A record of a state the process never has is damage.
    std::vector<std::uint8_t> bad_state;
    {
        SaveWriter record;
        // The process it pointed to has ended by now.
        again = nullptr;
        // This process is never given to the kernel; it serves only to write a record with a state
        // that play does not produce.
        ServantProcess sample(*second, *second, *second, foe_id);
        sample.state = 7;
        sample.save(record);
        bad_state = record.take();
    }
    ServantProcess reader(*second, *second, *second, 0);
    SaveReader bad(bad_state.data(), bad_state.size());
    reader.load(bad);
    // The reader itself is marked bad, which is how load reports the damaged record.
    EXPECT_TRUE(bad.bad());
}

}  // namespace
}  // namespace vr
