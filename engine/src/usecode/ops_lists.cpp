// Opcodes of strings and lists. Strings and lists are freed only where an opcode says so.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "usecode/uc_exec.h"

namespace vr {

namespace {

// An element of a list has at most 255 bytes: its size comes from a u8 operand.
constexpr std::uint32_t max_element_bytes = 255;

using Element = std::array<std::uint8_t, max_element_bytes>;

// Stores the low byte first, so 0x1234 becomes 34 12; the list must have elements of two bytes.
void append_id(UCList& list, std::uint16_t id) {
    list.bytes.push_back(static_cast<std::uint8_t>(id));
    list.bytes.push_back(static_cast<std::uint8_t>(id >> 8));
}

// Whether some element of the list names a string with this text.
bool names_text(const UCMachine& uc, const UCList& list, const std::string& text) {
    for (std::uint32_t i = 0, n = list.id_count(); i < n; ++i)
        if (uc.get_string(list.id_at(i)) == text) return true;
    return false;
}

// The text lies in the code itself: the opcode byte, a u16 length, the characters and a zero. With
// length 5 the characters are at op + 3 to op + 7 and the zero at op + 8.
void push_string(Exec& x) {
    const std::uint32_t n = x.u16(0);
    const std::uint8_t* text = x.op + 3;
    if (text[n] != 0) return x.fail("push.str without terminator");
    std::string s(reinterpret_cast<const char*>(text), n);
    // The hook comes second, so it is given the text with the corrections already made.
    if (x.uc.text_corrections) x.uc.text_corrections(s);
    if (x.uc.text_hook) x.uc.text_hook(x.p.code_class, s);
    x.push16(x.uc.new_string(s));
}

void make_list(Exec& x) {
    const std::uint32_t e = x.u8(0);
    const std::uint32_t k = x.u8(1);
    const std::uint32_t total = e * k;
    if (!x.on_stack(total)) return;
    const std::uint16_t id = x.uc.new_list(e);
    if (UCList* list = x.uc.find_list(id)) {
        // The first pushed element lies deepest.
        list->bytes.resize(total);
        // With e = 2 and k = 3, element 0 is copied from sp + 4 and element 2 from sp itself.
        for (std::uint32_t j = 0; j < k; ++j)
            std::memcpy(list->bytes.data() + j * e, x.mem() + x.p.sp + (k - 1 - j) * e, e);
    }
    // The elements leave the stack even when no list could be made, so the script's stack stays
    // balanced.
    x.p.sp += total;
    x.push16(id);
}

// The right-hand side was pushed last and is popped first. The left string grows in place and
// keeps its id, which is the result; the right one is used up, also when the join fails.
void concatenate(Exec& x) {
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    std::string* joined = x.uc.strings.find(a);
    if (a == 0 || !joined) {
        x.uc.free_string(b);
        return x.fail("strcat onto no string");
    }
    *joined += x.uc.get_string(b);
    // A string joined to itself is the result; freeing the right-hand side would free it too.
    if (b != a) x.uc.free_string(b);
    x.push16(a);
}

void list_append(Exec& x) {
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    UCList* la = x.uc.find_list(a);
    const UCList* lb = x.uc.find_list(b);
    // With one list missing, the other is the result, unchanged; with both missing it is 0.
    if (!la || !lb) return x.push16(la ? a : lb ? b : 0);
    if (la->element_size != lb->element_size) return x.fail("lappend: element sizes differ");
    if (a == b) {
        // Inserting a vector's own range is undefined: the source is copied first. The doubled
        // list is the result, so it is not freed.
        const std::vector<std::uint8_t> source = lb->bytes;
        la->bytes.insert(la->bytes.end(), source.begin(), source.end());
    } else {
        // Bytes are appended as they are, which is why the element sizes had to match. Only the
        // list b is freed: any ids it held now belong to a.
        la->bytes.insert(la->bytes.end(), lb->bytes.begin(), lb->bytes.end());
        x.uc.free_list(b);
    }
    x.push16(a);
}

void string_list_union(Exec& x) {
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    UCList* la = x.uc.find_list(a);
    const UCList* lb = x.uc.find_list(b);
    if (!la || !lb) return x.fail("sl.union: no such list");
    // A list joined to itself is already the union; every string would find itself and be freed,
    // and then the list, whose id is the result.
    if (a == b) return x.push16(a);
    std::vector<std::uint16_t> incoming;
    for (std::uint32_t i = 0, n = lb->id_count(); i < n; ++i) incoming.push_back(lb->id_at(i));
    // The list a grows during the loop, so repeats within b collapse too: {"x"} joined with {"y",
    // "y"} takes the first "y", and the second then finds it and is freed.
    for (std::uint16_t s : incoming) {
        if (names_text(x.uc, *la, x.uc.get_string(s)))
            x.uc.free_string(s);
        else
            append_id(*la, s);
    }
    // Each string of b has by now moved to a or been freed, so only the list goes;
    // free_string_list would also take the strings that a has just received.
    x.uc.free_list(b);
    x.push16(a);
}

// Removes from a each string whose text occurs in b, and uses up b with its strings. {"x", "y",
// "x"} less {"x"} leaves {"y"}. If either list is missing, a stays as it is.
void string_list_difference(Exec& x) {
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    UCList* la = x.uc.find_list(a);
    const UCList* lb = x.uc.find_list(b);
    if (la && lb) {
        std::vector<std::uint16_t> kept;
        std::vector<std::uint16_t> removed;
        for (std::uint32_t i = 0, n = la->id_count(); i < n; ++i) {
            const std::uint16_t s = la->id_at(i);
            (names_text(x.uc, *lb, x.uc.get_string(s)) ? removed : kept).push_back(s);
        }
        la->bytes.clear();
        for (std::uint16_t s : kept) append_id(*la, s);
        // Freeing waits until the scan is over, because with a == b the strings being removed are
        // also the ones compared against.
        for (std::uint16_t s : removed) x.uc.free_string(s);
    }
    // Taken from itself, the list is left empty but is still the result.
    if (b != a) x.uc.free_string_list(b);
    x.push16(a);
}

// Compares elements byte by byte, so ids count as equal only when they are the same number,
// whatever text they name. When the element sizes differ, a is left unchanged but b is still
// freed.
void list_difference(Exec& x) {
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    UCList* la = x.uc.find_list(a);
    const UCList* lb = x.uc.find_list(b);
    if (!la || !lb) return x.fail("l.sub: no such list");
    if (la->element_size == lb->element_size && la->element_size != 0) {
        const std::uint32_t e = la->element_size;
        const std::vector<std::uint8_t> others = lb->bytes;
        std::vector<std::uint8_t> kept;
        for (std::uint32_t i = 0, n = la->count(); i < n; ++i) {
            const std::uint8_t* element = la->bytes.data() + std::size_t{i} * e;
            bool found = false;
            for (std::size_t j = 0; j + e <= others.size() && !found; j += e)
                found = std::equal(element, element + e, others.begin() + static_cast<std::ptrdiff_t>(j));
            if (!found) kept.insert(kept.end(), element, element + e);
        }
        // The survivors are gathered apart and swapped in last, as element points into the old
        // bytes during the scan.
        la->bytes = std::move(kept);
    }
    // Taken from itself, the list is left empty but is still the result.
    if (b != a) x.uc.free_list(b);
    x.push16(a);
}

void string_equal(Exec& x) {
    const std::uint16_t b = x.pop16();
    const std::uint16_t a = x.pop16();
    const bool same = x.uc.get_string(a) == x.uc.get_string(b);
    // Both operands are used up, so the comparison has to come before the frees.
    x.uc.free_string(a);
    x.uc.free_string(b);
    x.push16(same ? 1 : 0);
}

// Pops the list id, then a value of n bytes from below it. A value whose size differs from the
// list's elements is simply not found. The list is used up whatever the answer.
void in_list(Exec& x) {
    const std::uint32_t n = x.u8(0);
    const bool strings = x.u8(1) != 0;
    const std::uint16_t id = x.pop16();
    Element v{};
    x.pop_block(v.data(), n);
    const UCList* list = x.uc.find_list(id);
    if (!list) return x.fail("inlist: no such list");
    bool found = false;
    if (strings) {
        // Here the value is a string id and the match is by text, so a different id with the same
        // text counts.
        found = names_text(x.uc, *list, x.uc.get_string(le16(v.data())));
    } else if (list->element_size == n) {
        for (std::uint32_t i = 0, count = list->count(); i < count && !found; ++i)
            found = std::equal(v.begin(), v.begin() + n, list->bytes.begin() + std::ptrdiff_t{i} * n);
    }
    if (strings)
        x.uc.free_string_list(id);
    else
        x.uc.free_list(id);
    x.push16(found ? 1 : 0);
}

void set_element(Exec& x) {
    const std::uint32_t n = x.u8(1);
    const std::uint16_t i = x.pop16();
    Element v{};
    x.pop_block(v.data(), n);
    // The list is named by a local and not popped, so it stays in place and is changed there.
    UCList* list = x.uc.find_list(x.read16(x.local(x.s8(0))));
    if (!list) return x.fail("setelem: no such list");
    // Indices start at 1. Index 0 or a wrong element size changes nothing, though the index and
    // value have already been popped.
    if (i == 0 || list->element_size != n) return;
    const std::size_t at = std::size_t{i - 1u} * n;
    // Writing past the end grows the list and fills the gap with zeros: setting element 3 of a
    // list with one two-byte element gives 6 bytes, with element 2 zero.
    if (list->bytes.size() < at + n) list->bytes.resize(at + n);
    std::copy(v.begin(), v.begin() + n, list->bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads an element by an index that starts at 1 and leaves the list alive. The buffer starts as
// zeros, so index 0, an index past the end, a missing list or a wrong element size gives a zero
// element.
void get_element(Exec& x) {
    const std::uint32_t n = x.u8(0);
    const bool string = x.u8(1) != 0;
    const std::uint16_t i = x.pop16();
    const std::uint16_t id = x.pop16();
    Element v{};
    const UCList* list = x.uc.find_list(id);
    if (i != 0 && list && list->element_size == n && list->count() >= i)
        std::copy_n(list->bytes.begin() + std::ptrdiff_t{i - 1} * n, n, v.begin());
    if (string && n == 2) {
        const std::uint16_t s = le16(v.data());
        // The script gets a copy of its own, so freeing it later does not take the string from the
        // list.
        return x.push16(s == 0 ? 0 : x.uc.copy_string(s));
    }
    x.push_block({v.data(), n});
}

std::uint16_t local_id(Exec& x) {
    return x.read16(x.local(x.s8(0)));
}
void copy_string_local(Exec& x) {
    x.push16(x.uc.copy_string(local_id(x)));
}
void copy_list_local(Exec& x) {
    x.push16(x.uc.copy_list(local_id(x), x.u8(1)));
}
void copy_string_list_local(Exec& x) {
    x.push16(x.uc.copy_string_list(local_id(x)));
}
// Only the string goes; the local keeps the old id, so the script must not use it again. The two
// list versions below behave alike.
void free_string_local(Exec& x) {
    x.uc.free_string(local_id(x));
}
void free_string_list_local(Exec& x) {
    x.uc.free_string_list(local_id(x));
}
void free_list_local(Exec& x) {
    x.uc.free_list(local_id(x));
}
// The id is read in place at a signed offset from sp. Nothing is popped, so the slot is still on
// the stack after the frees that use this.
std::uint16_t sp_id(Exec& x) {
    return x.read16(x.from_sp(x.s8(0)));
}
void free_string_sp(Exec& x) {
    x.uc.free_string(sp_id(x));
}
void free_list_sp(Exec& x) {
    x.uc.free_list(sp_id(x));
}
void free_string_list_sp(Exec& x) {
    x.uc.free_string_list(sp_id(x));
}

// Replaces the id in a local with that of a fresh copy and registers the copy with the process
// under its kind. The original is not freed here. A bad kind fails before the local is touched.
void adopt(Exec& x) {
    const std::int64_t at = x.local(x.s8(0));
    const std::uint8_t kind = x.u8(1);
    const std::uint16_t id = x.read16(at);
    std::uint16_t copy = 0;
    switch (kind) {
        case UCProcess::owned_string:
            copy = x.uc.copy_string(id);
            break;
        case UCProcess::owned_string_list:
            copy = x.uc.find_list(id) ? x.uc.copy_string_list(id) : 0;
            break;
        case UCProcess::owned_list:
            copy = x.uc.find_list(id) ? x.uc.copy_list(id, 2) : 0;
            break;
        default:
            return x.fail("adopt: bad kind");
    }
    // When there was nothing to copy, the local becomes 0 and nothing is registered.
    x.write16(at, copy);
    if (copy != 0) x.uc.adopt(x.p, copy, kind);
}

}  // namespace

// The index is the opcode's number, so moving an entry changes what scripts do. The table needs at
// least 109 entries, as the highest index here is 0x6C.
void install_list_ops(OpHandler* t) {
    t[0x09] = set_element;
    t[0x0D] = push_string;
    t[0x0E] = make_list;
    t[0x16] = concatenate;
    t[0x17] = list_append;
    t[0x19] = string_list_union;
    t[0x1A] = string_list_difference;
    t[0x1B] = list_difference;
    t[0x26] = string_equal;
    t[0x38] = in_list;
    t[0x41] = copy_string_local;
    t[0x42] = copy_list_local;
    t[0x43] = copy_string_list_local;
    t[0x44] = get_element;
    t[0x62] = free_string_local;
    t[0x63] = free_string_list_local;
    t[0x64] = free_list_local;
    t[0x65] = free_string_sp;
    t[0x66] = free_list_sp;
    t[0x67] = free_string_list_sp;
    t[0x6C] = adopt;
}

}  // namespace vr
