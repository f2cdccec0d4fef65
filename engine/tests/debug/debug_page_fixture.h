#pragma once
// A started game with its debug tools on and one debug page open, driven by keys as a tester would.
#include <string>
#include <vector>

#include "debug_fixture.h"

namespace vr::test {

class DebugPageGame : public DebugGame {
protected:
    explicit DebugPageGame(const GameData& data = kit::loaded_sample_game()) : DebugGame(data) { tools.forced = true; }

    // Opens the menu on the page; the menu, or null when none opened.
    DebugMenuGump* open(const DebugPage& page) {
        testing::internal::CaptureStderr();
        tools.open_page(page);
        testing::internal::GetCapturedStderr();
        menu = tools.find_menu();
        return menu;
    }
    // Selects the first row whose label begins with the text, types the digits (if any) and presses
    // the key; returns the log.
    std::string press(const std::string& label, std::int32_t key, const std::string& digits = "") {
        EXPECT_TRUE(menu->select_label(label)) << label;
        testing::internal::CaptureStderr();
        for (const char c : digits) menu->key_down(c, 0);
        menu->key_down(key, 0);
        return testing::internal::GetCapturedStderr();
    }
    // The row of that exact label as the page shows it now.
    const DebugRow* row(const std::string& label) {
        menu->refresh();
        for (const DebugRow& r : menu->rows)
            if (r.label == label) return &r;
        return nullptr;
    }
    std::string value(const std::string& label) {
        const DebugRow* r = row(label);
        return r && r->text ? r->text() : "?";
    }
    std::vector<std::string> labels() {
        menu->refresh();
        std::vector<std::string> out;
        for (const DebugRow& r : menu->rows) out.push_back(r.label);
        return out;
    }

    DebugMenuGump* menu = nullptr;
};

}  // namespace vr::test
