// The "New Dialogue:" row of the options page.
#include "gamedata/store_setting.h"
#include "story/npc_dialog.h"
#include "world/feature_of.h"
#include "world/option_registry.h"
#include "world/world_features.h"

namespace vr {
namespace {

// The lambdas capture the feature's pointer, so the text is worked out again at each call. Without
// the feature the row reads "Off" and a change does nothing.
OptionRow dialog_row(const WorldRoles& world) {
    auto* dialog = feature_of(world.features.npc_dialog);
    OptionRow row;
    row.label = "New Dialogue:";
    row.section = "Game";
    row.kind = 0;
    row.value = [dialog] { return std::string(dialog && dialog->enabled ? "On" : "Off"); };
    row.change = [dialog](std::int32_t) {
        if (!dialog) return;
        // The conversation is ended while the switch still has its old value, then the new value
        // is stored.
        dialog->end("the option was changed");
        dialog->enabled = !dialog->enabled;
        store_switch("npc_dialog", dialog->enabled);
    };
    return row;
}

}  // namespace

void NpcDialog::register_options() {
    static bool registered = false;
    register_options_once(registered, {dialog_row});
}

}  // namespace vr
