#include <gtest/gtest.h>

#include "samples/byte_writer.h"
#include "test_process.h"
#include "usecode/kernel.h"

namespace vr {
namespace {

using test::save_of;

using test::add_journal;
using test::JournalProcess;
using Journal = std::vector<std::string>;

struct Loader {
    Journal journal;
    Kernel::ProcessFactory factory = [this](std::string_view tag) -> std::unique_ptr<Process> {
        if (tag != "journal") return nullptr;
        return std::make_unique<JournalProcess>(journal, "");
    };
};

// The fixed start of a "KERN" section, written straight from the format: frame 7, 300 runs, and a
// pid allocator over 1..32766 with every pid free and queued in order.
kit::ByteWriter kern_header() {
    kit::ByteWriter w;
    w.text("KERN").u32(7).u32(300).u32(0);
    w.u32(1).u32(32766).u32(1).u16(1).u16(32766).u32(4096).fill(4096);
    return w;
}

// One process record of the "journal" class: base record, then its label.
void journal_record(kit::ByteWriter& w, std::uint16_t pid, std::uint32_t interval = 2,
                    std::vector<std::uint16_t> waiters = {}) {
    w.u32(7).text("journal").u16(pid).u16(0x123).u16(0x45).u32(0xDEADBEEF).u8(1).u8(0).u32(interval);
    w.u8(1).u8(0).u32(static_cast<std::uint32_t>(waiters.size()));
    for (auto pid_waiting : waiters) w.u16(pid_waiting);
    w.u32(2).text("hi");
}

TEST(KernelSave, MatchesTheSectionLayoutAndRoundTripsByteForByte) {
    Kernel kernel;
    Journal journal;
    kernel.frame = 7;
    kernel.run_count = 300;
    JournalProcess* p = add_journal(kernel, journal, "hi", 0x123, 0x45, 2);
    p->result = 0xDEADBEEF;
    p->run_while_paused = true;
    p->waiting = true;

    // The allocator has handed out pid 1: the queue starts at 2, bit 0 of the used bytes is set.
    kit::ByteWriter expected;
    expected.text("KERN").u32(7).u32(300).u32(0);
    expected.u32(1).u32(32766).u32(1).u16(2).u16(32765).u32(4096).u8(1).fill(4095);
    expected.u32(1);
    journal_record(expected, 1);
    const auto image = save_of(kernel);
    EXPECT_EQ(image, expected.data());

    // A fuller kernel: several classes of state, waiters, a pid freed and queued again.
    JournalProcess* q = add_journal(kernel, journal, "q", 0, 9, 3);
    JournalProcess* r = add_journal(kernel, journal, "r", 4, 1, 1);
    r->blocks_player = true;
    r->wait_for(p->pid);
    q->wait_for(p->pid);
    add_journal(kernel, journal, "gone")->terminate();
    kernel.run_pass();  // removes "gone", so its pid is queued at the back
    q->terminate_requested = true;
    const auto full = save_of(kernel);

    Loader loader;
    Kernel copy;
    SaveReader in(full);
    ASSERT_TRUE(copy.load(in, loader.factory));
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(save_of(copy), full);
    EXPECT_EQ(copy.process_count(), 3u);
    EXPECT_EQ(copy.get_process(p->pid)->waiters, p->waiters);
    EXPECT_EQ(copy.get_process(1)->kernel, &copy);
    EXPECT_EQ(copy.get_process(1)->sequence, 3u) << "loaded in run order, p last";

    // A loaded waiter that ends leaves its target's list, as one that waited in this run does.
    copy.get_process(q->pid)->terminate();
    copy.run_pass();
    EXPECT_EQ(copy.get_process(p->pid)->waiters, std::vector<std::uint16_t>{r->pid});
}

TEST(KernelSave, SkipsEndedAndUnsavedProcessesAndFreesTheirPids) {
    Kernel kernel;
    Journal journal;
    JournalProcess* kept = add_journal(kernel, journal, "kept");
    auto unsaved = std::make_unique<JournalProcess>(journal, "x", nullptr);
    std::unique_ptr<Process> owned = std::move(unsaved);
    const std::uint16_t unsaved_pid = kernel.add_process(owned);
    kept->wait_for(unsaved_pid);
    add_journal(kernel, journal, "ended")->terminate();

    testing::internal::CaptureStderr();
    const auto image = save_of(kernel);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save: process 2 (journal) is not saved\n");

    Loader loader;
    Kernel copy;
    SaveReader in(image);
    ASSERT_TRUE(copy.load(in, loader.factory));
    ASSERT_EQ(copy.process_count(), 1u);
    Process* loaded = copy.get_process(kept->pid);
    EXPECT_TRUE(loaded->waiting) << "nothing wakes it on behalf of the missing process";
    EXPECT_TRUE(copy.get_process(kept->pid)->waiters.empty());
    // Pids 2 and 3 were marked taken in the saved allocator; the fix-up queues them again, after
    // the pids that were free before.
    for (std::uint16_t pid = 4; pid <= Kernel::last_pid; ++pid) ASSERT_EQ(copy.pids.alloc(), pid);
    EXPECT_EQ(copy.pids.alloc(), 2);
    EXPECT_EQ(copy.pids.alloc(), 3);
}

TEST(KernelLoad, FixesIntervalZeroAndDropsWaitersOfMissingProcesses) {
    kit::ByteWriter w = kern_header();
    w.u32(2);
    journal_record(w, 5, 0, {6, 9, 40000});
    journal_record(w, 6, 2, {5});
    Loader loader;
    Kernel kernel;
    SaveReader in(w.data());
    ASSERT_TRUE(kernel.load(in, loader.factory));
    Process* p = kernel.get_process(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->interval, 1u);
    EXPECT_EQ(p->waiters, (std::vector<std::uint16_t>{6}));
    EXPECT_EQ(p->item, 0x123);
    EXPECT_EQ(p->type, 0x45);
    EXPECT_EQ(p->result, 0xDEADBEEFu);
    EXPECT_TRUE(p->run_while_paused);
    EXPECT_TRUE(p->waiting);
    EXPECT_EQ(static_cast<JournalProcess*>(p)->label, "hi");
    EXPECT_EQ(kernel.frame, 7u);
    EXPECT_EQ(kernel.run_count, 300u);
    EXPECT_EQ(kernel.run_list.front().get(), p);
    EXPECT_EQ(kernel.pids.alloc(), 1) << "the queue is not touched by marking";
}

TEST(KernelLoad, DamagedSectionsFailWithTheReadersFlag) {
    struct Case {
        const char* name;
        std::function<void(kit::ByteWriter&)> body;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"pid 0", [](kit::ByteWriter& w) { w.u32(1), journal_record(w, 0); }, ""},
        {"pid past the table", [](kit::ByteWriter& w) { w.u32(1), journal_record(w, 40000); }, ""},
        {"pid twice",
         [](kit::ByteWriter& w) {
             w.u32(2);
             journal_record(w, 3);
             journal_record(w, 3);
         },
         ""},
        {"unknown class", [](kit::ByteWriter& w) { w.u32(1).u32(3).text("zzz").fill(30); },
         "load: unknown process class 'zzz'\n"},
        {"count past the bytes", [](kit::ByteWriter& w) { w.u32(0xFFFFFFFF); }, ""},
        {"waiter count past the bytes",
         [](kit::ByteWriter& w) {
             w.u32(1).u32(7).text("journal").u16(3).u16(0).u16(0).u32(0).u8(0).u8(0).u32(2).u8(0).u8(0);
             w.u32(0x7FFFFFFF).fill(40);
         },
         ""},
        {"tag length past the bytes", [](kit::ByteWriter& w) { w.u32(1).u32(0xFFFFFFF0).fill(30); }, ""},
    };
    for (const Case& c : cases) {
        kit::ByteWriter w = kern_header();
        c.body(w);
        Loader loader;
        Kernel kernel;
        SaveReader in(w.data());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kernel.load(in, loader.factory)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.name;
        EXPECT_TRUE(in.bad()) << c.name;
        EXPECT_EQ(kernel.process_count(), 0u) << c.name;
    }

    std::vector<std::uint8_t> wrong_tag = kern_header().take();
    wrong_tag[3] = 'X';
    Loader loader;
    Kernel kernel;
    SaveReader in(wrong_tag);
    EXPECT_FALSE(kernel.load(in, loader.factory));
    EXPECT_TRUE(in.bad());
}

TEST(KernelLoad, EveryTruncationFails) {
    kit::ByteWriter w = kern_header();
    w.u32(2);
    journal_record(w, 5, 2, {6});
    journal_record(w, 6);
    const std::size_t header = kern_header().size();
    const auto image = w.take();
    Loader loader;
    // Every cut inside the records and around the section's fields; a sample inside the large
    // used-bits block, whose cuts all fail the same way.
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size < image.size(); ++size)
        if (size < 64 || size + 16 >= header || size % 512 == 0) sizes.push_back(size);
    for (std::size_t size : sizes) {
        Kernel kernel;
        SaveReader in(image.data(), size);
        ASSERT_FALSE(kernel.load(in, loader.factory)) << size;
        ASSERT_TRUE(in.bad()) << size;
        ASSERT_EQ(kernel.process_count(), 0u) << size;
    }
}

}  // namespace
}  // namespace vr
