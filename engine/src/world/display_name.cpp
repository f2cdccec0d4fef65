#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_save.h"

namespace vr {

namespace {

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
char lower(char c) {
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// A name written all in capitals reads as a title: each letter after a letter goes to lower case.
std::string own_name(std::string name) {
    if (name.size() <= 1) return name;
    for (char c : name)
        if (is_lower(c)) return name;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char before = name[i - 1];
        if (is_upper(before) || is_lower(before)) name[i] = lower(name[i]);
    }
    return name;
}

std::string class_display_name(const std::string& class_name) {
    std::string out = class_name;
    for (char& c : out) c = c == '_' ? ' ' : lower(c);
    return out;
}

}  // namespace

std::string display_name(const WorldObjects& objects, const WorldFeatures& features, const WorldSave& save,
                         std::uint16_t id, bool with_article) {
    if (id == 666) return "The Guardian";
    const Item* item = objects.objects.find(id);
    if (!item) return "someone";
    if (id == avatar_id) return save.avatar_name.empty() ? "Avatar" : save.avatar_name;
    const std::string article = with_article ? "the " : "";
    const Actor* actor = item->as_actor();
    if (actor && !actor->name.empty()) return own_name(actor->name);
    // A new creature, or a monster with a level prefix, goes by the name the creatures give it.
    if (actor && features.creatures && !features.in_same_party(1, id))
        if (std::string named = features.creatures->display_name(id); !named.empty()) return article + named;
    const std::string name = class_display_name(objects.game_data.usecode.class_name(item->shape));
    if (!name.empty()) return article + name;
    if (actor) return article + "monster";
    return "something";
}

}  // namespace vr
