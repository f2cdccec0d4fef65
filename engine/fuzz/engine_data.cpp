// The engine's JSON data files, each read by its own feature over a world: the input's first byte
// chooses the file, the rest is its text. Readers of more than one file take them parted by zero
// bytes: the stages file and its greetings; the banter and its points; the dialogue folder's index,
// one character's file and the Avatar's title. Readers that take a path read the texts from files.
#include "combat/creatures.h"
#include "combat/item_powers.h"
#include "fuzz_input.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "party/party.h"
#include "processes/servant.h"
#include "sample_world.h"
#include "temp_files.h"
#include "story/crit_cond.h"
#include "story/crit_path.h"
#include "story/npc_dialog.h"
#include "story/speech_rules.h"
#include "story/world_stages.h"
#include "usecode/story_patches.h"

// Built before the first input, so that no input carries the set-up's cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The world sits in a function-local static, so this first call builds it and the target's
    // later calls only fetch it. The run aborts here if the tour's game does not load.
    vr::fuzz::tour_world();
    return 0;
}

// An empty input has no byte to choose with, and size - 1 would wrap round, so it ends at once.
// The chooser is taken modulo 19: bytes 2, 21 and 40 all reach case 2. The world is shared by the
// whole run and is not reset here, so what a reader leaves in it is still there for the next
// input. A feature whose cast gives null is passed over.
VR_FUZZ_TARGET {
    if (size == 0) return 0;
    vr::World& world = vr::fuzz::tour_world();
    const std::string text = vr::fuzz::text(data + 1, size - 1);
    std::string error;
    auto* party = dynamic_cast<vr::Party*>(world.party.get());
    auto* leveling = dynamic_cast<vr::Leveling*>(world.leveling.get());
    switch (data[0] % 19) {
        case 0:
            if (auto* creatures = dynamic_cast<vr::Creatures*>(world.creatures.get()))
                creatures->parse(text, error);
            break;
        case 1:
            if (auto* virtues = dynamic_cast<vr::Virtues*>(world.virtues.get())) virtues->parse(text, error);
            break;
        case 2:
            if (party) party->parse_companions(text, error);
            break;
        case 3:
            if (leveling) leveling->parse_monster_levels(text, error);
            break;
        case 4:
            if (leveling) leveling->parse_quest_xp(text, error);
            break;
        case 5:
            if (leveling) leveling->growth.parse_stat_growth(text, error);
            break;
        case 6:
            if (leveling) leveling->growth.parse_quest_stats(text, error);
            break;
        case 7: {
            // A fresh object for each input, so nothing parsed earlier carries over, unlike the
            // readers that belong to the world.
            vr::CritPath path;
            path.parse(text, error);
            break;
        }
        case 8:
            if (auto* dialog = dynamic_cast<vr::NpcDialog*>(world.npc_dialog.get()))
                dialog->parse_npc(text, error);
            break;
        case 9: {
            vr::SpeechRules rules;
            rules.parse(text, error);
            break;
        }
        case 10:
            vr::CritCond::parse(text);
            break;
        case 11: {
            // Cut from the raw bytes after the chooser. parts gives at least one string even for
            // no bytes, so texts[0] is always there; a missing second text is passed as empty and
            // a third is ignored.
            const std::vector<std::string> texts = vr::fuzz::parts(data + 1, size - 1);
            if (auto* stages = dynamic_cast<vr::WorldStages*>(world.stages.get()))
                stages->parse(texts[0], texts.size() > 1 ? texts[1] : std::string(), error);
            break;
        }
        case 12:
            vr::item_powers::parse(text, error);
            break;
        case 13:
            vr::servant::parse_config(text, error);
            break;
        case 14: {
            vr::StoryPatches patches;
            patches.parse_patches(text, error);
            break;
        }
        case 15: {
            vr::StoryPatches patches;
            patches.parse_corrections(text, error);
            break;
        }
        case 16: {
            const std::vector<std::string> texts = vr::fuzz::parts(data + 1, size - 1);
            if (party) party->banter.parse(texts[0], texts.size() > 1 ? texts[1] : std::string(), error);
            break;
        }
        case 17:
            if (party) {
                static const vr::fuzz::TempFiles files;
                files.write("items/equipment.json", text);
                // The party is pointed at the temporary folder, then the flag and the three tables
                // are cleared, so that nothing from an earlier input is in them when the file just
                // written is loaded.
                party->data_folder = files.root();
                party->rules_loaded = false;
                party->item_rules.clear();
                party->armour_grades.clear();
                party->weapon_grades.clear();
                party->load_equipment_rules();
            }
            break;
        case 18:
            if (auto* dialog = dynamic_cast<vr::NpcDialog*>(world.npc_dialog.get())) {
                // This folder is separate from the one in case 17 and is made when the case is
                // first reached.
                static const vr::fuzz::TempFiles files;
                const std::vector<std::string> texts = vr::fuzz::parts(data + 1, size - 1);
                files.write("dialog/index.json", texts[0]);
                files.write("dialog/character.json", texts.size() > 1 ? texts[1] : std::string());
                // The folder outlives the input, so a title left by an earlier one must be
                // removed. With two texts the index and the character's file are written and the
                // title is missing; the title lies beside the dialog folder, not in it.
                if (texts.size() > 2)
                    files.write("avatar_title.json", texts[2]);
                else
                    files.remove("avatar_title.json");
                dialog->load_dir(files.root() + "/dialog", error);
            }
            break;
    }
    return 0;
}
