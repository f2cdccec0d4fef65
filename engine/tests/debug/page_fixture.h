#pragma once
// A debug page shown in the menu of a started sample game, with the keys a tester presses on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_fixture.h"

namespace vr::test {

class DebugPageGame : public DebugGame {
protected:
    DebugPageGame() { tools.forced = true; }
    // Opens the menu on the page.
    void show(const DebugPage& page) {
        testing::internal::CaptureStderr();
        tools.open_page(page);
        testing::internal::GetCapturedStderr();
        menu = tools.find_menu();
        ASSERT_NE(menu, nullptr);
    }
    // Selects the row whose label begins with `label` and presses the keys; returns the log.
    std::string press(const std::string& label, const std::vector<std::int32_t>& keys) {
        menu->refresh();
        EXPECT_TRUE(menu->select_label(label)) << label;
        testing::internal::CaptureStderr();
        for (const std::int32_t k : keys) menu->key_down(k, 0);
        return testing::internal::GetCapturedStderr();
    }
    // Types the number on the row and presses Enter.
    std::string type(const std::string& label, const std::string& digits) {
        std::vector<std::int32_t> keys(digits.begin(), digits.end());
        keys.push_back(kKeyEnter);
        return press(label, keys);
    }
    // The value of the first row with exactly this label; "?" when there is none, "" without a value.
    std::string value(const std::string& label) {
        menu->refresh();
        for (const DebugRow& row : menu->rows)
            if (row.label == label) return row.text ? row.text() : "";
        return "?";
    }
    std::vector<std::string> labels() {
        menu->refresh();
        std::vector<std::string> out;
        for (const DebugRow& row : menu->rows) out.push_back(row.label);
        return out;
    }
    DebugMenuGump* menu = nullptr;
};

}  // namespace vr::test
