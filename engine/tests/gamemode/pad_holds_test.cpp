#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemode/pad_holds.h"

namespace vr {
namespace {

// Back and Start: a press let go before the long hold is a short press; held past it, the long
// press fires once and the release then does nothing. Each step is "press", "hold" (the button still
// down at that update) or "release", at a game update.
TEST(PadHolds, ALongPressFiresOnceAndUsesUpTheRelease) {
    struct Step {
        const char* what;
        std::int64_t frame;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string fired;  // one letter a step: L a long press, S a short release, - nothing
    };
    const std::int64_t long_hold = PadHolds::kLongHold;
    const Case cases[] = {
        {"a quick press", {{"press", 10}, {"hold", 20}, {"release", 21}}, "--S"},
        {"held to the mark", {{"press", 10}, {"hold", 10 + long_hold}, {"release", 50}}, "--S"},
        {"held past it", {{"press", 10}, {"hold", 11 + long_hold}, {"hold", 60}, {"release", 61}}, "-L--"},
        {"a release without a press", {{"release", 5}}, "-"},
        {"a hold let go at once", {{"press", 0}, {"release", 40}, {"hold", 80}}, "-S-"},
        {"a fresh press after a long one",
         {{"press", 0}, {"hold", 40}, {"release", 41}, {"press", 50}, {"release", 52}},
         "-L--S"},
    };
    for (const Case& c : cases)
        for (const bool start : {false, true}) {
            PadHolds holds;
            std::string fired;
            for (const Step& s : c.steps) {
                const std::string what = s.what;
                char got = '-';
                if (what == "press") {
                    start ? holds.press_start(s.frame) : holds.press_back(s.frame);
                } else if (what == "hold") {
                    if (start ? holds.start_long_press(s.frame, true) : holds.back_long_press(s.frame, true))
                        got = 'L';
                } else if (start ? holds.release_start() : holds.release_back()) {
                    got = 'S';
                }
                fired += got;
            }
            EXPECT_EQ(fired, c.fired) << c.name << (start ? " (Start)" : " (Back)");
        }
}

// A button let go counts as held no longer, whatever the update.
TEST(PadHolds, OnlyAHeldButtonMakesALongPress) {
    PadHolds holds;
    holds.press_back(0);
    EXPECT_FALSE(holds.back_long_press(100, false));
    EXPECT_TRUE(holds.back_long_press(100, true));
}

// LB let go opens the paperdoll only when no combination used it; a lost controller lets every
// hold go unused.
TEST(PadHolds, LbAloneOrWithACombination) {
    PadHolds holds;
    EXPECT_FALSE(holds.release_lb()) << "never pressed";
    holds.press_lb();
    EXPECT_TRUE(holds.lb_held());
    EXPECT_TRUE(holds.release_lb());
    EXPECT_FALSE(holds.lb_held());
    holds.press_lb();
    holds.use_lb_combo();
    EXPECT_FALSE(holds.release_lb());
    holds.press_lb();
    EXPECT_TRUE(holds.release_lb()) << "a new press starts unused";

    holds.press_lb();
    holds.press_back(0);
    holds.press_start(0);
    holds.release_all();
    EXPECT_FALSE(holds.lb_held());
    EXPECT_FALSE(holds.release_lb());
    EXPECT_FALSE(holds.release_back());
    EXPECT_FALSE(holds.start_long_press(100, true));
}

}  // namespace
}  // namespace vr
