// Checking and installing the story patches, and applying the text corrections.
#include "usecode/story_patches.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numeric>
#include <utility>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/log_line.h"
#include "gamedata/usecode_file.h"

namespace vr {

namespace {

// 0 stands for a patch without an option. parse_patches lets through only an empty option or
// "v212", so no other text from the file ends up here as 0.
int switch_of(const StoryPatch& patch) {
    return patch.option == "v212" ? UsecodeFile::switch_v212 : 0;
}

// Whether a byte next to an occurrence joins it to a longer word.
bool word_byte(char c) {
    // isalnum is undefined for negative values, which a plain char may hold, hence the cast. The
    // apostrophe counts as part of a word, so "don" does not match inside "don't".
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '\'';
}

}  // namespace

StoryPatches& StoryPatches::instance() {
    static StoryPatches patches;
    return patches;
}

std::string StoryPatches::check_patch(const UsecodeFile& usecode, const StoryPatch& patch, Staging& staging,
                                      Options& options) {
    const std::uint32_t c = patch.class_number;
    char where[64];
    std::snprintf(where, sizeof where, "class %u at %04X", c, patch.at);
    const std::string place = where;

    const std::uint8_t* own = usecode.class_body(c);
    if (own == nullptr) return place + ": no such class";
    auto staged = staging.find(c);
    if (staged == staging.end()) {
        // Staging starts from the corrected body if the class already has one, otherwise from a
        // copy of its own code. Later patches of the class find this entry and so see the bytes
        // that earlier ones wrote.
        const std::vector<std::uint8_t>& corrected = usecode.patched_slot(c);
        std::vector<std::uint8_t> body =
            !corrected.empty() ? corrected : std::vector<std::uint8_t>(own, own + usecode.class_body_size(c));
        staged = staging.emplace(c, std::move(body)).first;
    }

    // A corrected body is installed under a single switch, so all patches of a class must agree on
    // it. The first one checked decides, even if its bytes then turn out not to fit.
    const int sw = switch_of(patch);
    const auto option = options.find(c);
    if ((!usecode.patched_slot(c).empty() && usecode.patch_switch(c) != sw) ||
        (option != options.end() && option->second != sw))
        return place + ": the class already has patches of another option";
    if (option == options.end()) options.emplace(c, sw);

    std::vector<std::uint8_t>& body = staged->second;
    if (patch.append) {
        // The end includes earlier appends: after 0x0A bytes are appended to a body of 0x64, the
        // next append must name 0x6E.
        if (patch.at != body.size()) return place + " is not the end of the class code";
        body.insert(body.end(), patch.replace.begin(), patch.replace.end());
        return {};
    }
    // Added in 64 bits, so that an offset near the 32-bit limit cannot wrap round and pass.
    if (std::uint64_t{patch.at} + patch.expect.size() > body.size()) return place + " is outside the class";
    const auto start = body.begin() + static_cast<std::ptrdiff_t>(patch.at);
    if (!std::equal(patch.expect.begin(), patch.expect.end(), start))
        return place + " does not hold the expected bytes";
    // Relies on `replace` being as long as `expect`, which parse_patches ensures; the range test
    // above measured only `expect`.
    std::copy(patch.replace.begin(), patch.replace.end(), start);
    return {};
}

int StoryPatches::install(UsecodeFile& usecode, std::vector<std::string>& messages) const {
    const std::size_t n = patches.size();
    // A union-find forest over the patch indices: each patch starts as its own root, and join
    // merges two groups.
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&parent](std::size_t i) {
        std::size_t r = i;
        while (parent[r] != r) r = parent[r];
        while (parent[i] != r) i = std::exchange(parent[i], r);
        return r;
    };
    const auto join = [&](std::size_t a, std::size_t b) { parent[root(a)] = root(b); };

    std::map<std::uint32_t, std::size_t> first_of_class;
    std::map<std::string, std::size_t> first_of_bug;
    for (std::size_t i = 0; i < n; ++i) {
        // try_emplace keeps the first index stored for a key, so every later patch of the class
        // joins that first one. The first merely joins itself.
        join(i, first_of_class.try_emplace(patches[i].class_number, i).first->second);
        if (!patches[i].bug.empty()) join(i, first_of_bug.try_emplace(patches[i].bug, i).first->second);
    }

    Staging staging;
    Options options;
    std::vector<std::string> errors(n);
    std::vector<bool> group_failed(n, false);
    // Trial pass. Patches are applied in list order, so each is checked against the result of
    // those before it, and one failure marks its whole group.
    for (std::size_t i = 0; i < n; ++i) {
        errors[i] = check_patch(usecode, patches[i], staging, options);
        if (!errors[i].empty()) group_failed[root(i)] = true;
    }

    // The trial bodies also hold patches of groups that failed, so they are thrown away and the
    // good groups applied afresh. No class spans two groups, so each good patch meets the same
    // bytes as in the trial and its result needs no second look.
    staging.clear();
    options.clear();
    int installed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (group_failed[root(i)]) {
            messages.push_back(patches[i].id + ": " +
                               (errors[i].empty() ? "switched off with the rest of its fix" : errors[i]));
            continue;
        }
        check_patch(usecode, patches[i], staging, options);
        ++installed;
    }
    for (auto& [c, body] : staging) usecode.set_patched_body(c, std::move(body), options[c]);
    return installed;
}

int StoryPatches::check_text(const UsecodeFile& usecode) {
    // The partition must be stable because correct_text applies the corrections in list order.
    const auto kept =
        std::stable_partition(corrections.begin(), corrections.end(),
                              [&](const TextCorrection& t) { return usecode.find_text(t.find); });
    const auto dropped = static_cast<int>(corrections.end() - kept);
    corrections.erase(kept, corrections.end());
    return dropped;
}

std::string StoryPatches::correct_text(std::string text) const {
    if (corrections.empty() || !fix_switches().bug_fixes) return text;
    for (const TextCorrection& t : corrections) {
        std::size_t pos = 0;
        // Needs a non-empty `find`, which parse_corrections guarantees; an empty one would match
        // at every position.
        while ((pos = text.find(t.find, pos)) != std::string::npos) {
            const std::size_t end = pos + t.find.size();
            const bool joined =
                (pos > 0 && word_byte(text[pos - 1])) || (end < text.size() && word_byte(text[end]));
            if (t.word && joined) {
                pos = end;
                continue;
            }
            text.replace(pos, t.find.size(), t.replace);
            // Continues behind the inserted text, so a replacement that contains its own `find` is
            // not replaced again. Later corrections do see it.
            pos += t.replace.size();
        }
    }
    return text;
}

bool apply_story_patches(UsecodeFile& usecode, const std::string& folder, std::string& error) {
    StoryPatches& story = StoryPatches::instance();
    story.patches.clear();
    story.corrections.clear();
    // Bodies left from an earlier call must go first: check_patch would start from them and find
    // the replaced bytes where it expects the old ones.
    for (std::uint32_t c = 0; c < UsecodeFile::class_count; ++c)
        if (!usecode.patched_slot(c).empty()) usecode.set_patched_body(c, {}, 0);

    if (!story.load(folder, error)) return false;
    std::vector<std::string> messages;
    const int installed = story.install(usecode, messages);
    // Without a comparison to go by (checks off), the corrections check their words all the same.
    if (!GameCopy::usecode_unchanged() || GameCopy::checks_off()) {
        const int dropped = story.check_text(usecode);
        if (dropped != 0)
            log_line("story patches: switched off %d text corrections: their words are not in this copy's "
                     "usecode",
                     dropped);
    }
    for (const std::string& m : messages) log_line("story patches: switched off %s", m.c_str());
    log_line("story patches: %d usecode patches, %zu text corrections (from %s)", installed,
             story.corrections.size(), folder.c_str());
    if (messages.empty()) return true;
    error = messages.front();
    return false;
}

}  // namespace vr
