// The levels page: the level, XP and stats of the Avatar and of the companions in the world, with
// level changes, the spreading of unspent points and rebuilds. The rules belong to levelling.
#include <cstdio>

#include "debug/debug_rows.h"
#include "debug/debug_tools.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// One Enter spends at most this many points, so that a broken count cannot hold the frame.
constexpr std::int32_t kMostPointsPerEnter = 64;

}  // namespace

// The page is a title and a function that builds its rows from the state of the moment. The row
// callbacks are called after that function has returned, so they capture the Leveling pointer, the
// tools and the actor ids by value; only the helper that makes the rows captures by reference.
DebugPage DebugTools::levels_page() {
    return DebugPage{"Levels (Left down, Right up, digits set)", [this] {
        std::vector<DebugRow> rows;
        Leveling* leveling = leveling_of(features);
        // With levelling off the page ends here. The row that turns it on needs a Leveling object
        // to store the option in, so without one the heading stands alone.
        if (!leveling || !leveling->enabled) {
            rows.push_back(heading_row("Leveling is Off: levels do nothing (Options, Game)"));
            if (leveling)
                rows.push_back(action_row("Turn Leveling on", [leveling] { store_leveling_option(*leveling, true); }));
            return rows;
        }
        // The two rows of one actor: its level and XP, then its stats.
        auto actor_rows = [&](std::uint16_t id, const std::string& label) {
            DebugRow level;
            level.label = label;
            level.text = [leveling, id] {
                char text[48];
                std::snprintf(text, sizeof text, "level %d  XP %d", leveling->level_of(id), leveling->xp_of(id));
                return std::string(text);
            };
            // The delta is the signed step of the key; 0 is Enter, which has no meaning on a level
            // row and must not set the level anew.
            level.act = [this, leveling, id](std::int32_t delta) {
                if (delta == 0) return;
                // The new level is asked for relative to the present one: at level 3 a delta of -1
                // asks for 2. The message reads the level back afterwards, so it shows what
                // set_level left and not what was asked for.
                leveling->set_level(id, leveling->level_of(id) + delta, false, -1);
                const std::string name = display_name(objects, features, save, id, true);
                status(name + ": level " + std::to_string(leveling->level_of(id)), 90);
            };
            level.set = [leveling, id](std::int32_t n) { leveling->set_level(id, n, false, -1); };
            rows.push_back(std::move(level));
            DebugRow stats;
            stats.label = "  ";
            stats.text = [this, id] {
                // The actor is looked up by id at each reading, so the row holds no pointer to an
                // object that may be gone by then; a missing actor gives an empty text.
                const Actor* a = actor_of(objects, id);
                if (!a) return std::string();
                char text[96];
                std::snprintf(text, sizeof text, "STR %d DEX %d INT %d  HP %d  mana %d", a->strength, a->dexterity,
                              a->intelligence, a->hit_points, a->mana);
                return std::string(text);
            };
            rows.push_back(std::move(stats));
        };

        if (!leveling->started) rows.push_back(heading_row("Levels start with the next frame (an older game)"));
        rows.push_back(heading_row("The Avatar"));
        actor_rows(avatar_id, "Avatar");
        {
            DebugRow row;
            row.label = "Unspent chosen points (Enter spreads)";
            row.text = [leveling] { return std::to_string(leveling->pending_points); };
            // Only Enter spends points; Left and Right leave them alone.
            row.act = [leveling](std::int32_t delta) {
                if (delta != 0) return;
                // The remainder deals the points round the three stats in turn, and the count is
                // read again before each one. If each call takes one point, 7 points go 3, 2 and 2
                // to stats 0, 1 and 2.
                for (std::int32_t i = 0; i < kMostPointsPerEnter && leveling->pending_points > 0; ++i)
                    leveling->spend_point(i % 3);
            };
            rows.push_back(std::move(row));
        }
        // Level and XP are passed back as they stand, so that only the third argument, true here
        // and false in the level rows, asks for something new: the rebuild.
        rows.push_back(action_row("Rebuild his stats from his level", [leveling] {
            leveling->set_level(avatar_id, leveling->level_of(avatar_id), true, leveling->xp_of(avatar_id));
        }));

        Party* party = party_of(features);
        // Without an enabled party the page ends with the Avatar's rows.
        if (!party || !party->enabled) return rows;
        rows.push_back(heading_row("Companions (those spawned)"));
        // Definitions and records belong together by index, so the loop stops at the end of the
        // shorter list.
        for (std::size_t i = 0; i < party->definitions.size() && i < party->records.size(); ++i) {
            const PartyMember& m = party->records[i];
            if (m.state == member_state::absent || !actor_of(objects, m.actor)) continue;
            // The suffix tests run in this order: being in the party now comes first, then never
            // having joined. A companion who joined once but is not in the party now gets no
            // suffix.
            std::string label = party->definitions[i].name;
            if (party->find_joined(static_cast<std::int32_t>(i)))
                label += " (party)";
            else if (!m.joined_before)
                label += " (not recruited)";
            actor_rows(m.actor, label);
        }
        // Each companion of the join order by its actor; the list is copied, as a level change may
        // touch the party.
        auto each_joined = [party](std::function<void(std::uint16_t)> f) {
            const std::vector<std::uint32_t> joined = party->joined;
            for (const std::uint32_t index : joined)
                if (index < party->records.size()) f(party->records[index].actor);
        };
        rows.push_back(action_row("Party to the Avatar's level", [leveling, each_joined] {
            // The Avatar's level and XP are read once, before the first change, so each companion
            // is given the same pair.
            const std::int32_t level = leveling->level_of(avatar_id), xp = leveling->xp_of(avatar_id);
            each_joined([&](std::uint16_t actor) { leveling->set_level(actor, level, false, xp); });
        }));
        rows.push_back(action_row("Rebuild the party's stats from their levels", [leveling, each_joined] {
            each_joined([&](std::uint16_t actor) {
                leveling->set_level(actor, leveling->level_of(actor), true, leveling->xp_of(actor));
            });
        }));
        return rows;
    }};
}

}  // namespace vr
