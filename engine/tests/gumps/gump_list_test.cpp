#include "gumps/gump_list.h"

#include <gtest/gtest.h>

#include "gumps/windows.h"
#include "kit/world_fixture.h"
#include "processes/world_processes.h"
#include "usecode/uc_process.h"

namespace vr {
namespace {

struct Closing : Gump {
    explicit Closing(int& closes) : closes(closes) {}
    void on_close() override { ++closes; }
    int& closes;
};

TEST(GumpList, LayersModalPauseAndNotifyResult) {
    kit::TestWorld t;
    World& w = *t.world;
    int closes = 0;
    auto high = std::make_unique<Closing>(closes);
    high->layer = 2;
    Gump& h = w.gumps.add(std::move(high));
    auto modal = std::make_unique<Closing>(closes);
    modal->modal = true;
    std::unique_ptr<Process> notify = std::make_unique<NotifyProcess>();
    modal->notify_pid = w.kernel.add_process(notify);
    modal->result = 9;
    Gump& m = w.gumps.add(std::move(modal));
    // The modal gump of layer 0 goes below the layer-2 one.
    EXPECT_EQ(w.gumps.gumps.front().get(), &m);
    EXPECT_EQ(w.gumps.gumps.back().get(), &h);
    EXPECT_EQ(w.kernel.pause_count, 1u);
    Process* handle = w.kernel.get_process(m.notify_pid);
    m.closing = true;
    w.gumps.tick();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(w.kernel.pause_count, 0u);
    EXPECT_TRUE(handle->terminated);
    EXPECT_EQ(handle->result, 9u);
    EXPECT_EQ(w.gumps.size(), 1u);
}

TEST(GumpList, TransientWindowsCloseAndContainersAreFound) {
    kit::TestWorld t;
    World& w = *t.world;
    w.gumps.add(std::make_unique<ContainerGump>(700, 10));
    w.gumps.add(std::make_unique<PaperdollGump>(1));
    w.gumps.add(std::make_unique<MenuGump>(w, 0));
    EXPECT_NE(w.gumps.container_gump_for(700), nullptr);
    EXPECT_NE(w.gumps.container_gump_for(1), nullptr);
    EXPECT_EQ(w.gumps.container_gump_for(2), nullptr);
    w.gumps.close_transient();
    EXPECT_EQ(w.gumps.size(), 1u);
}

TEST(SliderGump, AnswersALiveScriptOnly) {
    kit::TestWorld t;
    World& w = *t.world;
    std::unique_ptr<Process> script = std::make_unique<UCProcess>(
        w.usecode, 0, 0, false, std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{});
    const std::uint16_t pid = w.kernel.add_process(script);
    auto* uc = static_cast<UCProcess*>(w.kernel.get_process(pid));
    uc->waiting = true;
    SliderGump slider(w, 5, 1, 1, 4);
    EXPECT_EQ(slider.max, 5);  // never below the minimum
    slider.answer_pid = pid;
    slider.on_close();
    EXPECT_EQ(uc->retval, 4u);
    EXPECT_FALSE(uc->waiting);
    uc->retval = 0;
    uc->terminate_requested = true;
    slider.on_close();
    EXPECT_EQ(uc->retval, 0u);
}

TEST(MenuGump, OptionRowsWithoutSectionGoUnderExtras) {
    kit::TestWorld t;
    static bool registered = false;
    register_options_once(registered, {[](World&) {
                              OptionRow row;
                              row.label = "Loose:";
                              return row;
                          }});
    World::register_bugfix_option();
    MenuGump menu(*t.world, 0);
    const auto rows = menu.option_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].section, "Extras");
    EXPECT_EQ(rows[1].section, "Game");
}

}  // namespace
}  // namespace vr
