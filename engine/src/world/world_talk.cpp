// The end of a conversation, and the world's notify handle that scripts wait on.
#include <algorithm>
#include <memory>
#include <utility>

#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "usecode/uc_process.h"
#include "world/world_features.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {
namespace {

// The usecode process under the pid when it is neither terminated nor asked to end; else null.
const UCProcess* live_script(const Kernel& kernel, std::uint16_t pid) {
    // Pid 0 stands for no process and is never looked up.
    const auto* script = pid ? process_as<UCProcess>(kernel.get_process(pid)) : nullptr;
    return script && script->live() ? script : nullptr;
}

bool awaited_by(const Kernel& kernel, std::uint16_t pid, std::uint16_t waiter) {
    const Process* p = kernel.get_process(pid);
    return p && std::find(p->waiters.begin(), p->waiters.end(), waiter) != p->waiters.end();
}

}  // namespace

WorldTalk::WorldTalk(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                     const WorldScreen& screen, const WorldSettings& settings, const WorldSave& save)
    : m_objects(objects),
      m_processes(processes),
      m_features(features),
      m_screen(screen),
      m_settings(settings),
      m_save(save) {}

// False means the conversation was left alone or none was running; only the last path ends it.
bool WorldTalk::end_talk_for_fight(std::uint16_t actor, const std::string& reason) {
    if (!conversation_blocks()) return false;
    const Process* running = m_processes.kernel.current;
    if (running && talk_pid != 0 && talk_pid == running->pid) {
        log_line("talk: the conversation starts a fight itself (%s): it goes on",
                 reason.c_str());
        // Letting go of both ids without terminating the script keeps it running, and a later
        // end_talk no longer finds it through talk_pid.
        talk_pid = 0;
        talk_item = 0;
        return false;
    }
    // With no ask menu and no companion's talk open, a fight begun by the talk item itself, or
    // from within another usecode process, leaves the conversation running.
    if (!ask_menu && !(m_features.party && m_features.party->talk_index >= 0)) {
        if (actor != 0 && actor == talk_item) return false;
        if (process_as<UCProcess>(running)) return false;
    }
    end_talk(reason);
    return true;
}

// Both ids are zeroed first and kept in locals, so whatever the calls below reach finds no talk
// script on record.
void WorldTalk::end_talk(const std::string& reason) {
    const std::uint16_t pid = std::exchange(talk_pid, 0);
    const std::uint16_t item = std::exchange(talk_item, 0);
    ++ended_conversations;
    log_line("talk: %s: the conversation ends (process %u, item %u)", reason.c_str(), pid,
             item);
    if (m_features.npc_dialog) m_features.npc_dialog->end(reason);
    if (m_features.party && m_features.party->talk_index >= 0) {
        // Read before the party's talk is ended, because the lookup needs the current talk_index.
        const std::uint16_t companion = m_features.party->member_actor(m_features.party->talk_index);
        m_features.party->end_talk();
        if (companion != 0) stop_bark(companion);
    }

    // The script is terminated only after the loop, which finds its barks by its pid among their
    // waiters.
    const bool script_live = live_script(m_processes.kernel, pid) != nullptr;
    // Barks of the Avatar, of the talk item and those the conversation's script waits for.
    for (std::size_t i = 0; i < barks.size();) {
        const Bark& bark = barks[i];
        const bool ends = bark.objid == avatar_id || (item != 0 && bark.objid == item) ||
                          (script_live && awaited_by(m_processes.kernel, bark.pid, pid));
        if (!ends) {
            ++i;
            continue;
        }
        // The pid is copied because erasing invalidates `bark`. The index stays put, as the next
        // bark slides into the gap: with bark 1 of 0 to 2 erased, the old 2 is now at 1.
        const std::uint16_t bark_pid = bark.pid;
        barks.erase(barks.begin() + static_cast<std::ptrdiff_t>(i));
        if (Process* p = m_processes.kernel.get_process(bark_pid)) p->terminate();
    }
    if (script_live) m_processes.kernel.get_process(pid)->terminate();

    if (ask_menu) {
        // The list and the process are released through the record, so the record is reset last.
        m_processes.usecode.free_string_list(ask_menu->list);
        if (Process* p = m_processes.kernel.get_process(ask_menu->pid)) p->terminate();
        ask_menu.reset();
    }

    if (avatar_stasis) {
        // The stasis survives only if a live script other than this conversation's holds it and
        // still runs the class in stasis_class. With stasis_pid 0 there is no holder and it is
        // lifted.
        const UCProcess* holder = live_script(m_processes.kernel, stasis_pid);
        const bool held_elsewhere = holder && stasis_pid != pid && holder->code_class == stasis_class;
        if (!held_elsewhere) {
            avatar_stasis = false;
            log_line("talk: the conversation's stasis lifted");
        }
    }
}

// One handle exists at a time: the previous one is terminated before its pid is overwritten.
std::uint16_t WorldProcesses::notify() {
    if (Process* old = kernel.get_process(notify_pid)) old->terminate();
    std::unique_ptr<Process> process = processes ? processes->notify(0) : nullptr;
    notify_pid = kernel.add_process(process);
    return notify_pid;
}

}  // namespace vr
