#include "usecode/uc_process.h"

#include <cstring>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "usecode/uc_machine.h"

namespace vr {

namespace {

// The frame a script returns through at its end: saved frame base, return offset, return class.
constexpr std::uint16_t end_of_script = 0xFFFF;
constexpr std::uint32_t return_frame_bytes = 6;
constexpr std::uint32_t pointer_bytes = 4;
// Bytes of one owned record in a save: the id and the kind.
constexpr std::uint64_t owned_record_bytes = 3;

void put16(std::array<std::uint8_t, UCProcess::stack_size>& stack, std::uint32_t at, std::uint16_t v) {
    stack[at] = static_cast<std::uint8_t>(v);
    stack[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

UCProcess::UCProcess(UCMachine& machine, std::uint16_t entry_class, std::uint16_t entry_offset, bool has_this,
                     std::vector<std::uint8_t> this_bytes, std::vector<std::uint8_t> arg_bytes)
    : entry_class(entry_class),
      entry_offset(entry_offset),
      has_this(has_this),
      this_bytes(std::move(this_bytes)),
      arg_bytes(std::move(arg_bytes)),
      machine(&machine) {}

void UCProcess::run() {
    machine->run(*this);
}

void UCProcess::on_terminate() {
    machine->free_owned(*this);
}

void UCProcess::on_added() {
    code_class = entry_class;
    ip = entry_offset;
    const std::uint64_t this_len = has_this ? this_bytes.size() : 0;
    const std::uint64_t need =
        this_len + arg_bytes.size() + (has_this ? pointer_bytes : 0) + return_frame_bytes;
    if (need > sp) {
        // Arguments of nearly a whole stack would leave the frame outside the memory.
        this_bytes.clear();
        arg_bytes.clear();
        machine->fail(*this, "stack overflow at start");
        return;
    }

    std::uint32_t this_offset = 0;
    if (has_this) {
        sp -= static_cast<std::uint32_t>(this_len);
        if (this_len) std::memcpy(stack.data() + sp, this_bytes.data(), this_len);
        this_offset = sp;
    }
    sp -= static_cast<std::uint32_t>(arg_bytes.size());
    if (!arg_bytes.empty()) std::memcpy(stack.data() + sp, arg_bytes.data(), arg_bytes.size());
    if (has_this) {
        put16(stack, sp - 4, static_cast<std::uint16_t>(this_offset));
        put16(stack, sp - 2, pid);
        sp -= pointer_bytes;
    }
    put16(stack, sp - 2, end_of_script);
    put16(stack, sp - 4, end_of_script);
    put16(stack, sp - 6, 0);
    sp -= return_frame_bytes;
    bp = static_cast<std::uint16_t>(sp);

    this_bytes = {};
    arg_bytes = {};
}

void UCProcess::save(SaveWriter& out) const {
    out.put_u16(code_class);
    out.put_u16(ip);
    out.put_u16(bp);
    out.put_u32(sp);
    out.put_u32(retval);
    out.put_u16(entry_class);
    out.put_u16(entry_offset);
    // A registers record never holds sp above the stack; clamp so a damaged value cannot overrun.
    const std::uint32_t used_from = sp < stack_size ? sp : stack_size;
    out.put_block(std::span<const std::uint8_t>(stack).subspan(used_from));
    // A record of an id freed since it was adopted is dropped: after loading, the id could no longer
    // be told apart from whatever holds it then.
    std::vector<Owned> kept;
    for (const Owned& o : owned)
        if (machine->owns(*this, o.id, o.kind)) kept.push_back(o);
    out.put_u32(static_cast<std::uint32_t>(kept.size()));
    for (const Owned& o : kept) {
        out.put_u16(o.id);
        out.put_u8(o.kind);
    }
}

void UCProcess::load(SaveReader& in) {
    code_class = in.read_u16();
    ip = in.read_u16();
    bp = in.read_u16();
    sp = in.read_u32();
    retval = in.read_u32();
    entry_class = in.read_u16();
    entry_offset = in.read_u16();

    std::vector<std::uint8_t> used = in.read_bytes();
    if (in.bad()) return;
    if (sp > stack_size || used.size() != stack_size - sp) {
        in.set_bad();
        return;
    }
    stack.fill(0);
    if (!used.empty()) std::memcpy(stack.data() + sp, used.data(), used.size());

    owned.clear();
    const std::uint32_t count = in.read_u32();
    if (in.check_count(count, owned_record_bytes)) {
        owned.reserve(count);
        for (std::uint32_t i = 0; i < count && !in.bad(); ++i) {
            Owned o;
            o.id = in.read_u16();
            o.kind = in.read_u8();
            if (in.bad()) break;
            owned.push_back(o);
            machine->claim(*this, o.id, o.kind);
        }
    }
    has_this = false;
    this_bytes = {};
    arg_bytes = {};
}

}  // namespace vr
