#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace vr::kit {

// One event of an XMIDI sequence to write: its delay, status and data (a note-on also writes
// its duration as a variable-length number).
struct XmiEvent {
    std::uint32_t delay = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint32_t duration = 0;
};

// The EVNT bytes of the events, ending with the end-of-track meta event unless `end` is false.
std::vector<std::uint8_t> xmidi_events(const std::vector<XmiEvent>& events, bool end = true);

// A FORM XMID around EVNT bytes, with an RBRN chunk of (id, EVNT offset) records when any.
std::vector<std::uint8_t> xmidi_form(
    const std::vector<std::uint8_t>& evnt,
    const std::vector<std::pair<std::int16_t, std::uint32_t>>& branches = {});

// A whole XMIDI file: FORM XDIR with the count, then CAT XMID holding the forms.
std::vector<std::uint8_t> xmidi_file(const std::vector<std::vector<std::uint8_t>>& forms);

}  // namespace vr::kit
