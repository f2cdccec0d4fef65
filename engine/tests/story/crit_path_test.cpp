#include "story/crit_path.h"

#include <gtest/gtest.h>

#include <string>

#include "samples/temp_dir.h"

namespace vr {
namespace {

// Until the path's files can be read it holds no steps, and says so rather than pass for loaded.
TEST(CritPath, HoldsNoStepsAndRefusesEveryFile) {
    kit::TempDir dir;
    const std::string present = dir.write_text("critpath.json", "{\"steps\": []}").string();
    const std::string missing = (dir.path() / "map_links.json").string();
    CritPath path;
    std::string error;
    EXPECT_FALSE(path.load_file(missing, error));
    EXPECT_EQ(error, "cannot open " + missing);
    EXPECT_FALSE(path.load_file(present, error));
    EXPECT_EQ(error, "not built yet: reading the critical path");
    EXPECT_EQ(path.step_count(), 0u);
    EXPECT_EQ(path.find_step("anything"), -1);
}

}  // namespace
}  // namespace vr
