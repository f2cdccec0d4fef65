/*
 * Checks log_line, which formats a line and sends it to stderr or, while a LogCapture is alive, to
 * that capture. The cases cover line length, nested captures and several threads writing together.
 */
#include "gamedata/log_line.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kit/log_capture.h"

namespace vr {
namespace {

// Lines on either side of the stack buffer's size come out whole, with one line end, on stderr.
TEST(LogLine, WritesTheLineAndItsEndToStderrWhateverItsLength) {
    for (std::size_t length : {0u, 1u, 509u, 510u, 511u, 512u, 513u, 5000u}) {
        const std::string message(length, 'm');
        testing::internal::CaptureStderr();
        log_line("topic: %s", message.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "topic: " + message + "\n") << length;
    }
}

TEST(LogLine, ACaptureTakesTheLinesInPlaceOfStderrAndNests) {
    testing::internal::CaptureStderr();
    {
        kit::LogCapture outer;
        log_line("a: %d", 1);
        {
            // The inner capture takes over until its scope ends; then lines go to the outer one
            // again, which must not have seen "b".
            kit::LogCapture inner;
            log_line("b: %s", std::string(700, 'x').c_str());
            EXPECT_EQ(inner.lines(), std::vector<std::string>{"b: " + std::string(700, 'x')});
        }
        log_line("c: %.1f", 2.5);
        EXPECT_EQ(outer.lines(), (std::vector<std::string>{"a: 1", "c: 2.5"}));
        EXPECT_EQ(outer.text(), "a: 1\nc: 2.5\n");
        EXPECT_EQ(outer.count(": "), 2);
    }
    // Both captures are gone, so stderr gets this line, and it must be the only one the whole test
    // let through.
    log_line("d: after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "d: after\n");
}

// Several threads logging at once: no line is lost or cut into another.
TEST(LogLine, LinesFromSeveralThreadsArriveWhole) {
    kit::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) log_line("thread %d: line %d of %s", t, i, std::string(600, 'z').c_str());
        });
    // Joining first means no thread is still adding lines when the capture is read.
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(capture.lines().size(), 800u);
    const std::string tail = " of " + std::string(600, 'z');
    // The messages share one long tail, so a line cut short fails here; the order of the lines is
    // left open.
    for (const std::string& line : capture.lines())
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line.substr(0, 20);
}

}  // namespace
}  // namespace vr
