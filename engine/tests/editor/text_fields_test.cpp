// Cutting texts that may hold UTF-8 at whole characters: what Backspace leaves of a dialog value, and
// the starts that the message line and the layer strip keep.
#include <gtest/gtest.h>

#include "editor/text_fields.h"

namespace vr {
namespace {

TEST(TextFields, DropLastCharacterTakesWholeCharacters) {
    struct Case {
        const char* text;
        const char* left;
    };
    for (const Case& c : {
             Case{"", ""}, Case{"a", ""}, Case{"gate", "gat"}, Case{"Caf\xc3\xa9", "Caf"},  // two bytes
             Case{"\xe2\x82\xac", ""},                          // a three-byte sign alone
             Case{"x\xf0\x9f\x90\x89", "x"},                    // four bytes
             Case{"ab\xa9", "ab"},                              // a stray continuation byte goes alone
             Case{"a\xc3", "a"},                                // a lead byte without its rest goes alone
             Case{"\x80\x80\x80\x80\x80", "\x80\x80\x80\x80"},  // never more than one broken byte a step
         }) {
        std::string text = c.text;
        drop_last_character(text);
        EXPECT_EQ(text, c.left) << c.text;
    }
}

TEST(TextFields, Utf8PrefixNeverEndsInsideACharacter) {
    struct Case {
        const char* text;
        std::size_t bytes;
        const char* start;
    };
    for (const Case& c : {
             Case{"gate", 2, "ga"},
             Case{"gate", 10, "gate"},
             Case{"Caf\xc3\xa9!", 4, "Caf"},
             Case{"Caf\xc3\xa9!", 5, "Caf\xc3\xa9"},
             Case{"\xe2\x82\xac", 2, ""},
             Case{"abc", 0, ""},
         }) {
        EXPECT_EQ(utf8_prefix(c.text, c.bytes), c.start) << c.text << " " << c.bytes;
    }
}

}  // namespace
}  // namespace vr
