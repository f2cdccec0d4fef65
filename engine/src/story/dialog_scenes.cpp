// Scenes slipped in before a script's line, the silencing of a replaced script's speech, and the
// speech rules that rewrite what the game's people say once the Avatar is known.
#include "gamedata/fix_switches.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "story/npc_dialog.h"
#include "usecode/uc_process.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_talk.h"

namespace vr {
namespace {

// Class numbers past the usecode file's table have no name.
constexpr std::uint32_t usecode_class_count = 1431;

}  // namespace

// Decides whether a script's line is held back. The result is the pid of a process added to the
// kernel: a delay for a silenced run, or the notify process that stands for a new scene until
// finish_scene or end_scene_early terminates it. 0 means that no process was added.
std::uint16_t NpcDialog::scene_patch(std::uint16_t speaker, const std::string& text) {
    // finish_scene and end_scene_early set own_bark while they speak the held line themselves, so
    // that line neither starts another scene nor gets silenced here.
    if (own_bark) return 0;
    auto* script = process_as<UCProcess>(processes.kernel.current);
    // This test stands before the conversation test, so a silenced run stays silent while another
    // conversation is open.
    if (script && silenced_processes.contains(script->sequence)) {
        std::unique_ptr<Process> delay = processes.processes ? processes.processes->delay(1) : nullptr;
        return delay ? processes.kernel.add_process(delay) : 0;
    }
    if (in_conversation() || !script) return 0;
    const std::int32_t npc = find_npc(speaker);
    if (npc < 0 || npcs[static_cast<std::size_t>(npc)].scenes.empty()) return 0;
    if (scanned_processes.contains(script->sequence)) return 0;
    const std::string class_name = objects.game_data.usecode.class_name(script->code_class);

    // The empty feature of a scene follows the bug-fix setting, not the "New Dialogue:" option.
    const auto scene_feature_on = [&](const std::string& feature) {
        return feature.empty() ? fix_switches().bug_fixes : feature_on(feature);
    };
    const DialogNpc& record = npcs[static_cast<std::size_t>(npc)];
    bool candidate = false;
    for (const DialogScene& scene : record.scenes)
        candidate = candidate || (scene.class_name == class_name && scene_feature_on(scene.feature));
    // Leaving before the run is marked keeps it open to a later look, for instance when a scene's
    // feature is switched on between two of its lines.
    if (!candidate) return 0;
    // One look per script run: a run whose first line starts no scene starts none later.
    scanned_processes.insert(script->sequence);

    const DialogScene* chosen = nullptr;
    // The first scene that passes all tests wins, so the order of the records decides between
    // scenes that both fit.
    for (const DialogScene& scene : record.scenes) {
        if (scene.class_name != class_name || !scene_feature_on(scene.feature)) continue;
        if (!when_holds(npc, scene.when)) continue;
        if (!scene.line.empty() && without_line_end(scene.line) != without_line_end(text)) continue;
        // With from_ip 288, a line spoken at offset 287 is passed over and one at 288 can start
        // the scene.
        if (scene.from_ip >= 0 && script->ip < scene.from_ip) continue;
        chosen = &scene;
        break;
    }
    if (!chosen) return 0;

    log_line("dialog: scene patch %s (class %s at %04X) before \"%s\"", chosen->id.c_str(),
             class_name.c_str(), static_cast<unsigned>(script->ip), text.c_str());
    // The session starts from defaults, so nothing of an earlier conversation, such as
    // scene_finished, carries over into this scene.
    conversation = DialogSession{};
    DialogSession& c = conversation;
    c.npc_index = npc;
    c.speaker = speaker;
    c.scene_process = script->pid;
    c.scene_line = text;
    std::unique_ptr<Process> notify = processes.processes ? processes.processes->notify(speaker) : nullptr;
    c.scene_pid = notify ? processes.kernel.add_process(notify) : 0;
    c.scene_replace = chosen->replace;
    c.scene_sequence = script->sequence;
    queue_says(chosen->topic.say);
    // A scene without topics ends after its say lines. Otherwise the stack takes the address of
    // the record's own list, not a copy, so the records must stay in place while the session
    // lasts.
    if (chosen->topic.topics.empty())
        c.end_after_says = true;
    else
        c.topic_stack.push_back(&chosen->topic.topics);
    return c.scene_pid;
}

// Ends a scene whose talk is over. A replacing scene is done in one call; the others need several:
// the first speaks the held line, later ones wait for that bark to end, and the last releases the
// held process.
void NpcDialog::finish_scene() {
    DialogSession& c = conversation;
    if (c.scene_replace) {
        close_menu();
        // Silencing goes by the run's sequence, so scene_patch answers this run's later lines with
        // a delay.
        silenced_processes.insert(c.scene_sequence);
        const std::uint16_t held = c.scene_pid;
        conversation = DialogSession{};
        if (Process* p = processes.kernel.get_process(held)) p->terminate();
        return;
    }
    if (!c.scene_finished) {
        close_menu();
        c.scene_finished = true;
        own_bark = true;
        c.final_bark_pid = talk.item_bark(c.speaker, c.scene_line);
        own_bark = false;
        c.say_state = 1;
        return;
    }
    if (alive(c.final_bark_pid)) return;
    // The pid is copied out first because c refers to the session that the next statement resets.
    const std::uint16_t held = c.scene_pid;
    conversation = DialogSession{};
    if (Process* p = processes.kernel.get_process(held)) p->terminate();
}

// Breaks a scene off at once, without waiting for a bark. All fields are copied before the reset,
// since c is a reference to the session being cleared.
void NpcDialog::end_scene_early() {
    const DialogSession& c = conversation;
    const std::string line = c.scene_line;
    const bool finished = c.scene_finished;
    const bool replace = c.scene_replace;
    const std::uint16_t speaker = c.speaker;
    const std::uint16_t held = c.scene_pid;
    if (replace) silenced_processes.insert(c.scene_sequence);
    conversation = DialogSession{};
    if (Process* p = processes.kernel.get_process(held)) p->terminate();
    const Item* item = objects.objects.find(speaker);
    // The held line is still spoken, so that breaking off the scene does not lose it. It is left
    // out when finish_scene has already spoken it, when the scene replaces it, or when the speaker
    // is gone or is no actor.
    if (!finished && !replace && item && item->as_actor()) {
        own_bark = true;
        talk.item_bark(speaker, line);
        own_bark = false;
    }
}

bool NpcDialog::speech_rules_active() const {
    return !speech.classes.empty() && features.virtues && features.virtues->enabled &&
           features.virtues->has_story_mark(speech.mark);
}

std::string NpcDialog::rewrite_speech(std::uint16_t speaker, const std::string& text) const {
    if (speaker == avatar_id || !speech.name_in_speech || !speech_rules_active()) return text;
    return speech.substitute_name(text, save.avatar_name);
}

// Class 1430 is the last one looked up by name; from 1431 on the rules are applied with an empty
// class name.
void NpcDialog::rewrite_script_text(std::uint16_t usecode_class, std::string& text) const {
    if (!speech_rules_active()) return;
    const std::string name = usecode_class < usecode_class_count
                                 ? objects.game_data.usecode.class_name(usecode_class)
                                 : std::string();
    speech.apply(name, text);
}

}  // namespace vr
