#pragma once
// Processes and a host for the kernel and machine tests: each records what happens to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "usecode/kernel.h"
#include "usecode/usecode_host.h"

namespace vr::test {

// A process whose run appends its label to a shared journal and then calls an optional action.
class JournalProcess : public Process {
public:
    JournalProcess(std::vector<std::string>& journal, std::string label, const char* tag = "journal")
        : journal(&journal), label(std::move(label)), tag(tag) {}

    void run() override {
        journal->push_back(label);
        if (action) action(*this);
    }
    void on_terminate() override { ++terminations; }
    const char* name() const override { return "journal"; }
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override { out.put_string(label); }
    void load(SaveReader& in) override { label = in.read_string(); }

    std::vector<std::string>* journal;
    std::string label;
    const char* tag;
    std::function<void(JournalProcess&)> action;
    int terminations = 0;
};

// Adds a journal process with the given fields and returns it (owned by the kernel).
inline JournalProcess* add_journal(Kernel& kernel, std::vector<std::string>& journal, std::string label,
                                   std::uint16_t item = 0, std::uint16_t type = 0,
                                   std::uint32_t interval = 1) {
    auto p = std::make_unique<JournalProcess>(journal, std::move(label));
    p->item = item;
    p->type = type;
    p->interval = interval;
    JournalProcess* raw = p.get();
    std::unique_ptr<Process> owned = std::move(p);
    return kernel.add_process(owned) ? raw : nullptr;
}

// The section that a kernel or a machine appends to a save image.
template <typename Saved>
std::vector<std::uint8_t> save_of(const Saved& saved) {
    SaveWriter out;
    saved.save(out);
    return out.take();
}

// Records every call the usecode machine makes into the world.
class FakeHost : public UsecodeHost {
public:
    void loop_search(int kind, std::uint16_t a, std::uint16_t b, std::span<const std::uint8_t> script,
                     std::vector<std::uint16_t>& out) override {
        calls.push_back("loop_search " + std::to_string(kind) + " " + std::to_string(a) + " " +
                        std::to_string(b) + " " + std::to_string(script.size()));
        out.insert(out.end(), found.begin(), found.end());
    }
    bool object_exists(std::uint16_t id) const override {
        calls.push_back("object_exists " + std::to_string(id));
        return id != 0;
    }

    std::vector<std::uint16_t> found;
    mutable std::vector<std::string> calls;
};

}  // namespace vr::test
