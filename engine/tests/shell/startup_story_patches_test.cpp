// The start-up's story patch step: the patch files found in the data folders reach the usecode file,
// and their failures are logged without stopping the start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamedata/game_copy.h"
#include "samples/temp_dir.h"
#include "shell/startup.h"
#include "usecode/story_patches.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class StartUpStoryPatches : public testing::Test {
protected:
    void SetUp() override {
        // The copy checks are process-wide; an earlier test's identification must not decide which
        // corrections are checked against the usecode here.
        GameCopy::reset();
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    void TearDown() override {
        fs::current_path(saved);
        StoryPatches::instance() = StoryPatches{};
    }

    std::string load() {
        App app;
        testing::internal::CaptureStderr();
        load_engine_data_files(app);
        return testing::internal::GetCapturedStderr();
    }

    kit::TempDir folder;
    fs::path saved = fs::current_path();
};

TEST_F(StartUpStoryPatches, FailuresAreLoggedAndTheStartUpGoesOn) {
    folder.write_text("work/data/patches/usecode.json",
                      R"({"patches": [{"id": "p", "class": 99, "expect": "00", "replace": "01"}]})");
    folder.write_text("work/data/patches/text.json", R"({"replace": [{"find": "teh", "replace": "the"}]})");
    // The data folder of the working folder is named by its whole path.
    const std::string patches = (fs::current_path() / "data/patches").string();
    std::string err = load();
    EXPECT_NE(err.find("story patches: switched off p: class 99 at 0000: no such class\n"
                       "story patches: 0 usecode patches, 1 text corrections (from " +
                       patches +
                       ")\n"
                       "story patches: p: class 99 at 0000: no such class\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(StoryPatches::instance().correct_text("teh end"), "the end");

    folder.write_text("work/data/patches/usecode.json", "{\"patches\": [");
    err = load();
    EXPECT_NE(err.find("story patches: " + patches +
                       "/usecode.json: expected {\"patches\": [...]}: [json.exception.parse_error"),
              std::string::npos)
        << err;
    EXPECT_TRUE(StoryPatches::instance().corrections.empty());
}

}  // namespace
}  // namespace vr
