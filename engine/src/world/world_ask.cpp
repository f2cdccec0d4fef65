// The ask menu of a conversation: opening it over a script's string list, its layout, answering.
#include <memory>
#include <string>

#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "world/world_features.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {
namespace {

// Answers run left to right and wrap once a row would pass this width.
constexpr std::int32_t ask_row_width = 160;
// Counted only towards where the next answer starts, not in the menu's width.
constexpr std::int32_t ask_answer_gap = 4;

// Boxes for the answers in the Avatar's bark font, rows wrapping at the row width.
void lay_out_answers(AskMenu& menu, const Font& font, const UCMachine& usecode) {
    menu.boxes.clear();
    menu.width = 0;
    menu.height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    for (std::size_t i = 0; i < menu.answers.size(); ++i) {
        const std::string label = "@ " + usecode.get_string(menu.answers[i]);
        const std::int32_t w = font.text_width(label);
        const bool last = i + 1 == menu.answers.size();
        // The last answer leaves out the line spacing, so a last row of its own ends right at its
        // text.
        const std::int32_t h = last ? font.height() : font.height() + font.line_spacing();
        // Widths of 70, 80 and 30 put the second answer at 74, ending at 154; the third would run
        // from 158 to 188 and wraps. An answer wider than the row is still placed, alone, and
        // widens the menu.
        if (x + w > ask_row_width && x != 0) {
            x = 0;
            y = menu.height;
        }
        menu.boxes.push_back({x, y, w, h});
        menu.width = std::max(menu.width, x + w);
        menu.height = std::max(menu.height, y + h);
        x += w + ask_answer_gap;
    }
}

}  // namespace

// Opens the menu and returns the pid of a notify process, which answer_ask later ends with the
// chosen string's id as its result. An unknown list gives 0 and leaves a menu that is already open
// as it was.
std::uint16_t WorldTalk::item_ask(std::uint16_t list, std::uint16_t item, std::uint16_t caller_pid) {
    if (!m_processes.usecode.find_list(list)) return 0;
    stop_bark(avatar_id);
    if (ask_menu) {
        // The replaced menu's process ends without a result being set here, and its list copy is
        // freed, as nothing would refer to it after the new menu takes its place.
        if (Process* p = m_processes.kernel.get_process(ask_menu->pid)) p->terminate();
        m_processes.usecode.free_string_list(ask_menu->list);
    }

    AskMenu menu;
    // The menu works on its own copy, which is freed when it is answered, replaced or found
    // without a live process.
    menu.list = m_processes.usecode.copy_string_list(list);
    if (const UCList* copy = m_processes.usecode.find_list(menu.list))
        for (std::uint32_t i = 0; i < copy->id_count(); ++i) menu.answers.push_back(copy->id_at(i));
    // Has to come before the layout, which makes one box for each answer in the menu at that time.
    if (m_features.npc_dialog && item != 0) m_features.npc_dialog->add_menu_entries(item, caller_pid, menu);
    lay_out_answers(menu, m_screen.font(avatar_bark_font), m_processes.usecode);

    std::unique_ptr<Process> process =
        m_processes.processes ? m_processes.processes->notify(avatar_id) : nullptr;
    // With no hooks there is no process to wait on, and the next update_barks drops the menu as
    // dead.
    menu.pid = m_processes.kernel.add_process(process);

    std::string joined;
    for (std::uint16_t answer : menu.answers) {
        if (!joined.empty()) joined += " | ";
        joined += m_processes.usecode.get_string(answer);
    }
    log_line("ask: menu %s", joined.c_str());

    menu.serial = ++ask_serial;
    ask_menu = std::move(menu);
    return ask_menu->pid;
}

void WorldTalk::answer_ask(std::uint32_t index) {
    if (!ask_menu || index >= ask_menu->answers.size()) return;
    // When the dialog takes the answer, nothing below is done: the list, the process and the menu
    // stay as the dialog left them.
    if (m_features.npc_dialog && m_features.npc_dialog->on_answer(static_cast<std::int32_t>(index))) return;

    const std::uint16_t answer = ask_menu->answers[index];
    // The chosen string leaves the list before the list is freed, so it outlives the menu.
    if (UCList* list = m_processes.usecode.find_list(ask_menu->list); list && list->element_size >= 2) {
        std::vector<std::uint8_t> kept;
        // Every entry equal to the answer is dropped, repeats included. With two-byte elements,
        // ids 5, 7, 9 and answer 7, six bytes become four.
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            if (list->id_at(i) == answer) continue;
            const auto at = list->bytes.begin() + static_cast<std::ptrdiff_t>(i) * list->element_size;
            kept.insert(kept.end(), at, at + list->element_size);
        }
        list->bytes = std::move(kept);
    }
    m_processes.usecode.free_string_list(ask_menu->list);
    if (Process* p = m_processes.kernel.get_process(ask_menu->pid)) {
        // Set before the process ends, so that whoever waits on it finds the answer.
        p->result = answer;
        p->terminate();
    }
    const std::string& text = m_processes.usecode.get_string(answer);
    log_line("ask: answered \"%s\"", text.c_str());
    MessageFeed::log_answer(m_processes, m_features, text);
    ask_menu.reset();
}

// Forgets the menu alone; unlike answer_ask, it touches neither the string list nor the process.
void WorldTalk::clear_ask_menu() {
    ask_menu.reset();
}

}  // namespace vr
