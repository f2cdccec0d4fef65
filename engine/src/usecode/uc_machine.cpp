/*
 * Keeps the state that scripts share: packed global bits, numbered strings and lists, and the
 * record of which process last adopted an id. Creating takes an id from the allocator and then
 * fills its slot; freeing empties the slot and hands the id back only if something was there.
 * Adopted ids are noted both in the process and in the owner maps, and free_owned compares the
 * two, so that an id since adopted by another process survives.
 */
#include "usecode/uc_machine.h"

#include <algorithm>

#include "gamedata/log_line.h"
#include "usecode/story_patches.h"
#include "usecode/uc_process.h"
#include "usecode/uc_steps.h"

namespace vr {

UCMachine::UCMachine(const UsecodeFile* file, Kernel& kernel, const StoryPatches* story)
    : file(file), kernel(&kernel), m_code(std::make_unique<CodeCache>()) {
    string_ids.reset(first_id, last_id);
    list_ids.reset(first_id, last_id);
    if (story) {
        text_corrections = [story](std::string& text) {
            if (!story->corrections.empty()) text = story->correct_text(std::move(text));
        };
    }
}

// Defined here because destroying the unique_ptr needs the complete CodeCache, which the header
// only declares.
UCMachine::~UCMachine() = default;

void UCMachine::reset() {
    globals.fill(0);
    strings.clear();
    lists.clear();
    string_ids.reset(first_id, last_id);
    list_ids.reset(first_id, last_id);
    // Ids start over, so an old owner record would be held against a new string or list of the
    // same number.
    string_owners.clear();
    list_owners.clear();
    missing_intrinsics.clear();
    intrinsic_calls.fill(0);
}

void UCMachine::forget_translations() {
    // A turn in progress may still be executing steps held in the cache, so it is replaced only
    // between turns.
    if (run_depth == 0) m_code = std::make_unique<CodeCache>();
}

std::uint32_t UCMachine::get_globals(std::uint32_t offset, std::uint32_t count) const {
    if (offset >= global_bits) return 0;
    // Bits past the globals read as 0, so the walk can stop at their end.
    const std::uint32_t n = std::min(count, global_bits - offset);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t bit = offset + i;
        // Offset 10 with count 3 reads bits 2 to 4 of byte 1 into result bits 0 to 2. Past 32 bits
        // the result index wraps and the bits are ORed together.
        if (globals[bit / 8] & (1u << (bit % 8))) value |= 1u << (i % 32);
    }
    return value;
}

void UCMachine::set_globals(std::uint32_t offset, std::uint32_t count, std::uint16_t value) {
    if (offset >= global_bits) return;
    const std::uint32_t n = std::min(count, global_bits - offset);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t bit = offset + i;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        // The value has 16 bits, so i from 16 to 31 clears its globals; i = 32 starts again at bit
        // 0.
        if ((static_cast<std::uint32_t>(value) >> (i % 32)) & 1u)
            globals[bit / 8] |= mask;
        else
            globals[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

std::uint16_t UCMachine::new_string(std::string_view text) {
    const std::uint16_t id = string_ids.alloc();
    if (id == 0) {
        log_line("usecode: out of string ids");
        return 0;
    }
    strings.hold(id).assign(text);
    return id;
}

const std::string& UCMachine::get_string(std::uint16_t id) const {
    static const std::string empty;
    const std::string* text = strings.find(id);
    return text ? *text : empty;
}

std::uint16_t UCMachine::copy_string(std::uint16_t id) {
    // The new slot may grow the table under the source, so the source is looked up again after.
    const std::uint16_t copy = new_string({});
    // A freed id can come back as its own copy; there is then no source left and the new string
    // stays empty, as for any missing source.
    if (copy != 0 && copy != id) {
        if (const std::string* source = strings.find(id)) strings.hold(copy) = *source;
    }
    return copy;
}

void UCMachine::free_string(std::uint16_t id) {
    if (!strings.erase(id)) return;
    string_ids.free(id);
    // The record stays, marked as not held, so the former owner cannot free a later string that
    // gets this id.
    if (auto it = string_owners.find(id); it != string_owners.end()) it->second.held = false;
}

std::uint16_t UCMachine::new_list(std::uint32_t element_size) {
    const std::uint16_t id = list_ids.alloc();
    if (id == 0) {
        log_line("usecode: out of list ids");
        return 0;
    }
    UCList& list = lists.hold(id);
    list.element_size = element_size;
    list.bytes.clear();
    return id;
}

UCList* UCMachine::find_list(std::uint16_t id) {
    return lists.find(id);
}

const UCList* UCMachine::find_list(std::uint16_t id) const {
    return lists.find(id);
}

std::uint16_t UCMachine::copy_list(std::uint16_t id, std::uint32_t default_size) {
    const UCList* source = find_list(id);
    const std::uint16_t new_id = new_list(source ? source->element_size : default_size);
    // Looked up again: the new slot may grow the table under the source.
    if (new_id != 0 && (source = find_list(id))) *find_list(new_id) = *source;
    return new_id;
}

std::uint16_t UCMachine::copy_string_list(std::uint16_t id) {
    const std::uint16_t new_id = new_list(2);
    // The list id is taken before any string is copied, so running out of list ids leaves no stray
    // strings behind.
    if (new_id == 0) return 0;
    const UCList* source = find_list(id);
    const std::uint32_t n = source ? source->id_count() : 0;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(n) * 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Copying strings leaves the list table alone, so source stays valid through the loop. A
        // missing string gives a new empty one; 0 is stored once string ids run out.
        const std::uint16_t copy = copy_string(source->id_at(i));
        // Low byte first, as id_at reads it: id 0x0102 is stored as 02 01.
        bytes.push_back(static_cast<std::uint8_t>(copy));
        bytes.push_back(static_cast<std::uint8_t>(copy >> 8));
    }
    find_list(new_id)->bytes = std::move(bytes);
    return new_id;
}

void UCMachine::free_list(std::uint16_t id) {
    if (!lists.erase(id)) return;
    list_ids.free(id);
    if (auto it = list_owners.find(id); it != list_owners.end()) it->second.held = false;
}

void UCMachine::free_string_list(std::uint16_t id) {
    if (const UCList* list = find_list(id)) {
        // The ids are read from the list itself, so the strings go first. An id that occurs twice
        // is freed once, since free_string ignores an empty slot.
        for (std::uint32_t i = 0, n = list->id_count(); i < n; ++i) free_string(list->id_at(i));
    }
    free_list(id);
}

namespace {

// The owners of the id space an owned kind lives in; null for a kind that is neither.
template <typename Owners>
Owners* owners_of(std::uint8_t kind, Owners& strings, Owners& lists) {
    // Both list kinds share one id space, separate from that of strings: string 5 and list 5 have
    // different owners.
    switch (kind) {
        case UCProcess::owned_string:
            return &strings;
        case UCProcess::owned_string_list:
        case UCProcess::owned_list:
            return &lists;
        default:
            return nullptr;
    }
}

}  // namespace

void UCMachine::adopt(UCProcess& process, std::uint16_t id, std::uint8_t kind) {
    process.owned.push_back({id, kind});
    claim(process, id, kind);
}

void UCMachine::claim(const UCProcess& process, std::uint16_t id, std::uint8_t kind) {
    auto* owners = owners_of(kind, string_owners, list_owners);
    const bool held = kind == UCProcess::owned_string ? strings.contains(id) : lists.contains(id);
    // Overwrites any earlier record, so the last process to claim an id is its owner.
    if (owners && held) (*owners)[id] = Owner{process.pid, true};
}

bool UCMachine::owns(const UCProcess& process, std::uint16_t id, std::uint8_t kind) const {
    const auto* owners = owners_of(kind, string_owners, list_owners);
    if (!owners) return true;
    const auto it = owners->find(id);
    // If process 3 adopted string 7, which was freed and then adopted by process 5, the record
    // names 5 and process 3 gets false.
    return it == owners->end() || (it->second.pid == process.pid && it->second.held);
}

void UCMachine::free_owned(UCProcess& process) {
    for (const UCProcess::Owned& o : process.owned) {
        // Checked entry by entry, because freeing one entry can make a later one stale, such as a
        // second entry for the same id.
        if (!owns(process, o.id, o.kind)) continue;
        switch (o.kind) {
            case UCProcess::owned_list:
                free_list(o.id);
                break;
            case UCProcess::owned_string_list:
                free_string_list(o.id);
                break;
            case UCProcess::owned_string:
                free_string(o.id);
                break;
            default:
                break;
        }
    }
    process.owned.clear();
}

}  // namespace vr
