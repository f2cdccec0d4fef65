// The NPC files: reading one, and loading the dialogue folder with its checks against the copy.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/json_text.h"
#include "gamedata/log_line.h"
#include "party/talk_topic.h"
#include "story/npc_dialog.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {
namespace {

using nlohmann::json;

// The class of an NPC is this base plus its number: NPC 5 has class 1029.
constexpr std::uint32_t npc_class_base = 1024;
// Usecode classes searched for a scene's class name.
constexpr std::uint32_t last_usecode_class = 1430;

// Reads a text-or-list member only when present, so that an absent key keeps the default.
void read_list(const json& object, const char* key, std::vector<std::string>& out) {
    if (const json* v = json_member(object, key)) out = parse_text_list(*v);
}

// One topic and its nested topics; the caller has bounded the value's depth.
DialogTopic read_topic(const json& value) {
    DialogTopic t;
    t.id = json_text_or(value, "id", "");
    // The label falls back to the id, so a topic needs only an id to show up in a menu.
    t.label = json_text_or(value, "label", t.id);
    if (value.is_object()) {
        if (const json* when = json_member(value, "when")) t.when = NpcDialog::parse_when(*when);
        read_list(value, "say", t.say);
        if (const json* alt = json_member(value, "alt"); alt && alt->is_array()) {
            for (const json& element : *alt) {
                DialogAlt a;
                const json* when = json_member(element, "when");
                // An alternative without a condition gets an empty one, which holds for any valid
                // NPC. As first_alt takes the first match, nothing after it is reached.
                a.when = NpcDialog::parse_when(when ? *when : json::object());
                read_list(element, "say", a.say);
                t.alt.push_back(std::move(a));
            }
        }
    }
    t.leave = json_flag_or(value, "leave", false);
    t.slot = json_text_or(value, "slot", "");
    t.feature = json_text_or(value, "feature", "");
    t.action = json_text_or(value, "action", "");
    if (const json* virtue = json_member(value, "virtue"); virtue && virtue->is_object()) {
        for (const auto& [name, points] : virtue->items()) {
            const std::int32_t index = VirtueHooks::virtue_index(name);
            // Unknown virtue names and non-integer points are dropped silently; integers beyond 32
            // bits are clamped.
            if (index >= 0 && points.is_number_integer())
                t.virtue.emplace_back(index, json_saturated_i32(points));
        }
    }
    t.cost = json_i32_or(value, "cost", 0);
    read_list(value, "cant_pay", t.cant_pay);
    t.mark = json_text_or(value, "mark", "");
    t.vice = json_i32_or(value, "vice", 0);
    // Nested topics are read by the same function, so each level accepts every field. This
    // recursion is why the depth must be bounded beforehand.
    if (const json* topics = json_member(value, "topics"))
        for (const json* element : json_elements(*topics, "topics")) t.topics.push_back(read_topic(*element));
    return t;
}

// "from_ip" as an unsigned hexadecimal number with an optional 0x prefix; its low 32 bits. No digit,
// or a number past the conversion's range, throws "stoul".
// A code offset written in hexadecimal; anything else names the key.
std::int32_t parse_offset(const std::string& text) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 16);
    } catch (const std::exception&) {
        used = 0;
    }
    // Only a text without leading hexadecimal digits is refused. Conversion stops at the first
    // other character, so "1F2" gives 498 and "12zz" gives 18.
    if (used == 0) throw JsonFieldError("from_ip: expected a hexadecimal offset, found \"" + text + "\"");
    // The step through 32 unsigned bits drops higher bits where long is wider, and FFFFFFFF
    // becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

// A value that is not an object returns the default condition. An object, even an empty one,
// clears unconditional; with no fields set it still holds for every valid NPC.
DialogWhen NpcDialog::parse_when(const json& value) {
    DialogWhen w;
    if (!value.is_object()) return w;
    w.unconditional = false;
    // Each member of the wrong type reads as none: a condition never fails its file.
    const auto list = [&](const char* key, std::vector<std::string>& out) {
        if (const auto it = value.find(key); it != value.end()) out = parse_text_list(*it);
    };
    const auto text = [&](const char* key) {
        const auto it = value.find(key);
        return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    list("stage", w.stage);
    w.from_stage = text("from_stage");
    w.before_stage = text("before_stage");
    list("step_done", w.step_done);
    list("step_not_done", w.step_not_done);
    list("asked", w.asked);
    list("not_asked", w.not_asked);
    // Zero, the default, means no bound, because when_holds tests these two only when they are
    // above zero.
    w.avatar_int = json_int(value, "avatar_int", 0);
    w.virtue_total = json_int(value, "virtue_total", 0);
    list("mark", w.mark);
    list("not_mark", w.not_mark);
    // A single condition and an array of them are both accepted. Each is flattened to one line of
    // text for CritCond, and all must hold.
    if (const auto it = value.find("cond"); it != value.end()) {
        if (it->is_array()) {
            for (const json& element : *it) w.cond.push_back(CritCond::parse(json_one_line_capped(element)));
        } else {
            w.cond.push_back(CritCond::parse(json_one_line_capped(*it)));
        }
    }
    return w;
}

// This entry point checks the depth itself. parse_npc checks its whole document once and then
// calls read_topic directly.
DialogTopic NpcDialog::parse_topic(const json& value) {
    if (!json_depth_within(value, json_nesting_limit))
        throw std::runtime_error("nested deeper than " + std::to_string(json_nesting_limit) + " levels");
    return read_topic(value);
}

// Everything is built in a local record that reaches npcs only at the very end, so a file that
// fails halfway leaves the loaded records unchanged.
bool NpcDialog::parse_npc(std::string_view text, std::string& error) {
    try {
        // The last two arguments let parse throw on bad input, which the catch below turns into an
        // error text, and let files contain comments.
        const json root = json::parse(text, nullptr, true, true);
        if (!root.is_object()) {
            error = "not an object";
            return false;
        }
        // Every walk below recurses once per level of nesting; a file nested deeper than any real
        // one is refused before the walks begin.
        if (!json_depth_within(root, json_nesting_limit)) {
            error = "nested deeper than " + std::to_string(json_nesting_limit) + " levels";
            return false;
        }
        DialogNpc npc;
        npc.id = json_text_or(root, "id", "");
        npc.name = json_text_or(root, "name", npc.id);
        npc.npc = json_i32_or(root, "npc", 0);
        npc.shape = json_i32_or(root, "shape", 0);
        // One of the two is needed, because find_npc matches on the number or, for records with
        // number 0, on the shape.
        if (npc.npc == 0 && npc.shape == 0) {
            error = "no npc number or shape";
            return false;
        }
        if (const json* menu = json_member(root, "menu")) {
            // A value of 0 or -3 becomes 1. visible_topics casts this to an unsigned size, where a
            // negative number would turn into a huge limit.
            npc.max_entries = std::max(1, json_i32_or(*menu, "max_entries", 1));
            npc.first_menu = json_flag_or(*menu, "first_menu", true);
            npc.exits_only_menu = json_flag_or(*menu, "exits_only_menu", true);
            npc.back = json_text_or(*menu, "back", npc.back);
            npc.leave = json_text_or(*menu, "leave", npc.leave);
        }
        if (const json* stages = json_member(root, "stages")) {
            for (const json* element : json_elements(*stages, "stages")) {
                DialogStage stage;
                stage.id = json_text_or(*element, "id", "");
                stage.title = json_text_or(*element, "title", stage.id);
                const json* when = json_member(*element, "when");
                // A stage without a condition qualifies at all times, so it belongs before the
                // stages meant to override it.
                stage.when = parse_when(when ? *when : json::object());
                npc.stages.push_back(std::move(stage));
            }
        }
        if (const json* topics = json_member(root, "topics"))
            for (const json* element : json_elements(*topics, "topics"))
                npc.topics.push_back(read_topic(*element));
        if (const json* hide = json_member(root, "hide")) {
            for (const json* element : json_elements(*hide, "hide")) {
                if (!element->is_object()) continue;
                npc.hide.push_back(
                    {json_text_or(*element, "text", ""), json_text_or(*element, "feature", "")});
            }
        }
        if (const json* scenes = json_member(root, "scenes")) {
            for (const json* element : json_elements(*scenes, "scenes")) {
                DialogScene scene;
                scene.id = json_text_or(*element, "id", "");
                scene.class_name = json_text_or(*element, "class", "");
                // An absent key keeps the scene's default offset, while a key that is present but
                // has no hexadecimal digits fails the file.
                if (json_member(*element, "from_ip"))
                    scene.from_ip = parse_offset(json_text_or(*element, "from_ip", ""));
                const json* when = json_member(*element, "when");
                scene.when = parse_when(when ? *when : json::object());
                // The scene's object doubles as its topic, so lines, alternatives and nested
                // topics stand directly beside the scene's own keys.
                scene.topic = read_topic(*element);
                scene.topic.id = scene.id;
                scene.line = json_text_or(*element, "line", "");
                scene.feature = json_text_or(*element, "feature", "");
                scene.replace = json_flag_or(*element, "replace", false);
                // In a scene that does not replace, each top-level choice is made to leave, so the
                // conversation ends after its lines. Topics nested deeper keep their own flag.
                if (!scene.replace)
                    for (DialogTopic& t : scene.topic.topics) t.leave = true;
                if (scene.class_name.empty()) {
                    error = "scene " + scene.id + " has no class";
                    return false;
                }
                npc.scenes.push_back(std::move(scene));
            }
        }
        // Number and shape together identify a record. A later file with the same pair takes over
        // the earlier one's position, and with it its place in find_npc's search. The old topics
        // are destroyed, so no running conversation may still point to them.
        const auto same = std::find_if(npcs.begin(), npcs.end(), [&](const DialogNpc& n) {
            return n.npc == npc.npc && n.shape == npc.shape;
        });
        if (same != npcs.end())
            *same = std::move(npc);
        else
            npcs.push_back(std::move(npc));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool NpcDialog::read_file(const std::string& path, std::string& error) {
    std::string text;
    if (!read_dialog_text(path, text, error)) return false;
    std::string parse_error;
    // parse_npc knows nothing of the file, so the path is put in front here; read_dialog_text's
    // error is passed on as it stands.
    if (!parse_npc(text, parse_error)) {
        error = path + ": " + parse_error;
        return false;
    }
    return true;
}

// A bad file is logged and skipped while the others still load. False can therefore come with
// usable records, and error holds only the last failure.
bool NpcDialog::load_dir(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        error = "cannot open " + folder;
        return false;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        // The suffix has five characters, so a length of six demands at least one character before
        // it.
        if (name.size() >= 6 && name.ends_with(".json") && name != "index.json") names.push_back(name);
    }
    // Directory order is unspecified. Sorting fixes which file replaces another and which
    // shape-only record is found first.
    std::sort(names.begin(), names.end());
    // The folder's parent holds the companion files: "data/dialog" gives "data", and a name
    // without a slash gives the current directory. step_done later looks there for critpath.json.
    const std::size_t slash = folder.rfind('/');
    data_dir = slash == std::string::npos ? "." : folder.substr(0, slash);

    bool failed = false;
    for (const std::string& name : names) {
        std::string file_error;
        if (!read_file(folder + "/" + name, file_error)) {
            log_line("dialog: %s", file_error.c_str());
            error = file_error;
            failed = true;
        }
    }

    // Records written for another copy's scripts would talk past them: each NPC and scene whose
    // usecode class differs in this copy is switched off.
    const UsecodeFile& usecode = objects.game_data.usecode;
    // Going backwards keeps the remaining indexes valid across an erase. The npc reference is dead
    // after one, hence the continue.
    for (std::size_t i = npcs.size(); i-- > 0;) {
        DialogNpc& npc = npcs[i];
        if (!GameCopy::class_unchanged(npc_class_base + static_cast<std::uint32_t>(npc.npc))) {
            GameCopy::switch_off("new dialogue for " + npc.id, "that NPC's usecode class differs in this copy");
            npcs.erase(npcs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        for (std::size_t s = npc.scenes.size(); s-- > 0;) {
            const DialogScene& scene = npc.scenes[s];
            // The signed 64-bit -1 cannot be confused with a class number. If no class has the
            // name, the scene is switched off as well; if several do, the last one counts.
            std::int64_t found = -1;
            for (std::uint32_t c = 0; c <= last_usecode_class; ++c)
                if (usecode.class_name(c) == scene.class_name) found = c;
            if (found >= 0 && GameCopy::class_unchanged(static_cast<std::uint32_t>(found))) continue;
            GameCopy::switch_off("scene patch " + scene.id, "class " + scene.class_name + " differs in this copy");
            npc.scenes.erase(npc.scenes.begin() + static_cast<std::ptrdiff_t>(s));
        }
    }
    log_line("dialog: %zu NPC file(s) from %s", npcs.size(), folder.c_str());

    const std::string title_path = data_dir + "/avatar_title.json";
    // This file is optional: its absence is no failure, but a file that exists and does not load
    // makes the result false.
    if (std::error_code exists_ec; fs::exists(title_path, exists_ec)) {
        std::string title_error;
        if (!speech.load_file(title_path, title_error)) {
            log_line("dialog: %s", title_error.c_str());
            error = title_error;
            failed = true;
        }
    }

    // Only the instance that the features own may hook the script text, and only once however
    // often folders are loaded. hook_installed also tells the destructor to remove the hook, which
    // captures this object.
    if (features.npc_dialog.get() == this && !hook_installed) {
        hook_installed = true;
        processes.usecode.text_hook = [this](std::uint16_t usecode_class, std::string& text) {
            rewrite_script_text(usecode_class, text);
        };
    }
    return !failed;
}

}  // namespace vr
