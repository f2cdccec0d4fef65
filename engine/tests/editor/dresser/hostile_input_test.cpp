// Damaged and hand-edited inputs: every reader answers with its error text or a usable result, and a
// kit that reads is dressed without a fault, whatever its numbers say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "editor/dresser/dress.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/tilekit_file.h"

namespace vr {
namespace {

// Binary mode keeps every byte, so a cut at byte n of the string is a cut at byte n of the file. A
// file that cannot be opened gives an empty string.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows are 8 characters wide, while the height and theme rows are shorter and fewer, so the
// reader also meets cells that have no value of their own.
constexpr const char* kArea = R"({"format": "voren-area", "rows": ["#####  ~", "#.~.+..x", "#####=.~"],
    "heights": ["00011", "0a1z"], "themes": ["..f"], "theme_legend": {"f": "forest"}, "seed": 9,
    "styles": {"floor": "sand", "water": "magma"}, "pois": [{"id": "p", "x": 1, "y": 1, "tags": ["a"]}]})";

// Every leaf of a JSON document, as a pointer.
void leaves(const OrderedJson& value, const OrderedJson::json_pointer& at,
            std::vector<OrderedJson::json_pointer>& out) {
    // An empty object or array counts as a leaf itself; recursing into it would leave no pointer
    // for it.
    if (value.is_object() && !value.empty()) {
        for (const auto& [key, member] : value.items()) leaves(member, at / key, out);
    } else if (value.is_array() && !value.empty()) {
        for (std::size_t n = 0; n < value.size(); ++n) leaves(value[n], at / n, out);
    } else {
        out.push_back(at);
    }
}

TEST(HostileInput, EveryCutOfAFileFailsWithItsTopic) {
    const std::string kit = file_text(dresser_test::data_path("sample_kit.json"));
    DresserArea area;
    std::string error;
    ASSERT_TRUE(read_dresser_area(kArea, area, error)) << error;
    const std::string dressed = write_dressed(area, dress_area(area, dresser_test::test_kit(), 0, {}));
    // The bound leaves out the cut that drops just the last byte: if that byte is a newline, the
    // rest is still a whole document and would read.
    for (std::size_t cut = 0; cut + 1 < kit.size(); cut += 5) {
        TileKit k;
        EXPECT_FALSE(read_tilekit(kit.substr(0, cut), k, error));
        // A search with rfind from position 0 can match only at the start, so this is a
        // starts-with test.
        EXPECT_EQ(error.rfind("tilekit: ", 0), 0u) << cut;
    }
    for (std::size_t cut = 0; cut + 1 < std::char_traits<char>::length(kArea); ++cut) {
        DresserArea a;
        EXPECT_FALSE(read_dresser_area(std::string(kArea, cut), a, error));
        EXPECT_EQ(error.rfind("area: ", 0), 0u) << cut;
    }
    for (std::size_t cut = 0; cut + 1 < dressed.size(); cut += 23) {
        std::vector<MapRecord> items;
        std::array<std::int32_t, 3> origin{};
        EXPECT_FALSE(read_dressed(dressed.substr(0, cut), items, origin, error));
        EXPECT_EQ(error.rfind("dressed: ", 0), 0u) << cut;
    }
}

TEST(HostileInput, AnyOneValueOfTheKitChangedReadsOrFailsAndDresses) {
    const OrderedJson kit = OrderedJson::parse(file_text(dresser_test::data_path("kit.json")));
    DresserArea area;
    std::string error;
    ASSERT_TRUE(read_dresser_area(kArea, area, error)) << error;
    std::vector<OrderedJson::json_pointer> places;
    leaves(kit, OrderedJson::json_pointer(), places);
    // Each number in turn goes to an end that breaks arithmetic: below 0, or the top of 32 bits.
    std::size_t read = 0;
    // This one copy carries a single changed value at a time, while kit stays whole for the type
    // test and for putting the old value back.
    OrderedJson changed = kit;
    for (const auto& place : places) {
        if (!kit[place].is_number()) continue;
        for (const std::int64_t value : {std::int64_t{-1}, std::int64_t{2147483647}}) {
            changed[place] = value;
            TileKit k;
            if (!read_tilekit(changed.dump(), k, error)) {
                EXPECT_EQ(error.rfind("tilekit: ", 0), 0u) << place.to_string() << " = " << value;
                // This leaves only the inner loop, so the second value is still tried and the old
                // value is still restored afterwards.
                continue;
            }
            ++read;
            const DressResult result = dress_area(area, k, 0, {});
            // The area has 8 columns of 128 units, and no number in the kit may alter that width.
            EXPECT_EQ(result.width, 8 * 128) << place.to_string() << " = " << value;
        }
        changed[place] = kit[place];
    }
    // A number adds up to 2 to read, while places also counts texts and empty containers. A reader
    // that simply refused changed kits would fail here.
    EXPECT_GT(read, places.size());  // most numbers may take either value
}

}  // namespace
}  // namespace vr
