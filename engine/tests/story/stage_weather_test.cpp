// The clearing weather, skipped lightning with its silent thunder, hushed sounds, ambience and music.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/sound_player.h"
#include "stage_world.h"

namespace vr {
namespace {

// Checks what the stage does to the weather, the sounds and the music of a map. The fixture swaps
// the world's sound player for a spy that passes calls on and notes those that started, so a
// silenced sound shows as a missing note. The rules are loaded as JSON, stage, peace, map and hour
// are set, and the stages are then asked directly or driven through tick(), which counts the
// silences and waits. The weather rules hold for class 1393 on map 4.
constexpr std::uint16_t weather_class = 1393;
constexpr std::uint32_t weather_map = 4;

// The world's own sound player, noting every sound that it really started.
struct SpySound : SoundPlayer {
    using SoundPlayer::SoundPlayer;
    bool play_sfx(std::int32_t sound, std::int32_t priority, std::uint16_t item, std::int32_t loops,
                  std::int32_t volume, std::uint32_t pitch, std::uint8_t group) override {
        // The real player decides first, and it lets the stages silence the sound; noting the call
        // before that would count sounds nobody heard.
        const bool started = SoundPlayer::play_sfx(sound, priority, item, loops, volume, pitch, group);
        if (started) played.push_back({sound, volume, priority});
        return started;
    }
    struct Played {
        // The order is sound, volume, priority, unlike the arguments of play_sfx. All three have
        // the same type, so a mix-up in the braces above would compile.
        std::int32_t sound, volume, priority;
    };
    std::vector<Played> played;
};

class StageWeather : public testing::Test {
protected:
    StageWeather() {
        auto spy = std::make_unique<SpySound>(*w.world, *w.world, *w.world, *w.world, *w.world);
        // The world takes ownership below; this plain pointer stays good only while the world
        // keeps this player.
        sound = spy.get();
        w.world->sound = std::move(spy);
        w.on_map(weather_map);
        w.at_hour(3);  // neither night nor morning
    }
    void data(const std::string& text) {
        std::string error;
        ASSERT_TRUE(w.stages.parse(text, "", error)) << error;
    }
    // The entry k of the tint cleared by a.
    static std::int32_t cleared(std::size_t k, double a) {
        PaletteTransform tint;
        tint.build(3);
        const PaletteTransform identity;
        return static_cast<std::int32_t>(
            std::round(tint.coefficients[k] + a * (identity.coefficients[k] - tint.coefficients[k])));
    }
    void expect_cleared_by(double a) {
        const PaletteTransform t = w.stages.weather_transform();
        for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(t.coefficients[k], cleared(k, a)) << k;
    }

    kit::StageWorld w;
    SpySound* sound = nullptr;
};

TEST_F(StageWeather, TheTintClearsByStageWeightAndMorning) {
    data(R"({"weather": {"maps": [{"map": 4, "weight": 0.5}]}})");
    w.total(40);
    // Stage 2 clears by 0.6, and the map's weight of 0.5 halves it.
    EXPECT_FLOAT_EQ(w.stages.weather_clear(), 0.3f);
    expect_cleared_by(0.3f);
    w.at_hour(1);
    // From stage 2 a morning clears the tint wholly, whatever the weight.
    EXPECT_EQ(w.stages.weather_clear(), 1.0f);
    PaletteTransform out;
    w.stages.look_transform(out);
    EXPECT_EQ(out.coefficients, PaletteTransform{}.coefficients) << "a clear morning is the identity";
    w.total(20);
    // Still morning, but stage 1 has no clear mornings: 0.35 x 0.5 = 0.175.
    EXPECT_FLOAT_EQ(w.stages.weather_clear(), 0.175f);

    PaletteTransform tint;
    tint.build(3);
    w.on_map(5);
    EXPECT_EQ(w.stages.weather_clear(), 0.0f);
    // A map without a weather rule keeps the full tint, and so does the listed map once the
    // virtues are off.
    EXPECT_EQ(w.stages.weather_transform().coefficients, tint.coefficients);
    w.on_map(weather_map);
    w.virtues.enabled = false;
    EXPECT_EQ(w.stages.weather_transform().coefficients, tint.coefficients);
}

TEST_F(StageWeather, TheTickRefreshesTheTintEveryThirtyTicks) {
    data(R"({"weather": {"maps": [{"map": 4}]}})");
    w.total(60);
    // The screen starts with the uncleared tint 3 as its base, so the refresh has something to
    // change.
    w.world->fade.look_index = 3;
    w.world->fade.base.build(3);
    for (int i = 0; i < 29; ++i) w.stages.tick();
    EXPECT_EQ(w.world->fade.fade_pid, 0);
    // The thirtieth tick sets the cleared tint as the new base and starts a fade to it; stage 3
    // clears by 0.85 here.
    w.stages.tick();
    expect_cleared_by(0.85f);
    EXPECT_EQ(w.world->fade.base.coefficients, w.stages.weather_transform().coefficients);
    EXPECT_NE(w.world->fade.fade_pid, 0);
}

TEST_F(StageWeather, ThunderAfterASkippedFlashStaysSilentForNinetyTicks) {
    data(R"({"weather": {"maps": [{"map": 4}], "skip_flash": [0, 1, 1, 1]}})");
    w.total(20);
    EXPECT_TRUE(w.stages.skip_lightning(weather_class));
    for (int i = 0; i < 89; ++i) w.stages.tick();
    // 89 ticks after the skipped flash the silence still holds. The 89 passed here is the number
    // of a thunder sound and has nothing to do with the ticks.
    EXPECT_FALSE(sound->play_sfx(89, 50, 0, 0, 255, 0, 0));
    EXPECT_TRUE(sound->play_sfx(90, 50, 0, 0, 255, 0, 0)) << "not thunder";
    w.stages.tick();
    EXPECT_TRUE(sound->play_sfx(89, 50, 0, 0, 255, 0, 0));
    // Sound 90 and the second thunder; the silenced thunder left no note.
    ASSERT_EQ(sound->played.size(), 2u);
    EXPECT_EQ(sound->played[1].sound, 89);

    // Another class's flash is never skipped, yet it ends the silence.
    EXPECT_TRUE(w.stages.skip_lightning(weather_class));
    // True means that the sound is to be silenced; 91 is a thunder sound too.
    EXPECT_TRUE(w.stages.filter_sfx(91));
    EXPECT_FALSE(w.stages.skip_lightning(7));
    EXPECT_FALSE(w.stages.filter_sfx(91));
}

TEST_F(StageWeather, FlashesAreSkippedOnlyWhereAndWhenTheRulesSay) {
    // The chance of 1 at stage 0 is there to show that stage 0 skips nothing even so.
    data(R"({"weather": {"maps": [{"map": 4}], "skip_flash": [1, 0, 0, 0]}})");
    w.total(20);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(w.stages.skip_lightning(weather_class)) << "chance 0 at stage 1";
    w.at_hour(1);
    EXPECT_FALSE(w.stages.skip_lightning(weather_class)) << "mornings clear from stage 2";
    w.total(40);
    // The chance at stage 2 is 0, so it is the clear morning that skips the flash.
    EXPECT_TRUE(w.stages.skip_lightning(weather_class));
    w.total(0);
    EXPECT_FALSE(w.stages.skip_lightning(weather_class)) << "stage 0";
    w.total(60);
    w.on_map(5);
    EXPECT_FALSE(w.stages.skip_lightning(weather_class)) << "no weather on the map";
}

TEST_F(StageWeather, HushedSoundsFollowThePeaceAlone) {
    data(R"({"hush": {"maps": [4], "sfx": [30]}, "peace": {"steps": [{"peace": 1, "one_in": 3}]}})");
    w.peace(1);
    std::vector<bool> silent;
    for (int i = 0; i < 6; ++i) silent.push_back(w.stages.filter_sfx(30));
    // The same count as for eggs: one in 3 silences the third and the sixth call.
    EXPECT_EQ(silent, (std::vector<bool>{false, false, true, false, false, true})) << "even at stage 0";
    // The calls are counted under a key whose low part is the sound, 0x1E = 30.
    EXPECT_EQ(w.stages.hatch_counts[0xFFFF00000000001Eu], 6u);
    EXPECT_FALSE(w.stages.filter_sfx(31));
    w.on_map(5);
    EXPECT_FALSE(w.stages.filter_sfx(30));
    w.on_map(weather_map);
    w.virtues.enabled = false;
    EXPECT_FALSE(w.stages.filter_sfx(30));
}

TEST_F(StageWeather, AmbienceComesAfterItsFirstWaitThenEveryHalfToOneAndAHalfTimes) {
    data(
        R"({"ambience": [{"maps": [4], "sfx": [12, 13], "chance": [0, 1, 1, 1], "every": 240, "volume": 70}]})");
    w.total(20);
    std::vector<std::uint32_t> at;
    for (int i = 0; i < 3000; ++i) {
        // The spy's list growing during a tick marks the tick at which an ambient sound started.
        const std::size_t before = sound->played.size();
        w.stages.tick();
        if (sound->played.size() > before) at.push_back(w.stages.tick_count);
    }
    // Even the longest waits leave room for five: 241 + 4 x 360 = 1681 ticks out of 3000.
    ASSERT_GE(at.size(), 5u);
    EXPECT_GE(at[0], 2u);
    // The bounds 2 and 241 fit a first wait of 1 to 240 ticks counted from tick 1; the later gaps
    // run from 240 x 0.5 to 240 x 1.5.
    EXPECT_LE(at[0], 241u);
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 120u);
        EXPECT_LE(at[i] - at[i - 1], 360u);
    }
    for (const SpySound::Played& p : sound->played) {
        EXPECT_TRUE(p.sound == 12 || p.sound == 13);
        EXPECT_EQ(p.volume, 70);
        EXPECT_EQ(p.priority, 48);
    }
}

TEST_F(StageWeather, AmbienceWaitsForItsNightAndItsPeace) {
    data(R"({"ambience": [{"maps": [4], "sfx": [12], "chance": [1, 1, 1, 1], "every": 10, "when": "night"},
                          {"maps": [4], "sfx": [14], "chance": [1, 1, 1, 1], "every": 10, "min_peace": 2}]})");
    w.total(20);
    w.peace(1);
    // Twenty times the interval at a chance of 1, so silence can come only from the two
    // conditions.
    for (int i = 0; i < 200; ++i) w.stages.tick();
    EXPECT_TRUE(sound->played.empty()) << "day, and one peace mark only";
    w.peace(2);
    w.at_hour(5);
    for (int i = 0; i < 200; ++i) w.stages.tick();
    int twelve = 0, fourteen = 0;
    // Picks the counter to raise; the data has only sounds 12 and 14, so anything but 12 is 14.
    for (const SpySound::Played& p : sound->played) (p.sound == 12 ? twelve : fourteen) += 1;
    EXPECT_GT(twelve, 0);
    EXPECT_GT(fourteen, 0);
}

TEST_F(StageWeather, MusicIsSwappedFromItsStageOnItsMaps) {
    data(
        R"({"music": [{"maps": [4], "track": 9, "to": 20}, {"maps": [4], "track": 9, "to": 30, "from_stage": 1}]})");
    w.total(40);
    // The first swap names no stage and so waits for stage 3; at stage 2 it is passed over for the
    // second.
    EXPECT_EQ(w.stages.swap_music(9), 30) << "the first swap that applies";
    data(R"({"music": [{"maps": [4], "track": 9, "to": 20}]})");
    EXPECT_EQ(w.stages.swap_music(9), 9) << "from stage 3 only";
    w.total(60);
    EXPECT_EQ(w.stages.swap_music(9), 20);
    EXPECT_EQ(w.stages.swap_music(0), 0);
    w.on_map(5);
    EXPECT_EQ(w.stages.swap_music(9), 9);
    w.on_map(weather_map);
    w.virtues.enabled = false;
    EXPECT_EQ(w.stages.swap_music(9), 9);

    // The world's sound player plays the swapped track.
    w.virtues.enabled = true;
    // Needs the virtues on, stage 3 and map 4, all in place by now: the player asks for the swap
    // itself and keeps track 20.
    sound->set_map_music(9);
    EXPECT_EQ(sound->map_music, 20);
}

}  // namespace
}  // namespace vr
