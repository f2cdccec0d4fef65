#pragma once
// A usecode machine over an assembled usecode file, for the interpreter tests.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/bytes.h"
#include "gamedata/usecode_file.h"
#include "kit/usecode_assembler.h"
#include "test_process.h"
#include "usecode/kernel.h"
#include "usecode/story_patches.h"
#include "usecode/uc_machine.h"
#include "usecode/uc_process.h"

namespace vr::test {

// A host that also keeps the loop scripts it was given and can declare objects gone.
class ScriptHost : public FakeHost {
public:
    void loop_search(int kind, std::uint16_t a, std::uint16_t b, std::span<const std::uint8_t> script,
                     std::vector<std::uint16_t>& out) override {
        scripts.emplace_back(script.begin(), script.end());
        FakeHost::loop_search(kind, a, b, script, out);
    }
    bool object_exists(std::uint16_t id) const override {
        for (std::uint16_t g : gone)
            if (g == id) return false;
        return FakeHost::object_exists(id);
    }
    std::vector<std::vector<std::uint8_t>> scripts;
    std::vector<std::uint16_t> gone;
};

// Class `main_class` holds the code under test; assemble into `program`, then `load()`.
struct ScriptRig {
    static constexpr std::uint16_t main_class = 1;

    kit::UcProgram program;
    UsecodeFile file;
    Kernel kernel;
    // The start-up's story patches unless a test gives others (or none).
    const StoryPatches* story = &StoryPatches::instance();
    UCMachine uc{&file, kernel, story};
    ScriptHost host;

    ScriptRig() { uc.host = &host; }
    explicit ScriptRig(const StoryPatches* story) : story(story) { uc.host = &host; }

    kit::UcAssembler& code(std::uint32_t code_class = main_class) { return program.cls(code_class, "test"); }

    void load() {
        std::vector<std::uint8_t> bytes = program.bytes();
        ASSERT_TRUE(file.open(std::move(bytes))) << file.error();
    }

    UCProcess& process(std::uint16_t pid) { return *process_as<UCProcess>(kernel.get_process(pid)); }

    // Adds a process at the offset without running it.
    UCProcess& start(std::uint16_t offset, std::optional<std::uint16_t> this_value = std::nullopt,
                     std::vector<std::uint8_t> args = {}, std::uint16_t code_class = main_class) {
        const std::uint16_t pid = uc.spawn(code_class, offset, this_value, args, RunNow::no);
        EXPECT_NE(pid, 0);
        return process(pid);
    }

    // Assembles `build` into the main class, followed by a suspension, loads, runs one turn and
    // returns the process (its stack as the code left it).
    UCProcess& run_snippet(const std::function<void(kit::UcAssembler&)>& build) {
        kit::UcAssembler& a = code();
        const kit::UcLabel entry = a.here();
        build(a);
        a.suspend();
        load();
        UCProcess& p = start(a.offset_of(entry));
        uc.run(p);
        return p;
    }

    // Two kernel passes: one world step, in which every usecode process gets its turn.
    void world_step() {
        kernel.run_pass();
        kernel.run_pass();
    }
};

inline std::uint16_t top16(const UCProcess& p, std::uint32_t below = 0) {
    return le16(p.stack.data() + p.sp + below);
}
inline std::uint32_t top32(const UCProcess& p) {
    return le32(p.stack.data() + p.sp);
}

// The error line the machine logs for a failing script.
inline std::string error_line(const std::string& message, std::uint16_t pid, std::uint16_t code_class,
                              std::uint16_t ip, std::uint16_t item = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "usecode error: %s (pid %u, class %04X:%04X, item %u)\n", message.c_str(),
                  pid, code_class, ip, item);
    return buf;
}

}  // namespace vr::test
