#pragma once
// What the editor's tests share: the layout sample game loaded once, a way to keep the editor's log
// lines out of the test output, and a HOME of the test's own for the editor's history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "gamedata/game_data.h"
#include "kit/loaded_sample.h"
#include "samples/layout_sample.h"

namespace vr::editor_test {

inline const GameData& layout_game() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = [] {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        return kit::load_kept_game_files(dir, kit::game_files(game), data);
    }();
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

inline std::string quietly(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Points HOME into a folder for as long as it lives, then puts the old value back.
class TempHome {
public:
    explicit TempHome(const std::filesystem::path& home) {
        const char* old = std::getenv("HOME");
        m_had = old != nullptr;
        if (old) m_old = old;
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    ~TempHome() {
        if (m_had)
            ::setenv("HOME", m_old.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

}  // namespace vr::editor_test
