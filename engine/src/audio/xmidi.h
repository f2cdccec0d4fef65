#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vr {

// One timed event of an XMIDI sequence. Note-ons carry their own length; there are no note-offs
// in the file apart from note-ons of velocity 0, which the parser turns into note-offs.
struct XmidiEvent {
    std::uint32_t delay = 0;  // ticks since the previous event
    std::uint8_t status = 0;  // 0 = time only, 0xFF = end of sequence
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint32_t duration = 0;  // note-ons only, at least 1
    std::uint32_t offset = 0;    // of the event's first delay byte within the EVNT data
};

// A numbered point a song may start from on a later play.
struct XmidiBranch {
    std::int32_t id = 0;
    std::uint64_t event_index = 0;
};

// The events of one sequence (always ending with a status-0xFF event) and its branch points.
struct XmidiSequence {
    std::vector<XmidiEvent> events;
    std::vector<XmidiBranch> branches;
};

// Reads every FORM XMID of an XMIDI file (top level or inside CAT XMID) into `out` (emptied
// first). False when no sequence was read or a sequence failed; `error` (optional) then says why:
// "no XMID sequence", "no EVNT chunk" or "bad status byte". Sequences read before a failure stay.
bool parse_xmidi(std::span<const std::uint8_t> bytes, std::vector<XmidiSequence>& out,
                 std::string* error = nullptr);

// Reads the chunks of one FORM XMID (the bytes after its form type) into `out`.
bool parse_xmidi_events(std::span<const std::uint8_t> bytes, XmidiSequence& out,
                        std::string* error = nullptr);

}  // namespace vr
