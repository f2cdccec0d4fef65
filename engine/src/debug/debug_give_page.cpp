// The give-item page: the catalogue, then any shape, frame and count.
#include <algorithm>
#include <cstdint>
#include <string>

#include "debug/debug_give_catalogue.h"
#include "debug/debug_rows.h"
#include "debug/debug_tools.h"
#include "gamedata/game_data.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// Turns a fixed catalogue and three editable numbers into menu rows that call give(). The
// catalogue is built once and kept for the whole process, which lets the rows refer to its entries
// instead of copying them. The last rows edit give_shape, give_frame and give_quantity, members of
// the debug tools, so the choice outlives any one set of rows. Giving happens only on a delta of
// 0; the left and right steps do nothing on those rows.
constexpr std::int32_t kLastFrame = 255;
// The same limit as kMaxStack in the give action, which clamps again: raising only this one would
// let the row show counts that are never given.
constexpr std::int32_t kMostGiven = 666;

// Entries read shape, frame, quantity, label and, where present, quality. The Ethereal Travel book
// {288, 0, 1, ..., 86} is shape 288, frame 0, one piece with quality 86; entries without the fifth
// value keep -1, which give() takes as "leave it alone". A shape beyond the loaded game's shape
// count is not filtered out here: give() refuses it with a message.
std::vector<GiveCategory> make_catalogue() {
    std::vector<GiveItem> potions;
    // One shape with eight frames, 0 to 7; the number in the label is the frame. The list must be
    // complete before the return below, which moves it into its category.
    for (std::uint32_t f = 0; f < 8; ++f) potions.push_back({766, f, 1, "Potion " + std::to_string(f)});
    potions.push_back({537, 2, 1, "Meat"});
    potions.push_back({537, 0, 1, "Food"});
    potions.push_back({538, 0, 1, "More food"});
    return {
        {"Money", {{143, 0, 500, "Obsidian coins"}}},
        {"Weapons",
         {{417, 0, 1, "Mace"},
          {418, 0, 1, "Dagger"},
          {419, 0, 1, "Axe"},
          {420, 0, 1, "Sword"},
          {540, 0, 1, "Hammer"},
          {541, 0, 1, "Scimitar"},
          {542, 0, 1, "Sabre"},
          {815, 0, 1, "Bone Crusher (magic)"},
          {816, 0, 1, "Slayer (magic)"},
          {817, 0, 1, "Flame Sting (magic)"},
          {818, 0, 1, "Protector (magic)"},
          {819, 0, 1, "Striking (magic)"},
          {820, 0, 1, "Korghin (magic)"},
          {821, 0, 1, "Khumash-Gor (magic)"},
          {822, 0, 1, "Deceiver (magic)"}}},
        {"Armour",
         {{531, 0, 1, "Helmet (4)"},
          {531, 6, 1, "Helmet (3)"},
          {523, 0, 1, "Body armour (4)"},
          {523, 2, 1, "Body armour (3)"},
          {530, 6, 1, "Arm guard (3)"},
          {530, 0, 1, "Arm guard (2)"},
          {532, 2, 1, "Leggings (3)"},
          {532, 0, 1, "Leggings (2)"},
          {539, 0, 1, "Shield (4)"},
          {539, 2, 1, "Shield (3)"},
          {841, 0, 1, "Magic armour"},
          {842, 0, 1, "Magic shield"},
          {843, 0, 1, "Magic helm"},
          {844, 0, 1, "Magic arm guards"},
          {845, 0, 1, "Magic leggings"}}},
        {"Necromancy reagents",
         {{395, 5, 1, "Blood"},
          {395, 6, 1, "Bone"},
          {395, 8, 1, "Wood"},
          {395, 9, 1, "Dirt"},
          {395, 10, 1, "Executioner's hood"},
          {395, 14, 1, "Blackmoor"},
          {395, 20, 1, "Dead man's elbow"}}},
        {"Sorcery",
         {{398, 0, 1, "Volcanic ash"},
          {398, 2, 1, "Pumice"},
          {398, 6, 1, "Obsidian (reagent)"},
          {398, 10, 1, "Iron"},
          {398, 14, 1, "Brimstone"},
          {398, 18, 1, "Daemon bone"},
          {397, 15, 1, "Focus: wand (blank)"},
          {397, 16, 1, "Focus: rod (blank)"},
          {397, 17, 1, "Focus: staff (blank)"},
          {397, 18, 1, "Focus: talisman (blank)"},
          {397, 19, 1, "Focus: symbol (blank)"}}},
        {"Magic and story items",
         {{833, 0, 1, "Recall item"},
          {288, 0, 1, "Ethereal Travel book", 86},
          {827, 0, 1, "Dispel Portals scroll", 1},
          {746, 4, 1, "Open Ground spell"},
          {746, 5, 1, "Create Golem spell"},
          {396, 0, 1, "Theurgy focus"}}},
        {"Keys",
         {{79, 0, 1, "Keyring"},
          {232, 0, 1, "Key of the Caretaker"},
          {232, 3, 1, "Key of the Scion"},
          {232, 4, 1, "Key of the Necromancer"},
          {82, 0, 1, "Key to Mordea's chest", 48}}},
        {"Potions and food", std::move(potions)},
        {"Gear",
         {{534, 0, 1, "Bedroll"},
          {568, 0, 1, "Torch"},
          {533, 0, 1, "Rope"},
          {637, 0, 1, "Bag"},
          {592, 0, 1, "Firegem"},
          {579, 0, 1, "Oil flask"}}},
    };
}

// "shape:frame", and two blanks and "x<quantity>" for two or more.
std::string give_hint(const GiveItem& item) {
    // The coins read "143:0  x500" and the mace just "417:0". A fixed quality is not shown.
    std::string hint = std::to_string(item.shape) + ":" + std::to_string(item.frame);
    if (item.quantity >= 2) hint += "  x" + std::to_string(item.quantity);
    return hint;
}

}  // namespace

const std::vector<GiveCategory>& give_catalogue() {
    // Built on the first call and const afterwards, so references to its entries stay valid;
    // items_page() relies on that.
    static const std::vector<GiveCategory> catalogue = make_catalogue();
    return catalogue;
}

DebugPage DebugTools::items_page() {
    // All the work is inside the page's function, so each run reads the shape count and the chosen
    // shape's name afresh. The function holds this, so the debug tools must outlive the page.
    return DebugPage{"Give item", [this] {
        std::vector<DebugRow> rows;
        for (const GiveCategory& category : give_catalogue()) {
            rows.push_back(heading_row(category.name));
            for (const GiveItem& item : category.items) {
                DebugRow row;
                row.label = item.label;
                row.hint = give_hint(item);
                // The reference leads to the entry in the static catalogue, not to something local
                // to the loop, so it still holds when the row is used later. Looping over copies,
                // or returning the catalogue by value, would leave it dangling.
                row.act = [this, &item](std::int32_t delta) {
                    if (delta == 0)
                        give(static_cast<std::int32_t>(item.shape), static_cast<std::int32_t>(item.frame),
                             item.quantity, item.quality, item.label);
                };
                rows.push_back(std::move(row));
            }
        }
        rows.push_back(heading_row("Any shape"));
        const auto shapes = static_cast<std::int64_t>(objects.game_data.shapes.count());
        // Shape numbers run from 0 to one below the count, so 2000 shapes allow up to 1999. The
        // subtraction is done in signed 64 bits so that a count of 0 gives -1 instead of wrapping
        // to a huge number.
        const auto last_shape = static_cast<std::int32_t>(std::min<std::int64_t>(shapes - 1, INT32_MAX));
        // The range starts at 1 because give() refuses shape 0.
        DebugRow shape = number_row("Shape (type digits)", give_shape, 1, last_shape);
        // The name belongs to the shape chosen when the rows were built; a new number shows its
        // name once they are built again.
        shape.hint = objects.game_data.usecode.class_name(static_cast<std::uint32_t>(give_shape));
        rows.push_back(std::move(shape));
        // 255 is also where give() clamps the frame.
        rows.push_back(number_row("Frame", give_frame, 0, kLastFrame));
        // The count matters only for shapes that stack; of others give() makes one.
        rows.push_back(number_row("Count (stacks)", give_quantity, 1, kMostGiven));
        DebugRow give_it;
        give_it.label = "Give it";
        give_it.act = [this](std::int32_t delta) {
            // Only this is captured, so the three numbers are read when the row is used, not when
            // it was built. The -1 leaves the quality as created, and the empty label makes give()
            // look up a name itself.
            if (delta == 0) give(give_shape, give_frame, give_quantity, -1, "");
        };
        rows.push_back(std::move(give_it));
        return rows;
    }};
}

}  // namespace vr
