/*
 * Builds XMIDI byte streams in memory from the inside out: events become EVNT bytes, those bytes
 * are wrapped in a FORM, and finished forms are joined under a CAT behind a small directory. Each
 * stage returns a plain byte vector that the caller hands to the next, so no state is shared
 * between calls. A chunk's body must be complete before it is framed, because its length is
 * written ahead of it.
 */
#include "kit/xmidi_writer.h"

#include <algorithm>
#include <string>

namespace vr::kit {

namespace {

void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Cuts off seven bits at a time, lowest first, then writes the groups in reverse with 0x80 on all
// but the last: 200 becomes 0x81 0x48. The do loop gives zero its one byte, and five groups are
// enough for 32 bits.
void varlen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do groups[n++] = v & 0x7F, v >>= 7;
    while (v);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

void iff(std::vector<std::uint8_t>& out, const std::string& id, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), id.begin(), id.end());
    be32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the length written
    // above.
    if (body.size() & 1) out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> xmidi_events(const std::vector<XmiEvent>& events, bool end) {
    std::vector<std::uint8_t> out;
    for (const XmiEvent& e : events) {
        // A delay is a run of plain bytes that add up, not a variable-length number: 300 gives
        // 127, 127, 46, and 0 writes nothing.
        for (std::uint32_t d = e.delay; d > 0; d -= std::min<std::uint32_t>(d, 127))
            out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(d, 127)));
        out.push_back(e.status);
        std::uint8_t kind = e.status >> 4;
        // Program change and channel pressure carry a single data byte; a second one would be read
        // as a delay.
        if (kind == 0xC || kind == 0xD) {
            out.push_back(e.data1);
        } else {
            out.push_back(e.data1);
            out.push_back(e.data2);
            if (kind == 0x9) varlen(out, e.duration);
        }
    }
    if (end) out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
}

std::vector<std::uint8_t> xmidi_form(const std::vector<std::uint8_t>& evnt,
                                     const std::vector<std::pair<std::int16_t, std::uint32_t>>& branches) {
    std::vector<std::uint8_t> body{'X', 'M', 'I', 'D'};
    if (!branches.empty()) {
        std::vector<std::uint8_t> rbrn;
        // The RBRN fields are little-endian, unlike the big-endian chunk lengths.
        auto le = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) rbrn.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        le(static_cast<std::uint32_t>(branches.size()), 2);
        // The cast keeps the bits of a negative id, so -1 is written as FF FF.
        for (const auto& [id, offset] : branches) le(static_cast<std::uint16_t>(id), 2), le(offset, 4);
        iff(body, "RBRN", rbrn);
    }
    iff(body, "EVNT", evnt);
    std::vector<std::uint8_t> out;
    iff(out, "FORM", body);
    return out;
}

std::vector<std::uint8_t> xmidi_file(const std::vector<std::vector<std::uint8_t>>& forms) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> xdir{'X', 'D', 'I', 'R'};
    // The count is a 16-bit little-endian number whose high byte stays zero, so it can express up
    // to 255 forms.
    iff(xdir, "INFO", {static_cast<std::uint8_t>(forms.size()), 0});
    iff(out, "FORM", xdir);
    std::vector<std::uint8_t> cat{'X', 'M', 'I', 'D'};
    for (const auto& f : forms) cat.insert(cat.end(), f.begin(), f.end());
    iff(out, "CAT ", cat);
    return out;
}

}  // namespace vr::kit
