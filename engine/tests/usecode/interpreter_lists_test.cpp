// Strings and lists: which instruction makes, consumes and frees what.
#include <gtest/gtest.h>

#include "gamedata/fix_switches.h"
#include "script_rig.h"

namespace vr {
namespace {

using kit::UcAssembler;
using test::ScriptRig;
using test::top16;

// Runs short scripts over strings and lists and compares the contents, the ids on the stack and
// the number of strings and lists left alive, so that a leak or a double free shows up as a wrong
// count. Elements are pushed in order and gathered into a list, whose id then takes their place on
// the stack. Two helpers read a list back as ids or as texts. The later tests cover ownership: an
// adopted copy belongs to the process and goes with it, even when the script has freed it earlier
// and its id has been reused.
std::vector<std::uint16_t> ids_of(const UCMachine& uc, std::uint16_t list) {
    std::vector<std::uint16_t> out;
    const UCList* l = uc.find_list(list);
    if (!l) return out;
    for (std::uint32_t i = 0; i < l->id_count(); ++i) out.push_back(l->id_at(i));
    return out;
}

std::vector<std::string> texts_of(const UCMachine& uc, std::uint16_t list) {
    std::vector<std::string> out;
    // A missing list reads the same as an empty one here, so tests that care about the difference
    // ask find_list as well.
    for (std::uint16_t id : ids_of(uc, list)) out.push_back(uc.get_string(id));
    return out;
}

// Pushes a new string list holding the texts, first text first.
void string_list(UcAssembler& a, std::initializer_list<const char*> texts) {
    // The texts are pushed in argument order, which make_list keeps.
    for (const char* t : texts) a.push_string(t);
    a.make_list(2, static_cast<std::uint8_t>(texts.size()));
}

TEST(InterpreterLists, LiteralsGoThroughCorrectionsAndTheHook) {
    ScriptRig rig;
    std::vector<std::uint16_t> hooked;
    rig.uc.text_corrections = [](std::string& s) {
        if (s == "teh") s = "the";
    };
    rig.uc.text_hook = [&](std::uint16_t code_class, std::string& s) {
        hooked.push_back(code_class);
        s += "!";
    };
    UCProcess& p = rig.run_snippet([](UcAssembler& a) { a.push_string("teh").push_string(""); });
    // The correction has to run before the hook: "teh" becomes "the" and then "the!". The other
    // way round, "teh!" would no longer match the correction.
    EXPECT_EQ(rig.uc.get_string(top16(p, 2)), "the!");
    EXPECT_EQ(rig.uc.get_string(top16(p)), "!");
    EXPECT_EQ(hooked, (std::vector<std::uint16_t>{1, 1}));
}

TEST(InterpreterLists, MakeListKeepsPushOrderAndPopsTheElements) {
    ScriptRig rig;
    UCProcess& p =
        rig.run_snippet([](UcAssembler& a) { a.push_byte(1).push_byte(2).push_byte(3).make_list(2, 3); });
    // Three two-byte elements are replaced by one two-byte id. Had they stayed under it, sp would
    // be 4082.
    EXPECT_EQ(p.sp, 4088u);
    EXPECT_EQ(ids_of(rig.uc, top16(p)), (std::vector<std::uint16_t>{1, 2, 3}));
}

TEST(InterpreterLists, ConcatenationAndEquality) {
    ScriptRig rig;
    UCProcess& p = rig.run_snippet([](UcAssembler& a) {
        a.push_string("ab").push_string("cd").str_cat();
        a.push_string("abcd").push_string("abcd").str_eq();
    });
    EXPECT_EQ(top16(p), 1);
    EXPECT_EQ(rig.uc.get_string(top16(p, 2)), "abcd");
    EXPECT_EQ(rig.uc.strings.size(), 1u) << "the right-hand side and both compared strings are freed";
}

TEST(InterpreterLists, AppendingListsAndSelfAppend) {
    ScriptRig rig;
    UCProcess& p = rig.run_snippet([](UcAssembler& a) {
        a.reserve_locals(2);
        // Appending {3} to {1, 2} keeps the first list's id and frees the second list.
        a.push_byte(1).push_byte(2).make_list(2, 2).push_byte(3).make_list(2, 1).list_append();
        a.pop_local(-2).push_local(-2).push_local(-2).list_append();  // the list onto itself
        // A missing left side is not an error here, unlike in string concatenation: the existing
        // right-hand list becomes the result.
        a.push_word(0).push_local(-2).list_append();                  // only the second exists
    });
    ASSERT_TRUE(p.live());
    const std::uint16_t list = top16(p);
    EXPECT_EQ(top16(p, 2), list);
    EXPECT_EQ(ids_of(rig.uc, list), (std::vector<std::uint16_t>{1, 2, 3, 1, 2, 3}))
        << "a self-append doubles the list and keeps it";
    EXPECT_EQ(rig.uc.lists.size(), 1u);
}

TEST(InterpreterLists, StringListUnionAndDifferences) {
    ScriptRig rig;
    UCProcess& p = rig.run_snippet([](UcAssembler& a) {
        string_list(a, {"a", "b"});
        string_list(a, {"b", "c"});
        // Gives {a, b, c}: the second "b" is dropped and "c" moves over. Subtracting {c, z} then
        // leaves {a, b}; "z" matches nothing.
        a.string_list_union();
        string_list(a, {"c", "z"});
        a.string_list_sub();
        a.push_byte(5).push_byte(6).push_byte(7).make_list(2, 3);
        a.push_byte(6).make_list(2, 1).list_sub();
    });
    ASSERT_TRUE(p.live());
    EXPECT_EQ(ids_of(rig.uc, top16(p)), (std::vector<std::uint16_t>{5, 7}));
    EXPECT_EQ(texts_of(rig.uc, top16(p, 2)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rig.uc.lists.size(), 2u);
    EXPECT_EQ(rig.uc.strings.size(), 2u) << "duplicates, removed strings and B's strings are freed";
}

TEST(InterpreterLists, ListOperationsOfAListWithItselfKeepTheList) {
    // The cases below fill these members by position, so a new member has to go in at the same
    // place in each of them.
    struct Case {
        const char* name;
        std::function<void(UcAssembler&)> make;  // pushes the list
        std::function<void(UcAssembler&)> op;
        std::vector<std::string> texts;  // of the result, for string lists
        std::vector<std::uint16_t> ids;  // of the result, for plain lists
        std::size_t strings;             // left alive
    };
    const auto strings_ab = [](UcAssembler& a) { string_list(a, {"a", "b"}); };
    const auto plain_56 = [](UcAssembler& a) { a.push_byte(5).push_byte(6).make_list(2, 2); };
    const std::vector<Case> cases = {
        {"union", strings_ab, [](UcAssembler& a) { a.string_list_union(); }, {"a", "b"}, {}, 2},
        {"string difference", strings_ab, [](UcAssembler& a) { a.string_list_sub(); }, {}, {}, 0},
        {"difference", plain_56, [](UcAssembler& a) { a.list_sub(); }, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        UCProcess& p = rig.run_snippet([&](UcAssembler& a) {
            a.reserve_locals(2);
            c.make(a);
            // Both operands are now the same id, and the local keeps it as well. Treating the
            // right side as used up and freeing it would leave the local naming a dead list.
            a.pop_local(-2).push_local(-2).push_local(-2);
            c.op(a);
        });
        ASSERT_TRUE(p.live());
        const std::uint16_t list = le16(p.stack.data() + p.bp - 2);
        EXPECT_EQ(top16(p), list) << "the list is the result";
        EXPECT_NE(rig.uc.find_list(list), nullptr) << "and still held";
        EXPECT_EQ(texts_of(rig.uc, list), c.texts);
        // Empty expected texts mean a plain list or one emptied by the operation. The ids are
        // compared then, while a string list's ids are covered by its texts.
        if (c.texts.empty()) {
            EXPECT_EQ(ids_of(rig.uc, list), c.ids);
        }
        EXPECT_EQ(rig.uc.strings.size(), c.strings);
        // The id is not handed out again while the script holds it.
        EXPECT_NE(rig.uc.new_list(2), list);
    }
}

TEST(InterpreterLists, MembershipFreesTheSearchedList) {
    struct Case {
        const char* name;
        std::function<void(UcAssembler&)> build;
        std::uint16_t found;
    };
    const std::vector<Case> cases = {
        {"value found",
         [](UcAssembler& a) { a.push_byte(2).push_byte(1).push_byte(2).make_list(2, 2).in_list(2, false); },
         1},
        {"other element size",
         [](UcAssembler& a) { a.push_byte(2).push_byte(2).make_list(2, 1).in_list(4, false); }, 0},
        {"string found",
         [](UcAssembler& a) {
             a.push_string("b");
             string_list(a, {"a", "b"});
             a.in_list(2, true);
         },
         1},
        {"string list of one-byte elements is read within its bytes",
         [](UcAssembler& a) {
             // Three bytes hold one whole two-byte string id and a single byte more; the search
             // must not read a second id across the end of the list.
             a.push_string("b").push_byte(1).push_byte(2).push_byte(3).make_list(1, 3).in_list(2, true);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        UCProcess& p = rig.run_snippet(c.build);
        ASSERT_TRUE(p.live());
        EXPECT_EQ(top16(p), c.found);
        EXPECT_TRUE(rig.uc.lists.empty());
    }
}

TEST(InterpreterLists, ElementStoreAndFetch) {
    ScriptRig rig;
    UCProcess& p = rig.run_snippet([](UcAssembler& a) {
        a.reserve_locals(2);
        a.push_byte(1).make_list(2, 1).pop_local(-2);
        // The value is pushed before the index, and indices count from 1. Storing at 3 in a list
        // of one element grows it and fills the gap with zero, giving {1, 0, 0x99}.
        a.push_word(0x99).push_byte(3).set_element(-2, 2);  // grows to 3 elements
        a.push_word(0x55).push_byte(0).set_element(-2, 2);  // index 0: nothing
        a.push_local(-2).push_byte(3).get_element(2, false);
        a.push_local(-2).push_byte(4).get_element(2, false);  // past the end: 0
        a.push_string("s").make_list(2, 1).push_byte(1).get_element(2, true);
    });
    ASSERT_TRUE(p.live());
    const std::uint16_t list = le16(p.stack.data() + p.bp - 2);
    EXPECT_EQ(ids_of(rig.uc, list), (std::vector<std::uint16_t>{1, 0, 0x99}));
    EXPECT_EQ(rig.uc.get_string(top16(p)), "s");
    // The list's own string was the first one made in this rig, so its id is 1; a different id
    // shows that the script received a copy.
    EXPECT_NE(top16(p), 1) << "a copy of the element's string";
    EXPECT_EQ(top16(p, 2), 0);
    EXPECT_EQ(top16(p, 4), 0x99);
}

TEST(InterpreterLists, CopiesFreesAndAdoptedIds) {
    ScriptRig rig;
    kit::UcAssembler& a = rig.code();
    const auto entry = a.here();
    a.reserve_locals(6);
    a.push_string("x").pop_local(-2);
    string_list(a, {"p", "q"});
    a.pop_local(-4);
    a.push_byte(9).make_list(2, 1).pop_local(-6);
    a.copy_string_local(-2).copy_string_list_local(-4).copy_list_local(-6, 2);
    // The copies were pushed as string, string list and list, so the last lies at sp and the first
    // at sp + 4. Freeing releases what the ids name but not the stack, hence the six bytes dropped
    // after it.
    a.free_string_sp(4).free_string_list_sp(2).free_list_sp(0).move_sp(-6);  // the copies go again
    // Adopting makes a copy, stores its id in the local and records it with the process. From here
    // on the locals no longer name the originals.
    a.adopt(-2, 1).adopt(-4, 2).adopt(-6, 3);
    a.free_string_local(-2);  // frees the adopted copy; the process frees it again at its end
    a.suspend().ret();
    rig.load();
    UCProcess& p = rig.start(a.offset_of(entry));
    rig.uc.run(p);
    ASSERT_TRUE(p.live());
    EXPECT_EQ(rig.uc.strings.size(), 5u) << "x, p, q and the adopted copies of p and q";
    // The two original lists and the two adopted copies; the string copy freed through its local
    // leaves no mark on this count.
    EXPECT_EQ(rig.uc.lists.size(), 4u);
    // The freed string is still recorded, so the end of the process has to cope with an entry
    // whose string is gone.
    EXPECT_EQ(p.owned.size(), 3u);
    rig.uc.run(p);
    // The previous run returned from the script; this step lets the kernel remove the process and
    // release what it owns.
    rig.world_step();
    EXPECT_EQ(rig.kernel.get_process(1), nullptr);
    EXPECT_EQ(rig.uc.strings.size(), 3u) << "the adopted copies are freed, the originals stay";
    EXPECT_EQ(rig.uc.lists.size(), 2u);
}

TEST(InterpreterLists, AnAdoptedIdFreedByItsScriptStaysFreedWhenTheScriptEnds) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::function<void(UcAssembler&)> make;  // pushes a new string or list
        std::function<void(UcAssembler&)> free;  // frees the one in local -2
        // What the other script's id holds, as text: the string, or the texts or ids of the list.
        std::function<std::string(const UCMachine&, std::uint16_t)> look;
        std::string theirs;
    };
    const auto as_text = [](const UCMachine& uc, std::uint16_t id) { return uc.get_string(id); };
    const auto as_texts = [](const UCMachine& uc, std::uint16_t id) {
        return uc.find_list(id) ? testing::PrintToString(texts_of(uc, id)) : "no list";
    };
    const auto as_ids = [](const UCMachine& uc, std::uint16_t id) {
        return uc.find_list(id) ? testing::PrintToString(ids_of(uc, id)) : "no list";
    };
    const std::vector<Case> cases = {
        {"string", UCProcess::owned_string, [](UcAssembler& a) { a.push_string("theirs"); },
         [](UcAssembler& a) { a.free_string_local(-2); }, as_text, "theirs"},
        {"string list", UCProcess::owned_string_list, [](UcAssembler& a) { string_list(a, {"theirs"}); },
         [](UcAssembler& a) { a.free_string_list_local(-2); }, as_texts, R"({ "theirs" })"},
        {"list", UCProcess::owned_list, [](UcAssembler& a) { a.push_byte(7).make_list(2, 1); },
         [](UcAssembler& a) { a.free_list_local(-2); }, as_ids, "{ 7 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        kit::UcAssembler& a = rig.code();
        const auto adopter = a.here();
        a.reserve_locals(2);
        c.make(a);
        a.pop_local(-2).adopt(-2, c.kind);
        c.free(a);
        a.suspend().ret();
        const auto other = a.here();
        c.make(a);
        a.suspend().ret();
        rig.load();
        // Two ids of each kind, so that a freed id is the next one handed out.
        rig.uc.string_ids.reset(1, 2);
        rig.uc.list_ids.reset(1, 2);

        UCProcess& first = rig.start(a.offset_of(adopter));
        rig.uc.run(first);
        ASSERT_TRUE(first.live());
        UCProcess& second = rig.start(a.offset_of(other));
        rig.uc.run(second);
        ASSERT_TRUE(second.live());
        // Without this the world step below would also run the second script to its return and end
        // it.
        second.waiting = true;
        const std::uint16_t theirs = top16(second);
        ASSERT_EQ(first.owned.size(), 1u);
        EXPECT_EQ(first.owned[0].id, theirs) << "the freed id came back to the other script";
        EXPECT_EQ(c.look(rig.uc, theirs), c.theirs);

        // Copied out because the world step deletes the process that first refers to.
        const std::uint16_t ending = first.pid;
        rig.uc.run(first);  // returns: the script ends
        rig.world_step();
        ASSERT_EQ(rig.kernel.get_process(ending), nullptr);
        // The ended process still had this id on record, but the content now belongs to the other
        // script and must survive.
        EXPECT_EQ(c.look(rig.uc, theirs), c.theirs);
    }
}

TEST(InterpreterLists, AdoptingAMissingListStoresZero) {
    ScriptRig rig;
    UCProcess& p = rig.run_snippet(
        [](UcAssembler& a) { a.reserve_locals(2).push_word(77).pop_local(-2).adopt(-2, 3).push_local(-2); });
    EXPECT_EQ(top16(p), 0);
    EXPECT_TRUE(p.owned.empty());
}

}  // namespace
}  // namespace vr
