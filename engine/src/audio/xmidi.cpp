/*
 * Turns the bytes of an XMIDI file into sequences of timed events with branch points. Control runs
 * from the outer CAT and FORM chunks, through the chunks of one form, down to the event bytes.
 * Each level hands the next a span cut to the bytes present, so a chunk size that claims too much
 * shortens the data instead of reading past it. Branch records hold byte offsets, which become
 * event indexes only once the events are read. A cut-off event stream still gives a sequence,
 * while an unknown status byte fails the whole parse.
 */
#include "audio/xmidi.h"

#include <algorithm>
#include <cstring>

#include "gamedata/bytes.h"

namespace vr {

namespace {

// IFF chunk sizes are big-endian, unlike everything else in the game's files.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool is_id(const std::uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// Longest MIDI variable-length number the format allows; a longer one is corrupt data.
constexpr int kMaxVarLenBytes = 5;

// Reads a variable-length number; false when the data ends inside it.
bool read_varlen(std::span<const std::uint8_t> d, std::size_t& pos, std::uint64_t& value) {
    // Seven bits a byte, highest first, with the top bit meaning that more follow: 0x81 0x48 gives
    // 1 * 128 + 72 = 200. Five bytes can hold 35 bits, hence the 64-bit value.
    value = 0;
    for (int i = 0; i < kMaxVarLenBytes; ++i) {
        if (pos >= d.size()) return false;
        std::uint8_t b = d[pos++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

void set_error(std::string* error, const char* text) {
    if (error) *error = text;
}

// Parses the EVNT data; false only on a bad status byte. Stops quietly where the data is cut.
bool parse_events(std::span<const std::uint8_t> d, std::vector<XmidiEvent>& events, std::string* error) {
    std::size_t pos = 0;
    while (pos < d.size()) {
        XmidiEvent ev;
        // A delay is a plain sum of the bytes below 0x80, not a variable-length number: 0x7F 0x7F
        // 0x10 waits 127 + 127 + 16 = 270 ticks.
        ev.offset = static_cast<std::uint32_t>(pos);
        while (pos < d.size() && d[pos] < 0x80) ev.delay += d[pos++];
        if (pos >= d.size()) break;
        std::uint8_t status = d[pos++];
        std::size_t left = d.size() - pos;
        std::uint8_t kind = status >> 4;
        if (kind == 0x8 || kind == 0xA || kind == 0xB || kind == 0xE) {
            // Leaving the loop here drops the incomplete event and goes on to the end event added
            // below.
            if (left < 2) break;
            ev.status = status, ev.data1 = d[pos], ev.data2 = d[pos + 1];
            pos += 2;
        } else if (kind == 0xC || kind == 0xD) {
            if (left < 1) break;
            ev.status = status, ev.data1 = d[pos++];
        } else if (kind == 0x9) {
            if (left < 2) break;
            ev.status = status, ev.data1 = d[pos], ev.data2 = d[pos + 1];
            pos += 2;
            std::uint64_t duration = 0;
            if (!read_varlen(d, pos, duration)) break;
            // A length of 0 becomes 1 and one beyond 32 bits is capped.
            ev.duration = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(duration, 1, UINT32_MAX));
            // The duration has to be read before this test, since the file stores one for velocity
            // 0 too and pos must get past it. 0x93 with velocity 0 becomes 0x83 with release
            // velocity 64.
            if (ev.data2 == 0) {
                ev.status = static_cast<std::uint8_t>(0x80 | (status & 0x0F));
                ev.data2 = 64;
                ev.duration = 0;
            }
        } else if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
            // Only 0xFF has a type byte before its length; the payload of all three kinds is
            // skipped.
            std::uint8_t type = 0;
            if (status == 0xFF) {
                if (left < 1) break;
                type = d[pos++];
            }
            std::uint64_t size = 0;
            if (!read_varlen(d, pos, size) || !fits(pos, size, d.size())) break;
            pos += static_cast<std::size_t>(size);
            // Meta type 0x2F ends the track. Its event keeps the delay before it, and bytes after
            // it are not read.
            if (status == 0xFF && type == 0x2F) {
                ev.status = 0xFF;
                events.push_back(ev);
                return true;
            }
            if (ev.delay == 0) continue;  // nothing to keep of it
            // The delay must survive even though the event does not: a skipped event after 10
            // ticks and a note 5 ticks later put the note at 15.
            ev.status = 0;
        } else {
            set_error(error, "bad status byte");
            return false;
        }
        events.push_back(ev);
    }
    // Reached when the data ran out before an end of track. It ensures that a successful parse
    // gives at least one event, which the branch lookup relies on.
    XmidiEvent end;
    end.status = 0xFF;
    end.offset = static_cast<std::uint32_t>(d.size());
    events.push_back(end);
    return true;
}

struct BranchRecord {
    std::int32_t id;
    std::uint32_t offset;
};

}  // namespace

bool parse_xmidi_events(std::span<const std::uint8_t> bytes, XmidiSequence& out, std::string* error) {
    out = XmidiSequence{};
    std::vector<BranchRecord> records;
    bool have_events = false;
    std::size_t pos = 0;
    // pos never passes the end, because the size is cut and the pad byte is stepped over only if
    // present; otherwise this unsigned subtraction would wrap.
    while (bytes.size() - pos >= 8) {
        const std::uint8_t* head = bytes.data() + pos;
        std::size_t size = std::min<std::size_t>(be32(head + 4), bytes.size() - pos - 8);
        auto body = bytes.subspan(pos + 8, size);
        if (is_id(head, "RBRN") && size >= 2) {
            // After the 16-bit count come records of six bytes, a signed 16-bit id and a 32-bit
            // offset. They are held back because RBRN may come before EVNT.
            std::size_t count = le16(body.data());
            for (std::size_t at = 2; records.size() < count && at + 6 <= size; at += 6)
                records.push_back(
                    {static_cast<std::int16_t>(le16(body.data() + at)), le32(body.data() + at + 2)});
        } else if (is_id(head, "EVNT") && !have_events) {
            have_events = true;
            if (!parse_events(body, out.events, error)) return false;
        }
        pos += 8 + size;
        pos += (size & 1) && pos < bytes.size() ? 1 : 0;
    }
    if (!have_events) {
        set_error(error, "no EVNT chunk");
        return false;
    }
    // Event offsets rise, so the one before the first greater offset is the event holding the
    // target. With events at 0, 4 and 9, offset 6 finds index 2 and steps back to 1. An offset at
    // or past the last event's gives the last event.
    for (const BranchRecord& r : records) {
        auto first_greater = std::find_if(out.events.begin(), out.events.end(),
                                          [&](const XmidiEvent& e) { return e.offset > r.offset; });
        std::size_t index = first_greater == out.events.end()
                                ? out.events.size() - 1
                                : static_cast<std::size_t>(first_greater - out.events.begin());
        if (first_greater != out.events.end() && index > 0) --index;
        out.branches.push_back({r.id, index});
    }
    return true;
}

bool parse_xmidi(std::span<const std::uint8_t> bytes, std::vector<XmidiSequence>& out, std::string* error) {
    out.clear();
    if (error) error->clear();
    // Parses one FORM XMID found at `at` with the (already cut) size `size`.
    auto parse_form = [&](std::size_t at, std::size_t size) {
        // The form's size includes its four-byte type, which the span leaves out: size 10 leaves 6
        // bytes of chunks.
        std::size_t body = size >= 4 ? size - 4 : 0;
        XmidiSequence seq;
        if (!parse_xmidi_events(bytes.subspan(at + 12, body), seq, error)) return false;
        out.push_back(std::move(seq));
        return true;
    };
    std::size_t pos = 0;
    while (bytes.size() >= 12 && bytes.size() - pos >= 12) {
        const std::uint8_t* head = bytes.data() + pos;
        std::size_t size = std::min<std::size_t>(be32(head + 4), bytes.size() - pos - 8);
        if (is_id(head, "CAT ") && is_id(head + 8, "XMID")) {
            std::size_t cat_end = pos + 8 + size;
            std::size_t sub = pos + 12;
            // A CAT size under 4 or a pad byte can put sub past cat_end, so the order is tested
            // before the unsigned subtraction.
            while (sub <= cat_end && cat_end - sub >= 12) {
                const std::uint8_t* sh = bytes.data() + sub;
                std::size_t sub_size = std::min<std::size_t>(be32(sh + 4), cat_end - sub - 8);
                if (is_id(sh, "FORM") && is_id(sh + 8, "XMID") && !parse_form(sub, sub_size)) return false;
                sub += 8 + sub_size + (sub_size & 1);
            }
        } else if (is_id(head, "FORM") && is_id(head + 8, "XMID")) {
            if (!parse_form(pos, size)) return false;
        }
        pos += 8 + size + (size & 1);
        // The pad byte of an odd last chunk can carry pos one past the end, where the loop's
        // subtraction would wrap.
        if (pos > bytes.size()) break;
    }
    if (out.empty() && error && error->empty()) *error = "no XMID sequence";
    if (out.empty() && !error) return false;
    return !out.empty();
}

}  // namespace vr
