#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "story/dialog_records.h"
#include "story/speech_rules.h"
#include "world/barks.h"
#include "world/story_hooks.h"
#include "world/world_roles.h"

namespace vr {

class CritPath;

// The state of one engine conversation or scene. A fresh record has no NPC (`npc_index` -1);
// ending a conversation always replaces the whole record by a fresh one.
struct DialogSession {
    std::int32_t npc_index = -1;
    std::uint16_t speaker = 0;
    std::optional<AskMenu> held_menu;  // the game's menu, set aside while the engine talks
    std::int32_t say_state = 0;        // 0 idle, 1 saying the pending lines, 2 the engine's menu is up
    std::vector<std::string> pending_says;
    std::uint16_t bark_pid = 0;
    std::uint16_t menu_pid = 0;
    std::vector<std::uint16_t> menu_strings;
    std::vector<const DialogTopic*> offered;  // null for the exit entry
    // Nested topic lists entered, innermost last. They lie in the loaded records or in
    // `generated_topics`, whose elements stay put however many lists are added.
    std::vector<const std::vector<DialogTopic>*> topic_stack;
    bool end_after_says = false;
    std::int32_t chosen = -1;
    std::uint16_t scene_pid = 0;
    std::uint16_t scene_process = 0;
    std::uint16_t final_bark_pid = 0;
    std::string scene_line;
    bool scene_finished = false;
    bool scene_replace = false;
    std::uint64_t scene_sequence = 0;
    std::vector<std::unique_ptr<std::vector<DialogTopic>>> generated_topics;
};

// The engine's own conversation topics for the game's people, read from the NPC files of the
// dialogue folder: extra answers in their ask menus, the engine's own menus of nested topics, scenes
// slipped in before scripted lines, and the speech rules that rewrite script texts once the Avatar
// is known. The World owns the one object and drives it through `DialogHooks`; main thread only.
class NpcDialog : public DialogHooks {
public:
    NpcDialog* implementation() override { return this; }
    NpcDialog(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldFeatures& features,
              WorldSave& save, WorldTalk& talk);
    // Empties the interpreter's text hook when this object installed it. (The World empties it too,
    // before anything is destroyed, as its usecode machine dies before its features.)
    ~NpcDialog() override;
    NpcDialog(const NpcDialog&) = delete;
    NpcDialog& operator=(const NpcDialog&) = delete;

    // ---- Files (dialog_files.cpp) ----
    // Parses one NPC file and stores its record (replacing one for the same npc and shape in
    // place). False with the message and nothing stored; a file nested deeper than
    // `json_nesting_limit` is refused whole.
    bool parse_npc(std::string_view text, std::string& error);
    // Never fails: a value that is no object gives an unconditional record.
    static DialogWhen parse_when(const nlohmann::json& value);
    // One topic with its nested topics; throws the JSON library's error for a value of a wrong type,
    // and std::runtime_error for a value nested deeper than `json_nesting_limit` (each level of
    // topics is one recursive call when the value is read and when its topics are walked).
    static DialogTopic parse_topic(const nlohmann::json& value);
    // Reads one NPC file whole and parses it; false with "cannot open <path>" or "<path>: <message>".
    bool read_file(const std::string& path, std::string& error);
    // Loads every NPC file of the folder in name order, checks them against the user's copy, reads
    // avatar_title.json beside the folder and installs the text hook. False with the last error when
    // the folder cannot be listed or a file failed; what loaded stays loaded.
    bool load_dir(const std::string& folder, std::string& error);

    // ---- Conditions and visibility (dialog_conditions.cpp) ----
    // The record of a character: by NPC number, else by the actor's shape; -1 for none.
    std::int32_t find_npc(std::uint16_t id) const;
    // Whether topics and hides of the feature are offered: "" the option, "leveling", "virtues".
    bool feature_on(const std::string& name) const;
    // Whether the critical-path step is settled; loads critpath.json on first use.
    bool step_done(const std::string& name);
    std::int32_t current_stage(std::int32_t npc);
    std::string current_stage_id(std::int32_t npc);
    bool when_holds(std::int32_t npc, const DialogWhen& when);
    // The top-level topics a game menu offers, in file order.
    std::vector<const DialogTopic*> visible_topics(std::int32_t npc);
    // The topics of a nested list whose condition holds, in list order.
    std::vector<const DialogTopic*> visible_in(std::int32_t npc, const std::vector<DialogTopic>& list);
    std::vector<const DialogTopic*> visible_nested();
    // The lines the topic says now: the first alternative that holds, else its own.
    const std::vector<std::string>& first_alt(std::int32_t npc, const DialogTopic& topic);
    // The character an ask menu's process speaks for: the item of the first live script waiting on it.
    std::uint16_t asker_item(std::uint16_t pid) const;

    // ---- Conversation (dialog_conversation.cpp) ----
    void add_menu_entries(std::uint16_t item, std::uint16_t pid, AskMenu& menu) override;
    bool on_answer(std::int32_t index) override;
    void check_end() override;
    void end(std::string_view reason) override;
    void reset() override;
    bool in_conversation() const override { return conversation.npc_index >= 0; }
    std::uint16_t conversation_speaker() const override { return conversation.speaker; }
    void run_action(const DialogTopic& topic);
    void show_menu();
    void close_menu();
    void back_to_menu();
    void queue_says(const std::vector<std::string>& lines);
    // Every "{avatar}" replaced by the Avatar's name.
    std::string substitute_avatar(const std::string& text) const;

    // ---- Scenes and speech (dialog_scenes.cpp) ----
    std::uint16_t scene_patch(std::uint16_t speaker, const std::string& text) override;
    std::string rewrite_speech(std::uint16_t speaker, const std::string& text) const override;
    void finish_scene();
    bool speech_rules_active() const;
    // The text hook: the speech rules applied to a string a script of the class pushes.
    void rewrite_script_text(std::uint16_t usecode_class, std::string& text) const;

    // Appends the "New Dialogue:" row to the option registry, once per process.
    static void register_options();

    bool enabled = false;
    std::vector<DialogNpc> npcs;
    std::string data_dir;
    SpeechRules speech;
    WorldObjects& objects;
    WorldMap& map;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& save;
    WorldTalk& talk;
    bool hook_installed = false;

    DialogSession conversation;
    std::set<std::string> asked;  // "<npc id>:<topic id>" of every topic run
    std::uint64_t last_asker = 0;
    bool first_menu_used = false;
    bool own_bark = false;
    std::set<std::uint64_t> scanned_processes;
    std::set<std::uint64_t> silenced_processes;

    std::unique_ptr<CritPath> critpath;
    bool critpath_loaded = false;
    std::vector<bool> settled;
    std::int32_t settled_step = -1;

private:
    // Ends a scene that has not run to its end (the rest of `end`).
    void end_scene_early();
    // A process that is in the table and neither terminated nor asked to end.
    bool alive(std::uint16_t pid) const;
    // Frees a menu's usecode list with its strings and ends its process.
    void drop_menu(const AskMenu& menu, bool end_process);
};

}  // namespace vr
