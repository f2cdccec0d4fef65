#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "test_process.h"
#include "usecode/kernel.h"

namespace vr {
namespace {

using test::add_journal;
using test::JournalProcess;
using Journal = std::vector<std::string>;

TEST(KernelPasses, ProcessesAddedBetweenPassesRunLastAddedFirst) {
    Kernel kernel;
    Journal journal;
    EXPECT_EQ(add_journal(kernel, journal, "a")->pid, 1);
    EXPECT_EQ(add_journal(kernel, journal, "b")->pid, 2);
    add_journal(kernel, journal, "c");
    kernel.run_pass();
    EXPECT_EQ(journal, (Journal{"c", "b", "a"}));
    EXPECT_EQ(kernel.frame, 1u);
    EXPECT_EQ(kernel.run_count, 3u);
    EXPECT_EQ(kernel.get_process(1)->sequence, 1u);
    EXPECT_EQ(kernel.get_process(3)->sequence, 3u);
}

TEST(KernelPasses, ProcessesAddedInAPassRunInItInReverseOrderOfAdding) {
    Kernel kernel;
    Journal journal;
    JournalProcess* first = add_journal(kernel, journal, "first");
    add_journal(kernel, journal, "last");  // stands before `first` in the run list
    first->action = [&](JournalProcess& self) {
        EXPECT_EQ(kernel.current, &self);
        add_journal(kernel, journal, "x");
        add_journal(kernel, journal, "y");
        self.terminate();
    };
    kernel.run_pass();
    EXPECT_EQ(journal, (Journal{"last", "first", "y", "x"}));
    EXPECT_EQ(kernel.current, nullptr);
    EXPECT_EQ(kernel.get_process(2)->pid, 2);
    EXPECT_EQ(kernel.get_process(1), nullptr) << "a process that ended itself goes in the same pass";
}

TEST(KernelPasses, IntervalIsTestedAgainstTheFrameOfThePass) {
    Kernel kernel;
    Journal journal;
    JournalProcess* adder = add_journal(kernel, journal, "adder");
    adder->action = [&](JournalProcess& self) {
        add_journal(kernel, journal, "slow", 0, 0, 2);
        self.terminate();
    };
    kernel.run_pass();  // frame 1: the new process is visited but its interval holds it back
    EXPECT_EQ(journal, (Journal{"adder"}));
    kernel.run_pass();  // frame 2
    EXPECT_EQ(journal, (Journal{"adder", "slow"}));
}

TEST(KernelWaiting, WaitersAreWokenWithTheResultLatestWaiterFirst) {
    Kernel kernel;
    Journal journal;
    JournalProcess* target = add_journal(kernel, journal, "target");
    JournalProcess* w1 = add_journal(kernel, journal, "w1");
    JournalProcess* w2 = add_journal(kernel, journal, "w2");
    w1->wait_for(target->pid);
    w2->wait_for(target->pid);
    EXPECT_TRUE(w1->waiting && w2->waiting);
    EXPECT_EQ(target->waiters, (std::vector<std::uint16_t>{w1->pid, w2->pid}));
    target->action = [](JournalProcess& self) {
        self.result = 42;
        self.terminate();
    };
    kernel.run_pass();  // run order before the pass: w2, w1, target
    EXPECT_EQ(journal, (Journal{"target", "w2", "w1"}));
    EXPECT_EQ(w1->result, 42u);
    EXPECT_EQ(w2->result, 42u);
    EXPECT_FALSE(w1->waiting || w2->waiting);
}

TEST(KernelWaiting, OutsideAPassWokenWaitersKeepTheirPlaces) {
    Kernel kernel;
    Journal journal;
    JournalProcess* target = add_journal(kernel, journal, "target");
    JournalProcess* w = add_journal(kernel, journal, "w");
    add_journal(kernel, journal, "other");
    w->wait_for(target->pid);
    target->result = 9;
    target->terminate();
    EXPECT_EQ(w->result, 9u);
    kernel.run_pass();
    EXPECT_EQ(journal, (Journal{"other", "w"}));
}

TEST(KernelWaiting, WaitForOnlySuspendsOnAnotherLiveProcess) {
    Kernel kernel;
    Journal journal;
    JournalProcess* p = add_journal(kernel, journal, "p");
    JournalProcess* dead = add_journal(kernel, journal, "dead");
    dead->terminate();
    for (std::uint16_t pid : {p->pid, std::uint16_t{500}, dead->pid}) {
        p->wait_for(pid);
        EXPECT_FALSE(p->waiting) << "pid " << pid;
    }
    EXPECT_TRUE(dead->waiters.empty());

    JournalProcess loose(journal, "loose");  // in no kernel
    loose.wait_for(p->pid);
    EXPECT_FALSE(loose.waiting);

    p->wait_for(0);
    EXPECT_TRUE(p->waiting);
    kernel.run_pass();
    EXPECT_TRUE(journal.empty());
    p->wake(7);
    EXPECT_EQ(p->result, 7u);
    kernel.run_pass();
    EXPECT_EQ(journal, (Journal{"p"}));
}

TEST(KernelWaiting, TerminateTwiceEndsAndWakesOnce) {
    Kernel kernel;
    Journal journal;
    JournalProcess* target = add_journal(kernel, journal, "target");
    JournalProcess* w = add_journal(kernel, journal, "w");
    w->wait_for(target->pid);
    target->result = 1;
    target->terminate();
    EXPECT_EQ(w->result, 1u);
    w->result = 0;
    w->waiting = true;
    target->result = 2;
    target->terminate();
    EXPECT_EQ(target->terminations, 1);
    EXPECT_EQ(w->result, 0u);
    EXPECT_TRUE(w->waiting);
}

TEST(KernelWaiting, WakeDuringAPassRunsTheProcessNext) {
    Kernel kernel;
    Journal journal;
    JournalProcess* sleeper = add_journal(kernel, journal, "sleeper");
    JournalProcess* waker = add_journal(kernel, journal, "waker");
    add_journal(kernel, journal, "third");
    sleeper->wait_for(0);
    waker->action = [&](JournalProcess&) { sleeper->wake(3); };
    kernel.run_pass();  // order before: third, waker, sleeper
    EXPECT_EQ(journal, (Journal{"third", "waker", "sleeper"}));
    journal.clear();
    // Now the sleeper stands right after the waker; moving it there again changes nothing.
    sleeper->wait_for(0);
    kernel.run_pass();
    EXPECT_EQ(journal, (Journal{"third", "waker", "sleeper"}));
}

// A waiter of two processes that ends leaves both lists; one already woken by its target's end
// is in no list, and its removal leaves the other waiters where they are.
TEST(KernelWaiting, AnEndedWaiterLeavesEveryListItWasIn) {
    Kernel kernel;
    Journal journal;
    JournalProcess* first = add_journal(kernel, journal, "first");
    JournalProcess* second = add_journal(kernel, journal, "second");
    JournalProcess* both = add_journal(kernel, journal, "both");
    JournalProcess* woken = add_journal(kernel, journal, "woken");
    JournalProcess* stays = add_journal(kernel, journal, "stays");
    first->wait_for(0);
    second->wait_for(0);
    both->wait_for(first->pid);
    both->wait_for(second->pid);
    stays->wait_for(second->pid);
    both->terminate();
    kernel.run_pass();
    EXPECT_TRUE(first->waiters.empty());
    EXPECT_EQ(second->waiters, std::vector<std::uint16_t>{stays->pid});

    JournalProcess* brief = add_journal(kernel, journal, "brief");
    woken->wait_for(brief->pid);
    brief->terminate();
    kernel.run_pass();
    EXPECT_FALSE(woken->waiting);
    woken->terminate();
    kernel.run_pass();
    EXPECT_EQ(second->waiters, std::vector<std::uint16_t>{stays->pid});
}

// A process that was waiting, ended and was removed must not be woken through its old pid once
// another process holds it.
TEST(KernelWaiting, ARemovedWaiterIsForgottenBeforeItsPidIsReused) {
    Kernel kernel;
    Journal journal;
    JournalProcess* target = add_journal(kernel, journal, "target");
    JournalProcess* gone = add_journal(kernel, journal, "gone");
    const std::uint16_t gone_pid = gone->pid;
    gone->wait_for(target->pid);
    gone->terminate();
    target->wait_for(0);  // keeps the target alive through the passes
    kernel.run_pass();
    EXPECT_EQ(kernel.get_process(gone_pid), nullptr);
    EXPECT_TRUE(target->waiters.empty());

    // Freed pids go to the back of the queue: every other pid is handed out before this one.
    for (std::uint32_t pid = 3; pid <= Kernel::last_pid; ++pid)
        ASSERT_NE(add_journal(kernel, journal, "f"), nullptr);
    JournalProcess* heir = add_journal(kernel, journal, "heir");
    ASSERT_EQ(heir->pid, gone_pid);
    heir->wait_for(0);
    target->result = 99;
    target->terminate();
    EXPECT_TRUE(heir->waiting);
    EXPECT_EQ(heir->result, 0u);

    testing::internal::CaptureStderr();
    auto extra = std::make_unique<JournalProcess>(journal, "extra");
    std::unique_ptr<Process> owned = std::move(extra);
    EXPECT_EQ(kernel.add_process(owned), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kernel: out of pids\n");
    EXPECT_NE(owned, nullptr) << "the process stays with the caller";
}

TEST(KernelPause, OnlyRunWhilePausedProcessesRunAndNothingEnds) {
    Kernel kernel;
    Journal journal;
    JournalProcess* plain = add_journal(kernel, journal, "plain");
    JournalProcess* notify = add_journal(kernel, journal, "notify", 0, 0, 2);
    notify->run_while_paused = true;
    JournalProcess* ended = add_journal(kernel, journal, "ended");
    JournalProcess* asked = add_journal(kernel, journal, "asked");
    ended->terminate();
    asked->terminate_requested = true;
    kernel.frame = 4;  // the next unpaused pass would be the odd frame 5
    kernel.pause_count = 1;
    kernel.run_pass();
    EXPECT_EQ(kernel.frame, 4u);
    EXPECT_EQ(journal, (Journal{"notify"}));
    EXPECT_EQ(kernel.get_process(ended->pid), ended);
    EXPECT_FALSE(asked->terminated);
    EXPECT_EQ(kernel.process_count(), 4u);

    kernel.pause_count = 0;
    journal.clear();
    kernel.run_pass();
    EXPECT_EQ(kernel.frame, 5u);
    EXPECT_EQ(journal, (Journal{"plain"}));
    EXPECT_EQ(kernel.process_count(), 2u);
    EXPECT_EQ(kernel.get_process(plain->pid), plain);
}

TEST(KernelPause, FilterHoldsProcessesBack) {
    Kernel kernel;
    Journal journal;
    add_journal(kernel, journal, "a", 0, 5);
    add_journal(kernel, journal, "b", 0, 7);
    kernel.filter = [](const Process& p) { return p.type == 5; };
    kernel.run_pass();
    EXPECT_EQ(journal, (Journal{"b"}));
}

TEST(KernelPasses, TheRunCapTerminatesTheProcessThatMakesTheLastRun) {
    Kernel kernel;
    Journal journal;
    JournalProcess* a = add_journal(kernel, journal, "a");
    JournalProcess* b = add_journal(kernel, journal, "b");
    // Each wakes the other behind the pass position: without the cap the pass never ends.
    const std::uint16_t a_pid = a->pid, b_pid = b->pid;
    a->action = [&](JournalProcess&) {
        if (Process* other = kernel.get_process(b_pid)) other->wake(0);
    };
    b->action = [&](JournalProcess&) {
        if (Process* other = kernel.get_process(a_pid)) other->wake(0);
    };
    testing::internal::CaptureStderr();
    kernel.run_pass();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(journal.size(), 65536u);
    // Run 65535 is b's (runs alternate b, a, ...), then a's last run ends a as well.
    EXPECT_EQ(log,
              "kernel: too many runs in one pass, failing pid 2\n"
              "kernel: too many runs in one pass, failing pid 1\n");
    EXPECT_EQ(kernel.process_count(), 0u);
}

TEST(KernelPasses, AChainOfProcessesThatEachAddASuccessorAndEndStopsAtTheCap) {
    Kernel kernel;
    Journal journal;
    // Each run adds the next link behind the pass position and ends its own process, so the cap's
    // termination of the runner alone would never end the pass. The chain gives up on its own well
    // past the cap, so that a pass that is not stopped fails here instead of hanging.
    constexpr std::size_t give_up = 3 * Kernel::max_runs_per_pass;
    std::function<void(JournalProcess&)> link = [&](JournalProcess& self) {
        if (journal.size() < give_up) add_journal(kernel, journal, "link")->action = link;
        self.terminate();
    };
    add_journal(kernel, journal, "link")->action = link;
    testing::internal::CaptureStderr();
    kernel.run_pass();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(journal.size(), std::size_t{Kernel::max_runs_per_pass});
    EXPECT_EQ(log.rfind("kernel: too many runs in one pass, failing pid ", 0), 0u) << log.substr(0, 200);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // The link added by the last run waits for the next pass, and the chain goes on there.
    ASSERT_EQ(kernel.process_count(), 1u);
    journal.clear();
    testing::internal::CaptureStderr();
    kernel.run_pass();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(journal.size(), std::size_t{Kernel::max_runs_per_pass});
}

TEST(KernelQueries, WildcardsAndItemRules) {
    Kernel kernel;
    Journal journal;
    add_journal(kernel, journal, "none6", 0, 6);
    add_journal(kernel, journal, "none9", 0, 9);
    JournalProcess* item5 = add_journal(kernel, journal, "5:9", 5, 9);
    add_journal(kernel, journal, "7:9", 7, 9);
    add_journal(kernel, journal, "mover", 7, Kernel::avatar_mover_type);
    add_journal(kernel, journal, "asked", 5, 9)->terminate_requested = true;

    struct Case {
        std::uint16_t item, type;
        std::uint32_t count, exact;
    };
    for (const Case& c : {Case{0, 6, 5, 1}, Case{0, 9, 3, 1}, Case{5, 6, 1, 0}, Case{5, 9, 1, 1},
                          Case{7, 6, 2, 0}, Case{8, 6, 0, 0}}) {
        EXPECT_EQ(kernel.count_processes(c.item, c.type), c.count) << c.item << ":" << c.type;
        EXPECT_EQ(kernel.count_exact(c.item, c.type), c.exact) << c.item << ":" << c.type;
    }
    EXPECT_EQ(kernel.find_process(5, 6), item5);
    EXPECT_EQ(kernel.find_process(0, 9)->item, 7) << "first in run order: last added";
    EXPECT_EQ(kernel.find_process(9, 6), nullptr);

    EXPECT_EQ(kernel.kill_item_processes(), 2u);  // 5:9 and 7:9; the mover stays
    EXPECT_EQ(kernel.count_processes(0, 6), 3u);
    EXPECT_EQ(kernel.kill_processes(0, 6), 1u);  // the mover; processes without an item stay
    EXPECT_EQ(kernel.count_processes(0, 6), 2u);
    EXPECT_EQ(kernel.count_exact(0, 6), 1u);
}

// Under ASan this also shows that no process is reached after deletion (a waiter being woken).
TEST(KernelReset, DeletesEverythingWithoutEndingIt) {
    Kernel kernel;
    Journal journal;
    JournalProcess* target = add_journal(kernel, journal, "target");
    add_journal(kernel, journal, "w")->wait_for(target->pid);
    kernel.frame = 9;
    kernel.pause_count = 2;
    kernel.filter = [](const Process&) { return false; };
    kernel.reset();
    EXPECT_EQ(kernel.process_count(), 0u);
    EXPECT_EQ(kernel.frame, 0u);
    EXPECT_EQ(kernel.pause_count, 0u);
    EXPECT_EQ(kernel.run_count, 0u);
    EXPECT_TRUE(kernel.filter);
    EXPECT_EQ(add_journal(kernel, journal, "q")->pid, 1);
    EXPECT_EQ(kernel.last_sequence, 3u);
}

TEST(KernelAddAndRun, RunsAtOnceAtTheEndOfTheList) {
    Kernel kernel;
    Journal journal;
    add_journal(kernel, journal, "old");
    auto p = std::make_unique<JournalProcess>(journal, "now");
    p->interval = 1000;
    std::unique_ptr<Process> owned = std::move(p);
    kernel.pause_count = 1;
    EXPECT_EQ(kernel.add_and_run(owned), 2);
    EXPECT_EQ(journal, (Journal{"now"})) << "no interval or pause test";
    EXPECT_EQ(kernel.run_count, 1u);
    EXPECT_EQ(kernel.run_list.back()->pid, 2);
}

}  // namespace
}  // namespace vr
