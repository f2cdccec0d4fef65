// Barks: speech over objects, their reading times and their thinning, and the per-step upkeep of
// the barks, the ask menu and the world's notify handle.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "usecode/uc_process.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_settings.h"
#include "world/world_talk.h"

namespace vr {
namespace {

// Only scripts of this type (an NPC's loitering script) have their ambient barks thinned.
constexpr std::uint16_t ambient_script_type = process_type::loiter;
// Each world step ages a bark by this many kernel frames (two passes a step).
constexpr std::int32_t frames_per_step = 2;
// The auto-answerer waits this many steps before it answers a menu.
constexpr std::int32_t auto_answer_after = 43;

// Pid 0 stands for no process and is never looked up.
bool live_process(const Kernel& kernel, std::uint16_t pid) {
    const Process* p = pid ? kernel.get_process(pid) : nullptr;
    return p && p->live();
}

// Whether the body, read from `offset`, calls the ask intrinsic before the function's end marker.
bool asks_later(const std::uint8_t* body, std::uint32_t size, std::uint32_t offset) {
    if (!body) return false;
    // The 64-bit index keeps `i + 4` from wrapping for large offsets, and the bound keeps all four
    // bytes inside the body. The scan goes byte by byte, not by instruction.
    for (std::uint64_t i = offset; i + 4 <= size; ++i) {
        if (body[i] == 0x79 && body[i + 1] == 0x5A) return false;
        // The second byte is left out of the test, so any value there matches.
        if (body[i] == 0x0F && body[i + 2] == 0x4A && body[i + 3] == 0x00) return true;
    }
    return false;
}

// Texts the auto-answerer has given during this run; never emptied, so that a repeated menu gets
// the next answer.
std::vector<std::string>& auto_given_answers() {
    static std::vector<std::string> given;
    return given;
}

}  // namespace

// The special speakers are tested first, as the id rules below would otherwise choose for them.
// Ids up to 256 spread over three fonts: 7 gets font 5, 8 gets font 7 and 9 gets font 0.
std::int32_t bark_font(std::uint16_t objid) {
    if (objid == avatar_id || objid == no_speaker) return avatar_bark_font;
    if (objid > 256) return 8;
    switch (objid % 3) {
        case 1:
            return 5;
        case 2:
            return 7;
        default:
            return 0;
    }
}

// The time in kernel frames, rounded down. At speed 5, 40 characters give 40 * 480 / 60 = 320
// frames, or 160 world steps. An empty page counts as one character, so at speed 0 it still stays
// for 48 frames.
std::int32_t bark_reading_time(std::int32_t chars, std::int32_t text_speed) {
    return std::max(chars, 1) * 480 / (10 * text_speed + 10);
}

void destroy_bark_lines(std::vector<TextPage>& pages) {
    pages.clear();
    // Clearing alone would keep the vector's storage; this asks for its release.
    pages.shrink_to_fit();
}

// Shows speech over an object in place of its earlier bark. The returned pid belongs to a notify
// process that is ended along with the bark, so a script can wait for the speech to finish.
std::uint16_t WorldTalk::item_bark(std::uint16_t id, const std::string& given) {
    if (id != no_speaker && !m_objects.objects.find(id)) return 0;
    std::string text = given;
    if (m_features.npc_dialog) {
        // A scene that takes over returns its own pid; the text is then neither logged nor shown
        // here.
        if (const std::uint16_t scene = m_features.npc_dialog->scene_patch(id, text)) return scene;
        text = m_features.npc_dialog->rewrite_speech(id, text);
    }
    MessageFeed::log_bark(m_objects, m_processes, m_features, m_save, id, text);

    if (auto old = std::find_if(barks.begin(), barks.end(), [&](const Bark& b) { return b.objid == id; });
        old != barks.end()) {
        // Copied first, because erasing invalidates `old`. The entry is gone from the list before
        // its process ends.
        const std::uint16_t pid = old->pid;
        barks.erase(old);
        if (Process* p = m_processes.kernel.get_process(pid)) p->terminate();
    }

    Bark bark;
    bark.objid = id;
    bark.font = bark_font(id);
    bark.pages = layout_text(m_screen.font(bark.font), text, bark_page_width, bark_page_height, false);
    // Both the next line and update_barks read the current page without a test, so there must be
    // at least one.
    if (bark.pages.empty()) bark.pages.emplace_back();
    bark.remaining = bark_reading_time(bark.pages[0].length, m_settings.text_speed);

    std::unique_ptr<Process> process = m_processes.processes ? m_processes.processes->notify(id) : nullptr;
    bark.pid = m_processes.kernel.add_process(process);
    // A bark without a process is not kept, as update_barks would drop it as dead. The object's
    // earlier bark is already gone by now.
    if (bark.pid == 0) return 0;
    barks.push_back(std::move(bark));
    return barks.back().pid;
}

// Decides whether an ambient bark costs its script a pause: returns the pid of a delay, or 0 for
// none. A chance below 2 turns thinning off, and any conversation under way rules it out.
std::uint16_t WorldTalk::pace_bark(UCProcess& caller, std::uint16_t id, const std::string& text) {
    const std::int32_t n = bark_thinning_chance;
    if (n < 2) return 0;
    if (caller.type != ambient_script_type) return 0;
    if (avatar_stasis || ask_menu) return 0;
    if (m_features.npc_dialog && m_features.npc_dialog->in_conversation()) return 0;
    if (m_features.party && m_features.party->talk_index >= 0) return 0;
    if (talk_pid != 0 && process_as<UCProcess>(m_processes.kernel.get_process(talk_pid)) &&
        live_process(m_processes.kernel, talk_pid))
        return 0;
    // Only a character speaking for itself qualifies: the speaker must be the item the script runs
    // on.
    if (id == avatar_id || id > 255 || id != caller.item) return 0;
    const UsecodeFile& file = m_objects.game_data.usecode;
    const std::string class_name = file.class_name(caller.code_class);
    if (class_name == "MOVE" || class_name == "ARCADION") return 0;
    // The entry offset counts within the entry class's body, so that body is read here, while the
    // name above comes from the class of the current code. A script with an ask still ahead is not
    // held up.
    if (asks_later(file.class_body(caller.entry_class), file.class_body_size(caller.entry_class),
                   caller.entry_offset))
        return 0;
    // Drawn after all the other checks, so barks that cannot be thinned use up no random numbers.
    // A draw of 0 lets the script go on without a delay.
    if (m_processes.random(n) == 0) return 0;

    const std::int32_t reading =
        bark_reading_time(static_cast<std::int32_t>(text.size()), m_settings.text_speed);
    // Half the reading time of the whole text: 320 frames give a delay of 160. The minimum of 1
    // covers short texts at high speeds, where the halves round down to 0.
    std::unique_ptr<Process> delay =
        m_processes.processes ? m_processes.processes->delay(std::max(1, reading / 2)) : nullptr;
    return m_processes.kernel.add_process(delay);
}

// The first match is enough, as item_bark removes an object's old bark before adding a new one.
void WorldTalk::stop_bark(std::uint16_t id) {
    auto it = std::find_if(barks.begin(), barks.end(), [&](const Bark& b) { return b.objid == id; });
    if (it == barks.end()) return;
    const std::uint16_t pid = it->pid;
    barks.erase(it);
    if (Process* p = m_processes.kernel.get_process(pid)) p->terminate();
}

void WorldTalk::clear_bark_hold(std::uint16_t id) {
    for (Bark& bark : barks)
        if (bark.objid == id) {
            // The bark is not removed here: the next unpaused update_barks turns its page, or ends
            // it if that was the last.
            bark.remaining = 0;
            return;
        }
}

// Drops the barks without ending their processes, unlike stop_bark.
void WorldTalk::clear_barks() {
    for (Bark& bark : barks) destroy_bark_lines(bark.pages);
    barks.clear();
}

bool WorldTalk::conversation_blocks() const {
    if (ask_menu) return true;
    if (m_features.npc_dialog && m_features.npc_dialog->in_conversation()) return true;
    if (m_features.party && m_features.party->talk_index >= 0) return true;
    // A stale talk_pid does not block: the process must still live and be a script, not some other
    // kind that now has the number.
    return talk_pid != 0 && process_as<UCProcess>(m_processes.kernel.get_process(talk_pid)) &&
           live_process(m_processes.kernel, talk_pid);
}

void WorldTalk::update_barks() {
    // Only the barks stand still while the kernel is paused; the menu and the notify handle below
    // are looked after all the same.
    if (m_processes.kernel.pause_count == 0) {
        for (std::size_t i = 0; i < barks.size();) {
            Bark& bark = barks[i];
            if (!live_process(m_processes.kernel, bark.pid)) {
                // The next bark moves into this place, so the index stays.
                barks.erase(barks.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const std::int32_t before = bark.remaining;
            bark.remaining -= frames_per_step;
            // Tests the time left before this step. A page with 5 frames left goes to 3, then to
            // 1, and is turned or ended on the third pass.
            if (before > frames_per_step) {
                ++i;
                continue;
            }
            if (static_cast<std::size_t>(bark.page) + 1 < bark.pages.size()) {
                ++bark.page;
                bark.remaining = bark_reading_time(bark.pages[static_cast<std::size_t>(bark.page)].length,
                                                   m_settings.text_speed);
                ++i;
                continue;
            }
            // `bark` refers into the vector and is no longer valid after the erase.
            const std::uint16_t pid = bark.pid;
            barks.erase(barks.begin() + static_cast<std::ptrdiff_t>(i));
            if (Process* p = m_processes.kernel.get_process(pid)) p->terminate();
        }
    }

    if (ask_menu) {
        if (!live_process(m_processes.kernel, ask_menu->pid)) {
            // The process was ended elsewhere without an answer, so the menu's list copy is freed
            // here.
            m_processes.usecode.free_string_list(ask_menu->list);
            ask_menu.reset();
        } else {
            // Counts from 0, so the auto-answerer first acts on a menu's 45th pass.
            const std::int32_t before = ask_menu->ticks++;
            if (m_settings.auto_ui && before > auto_answer_after && !ask_menu->answers.empty()) {
                std::vector<std::string>& given = auto_given_answers();
                // The last answer is the fallback once all have been given. A menu of three
                // distinct new texts, opened again and again, gets them in order and from then on
                // the third.
                std::size_t pick = ask_menu->answers.size() - 1;
                for (std::size_t i = 0; i < ask_menu->answers.size(); ++i)
                    if (std::find(given.begin(), given.end(),
                                  m_processes.usecode.get_string(ask_menu->answers[i])) == given.end()) {
                        pick = i;
                        break;
                    }
                // Noted before answering, since answer_ask may reset the menu these strings are
                // reached through.
                given.push_back(m_processes.usecode.get_string(ask_menu->answers[pick]));
                answer_ask(static_cast<std::uint32_t>(pick));
            }
        }
    }

    if (m_processes.notify_pid != 0) {
        if (!live_process(m_processes.kernel, m_processes.notify_pid)) {
            m_processes.notify_pid = 0;
        } else if (m_settings.auto_ui) {
            Process* p = m_processes.kernel.get_process(m_processes.notify_pid);
            // No null test is needed: live_process has just found this process.
            p->result = 0;
            p->terminate();
            m_processes.notify_pid = 0;
        }
    }
}

}  // namespace vr
