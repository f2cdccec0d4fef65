#pragma once
// Where the editor keeps its documents: each painted area and the world layout as one JSON text,
// each with a revision, a write refused when its base revision is stale, and older versions kept as
// history. The editor never touches files itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vr {

// One line of an area listing or of a history.
struct StorageEntry {
    std::string id;  // the area id; in a history, the key asked for
    std::int32_t revision = 0;
    std::string time;  // UTC "%Y-%m-%dT%H:%M:%SZ"; empty where unknown
    std::string name;  // the text's "name" member
};

// What every storage callback receives.
struct StorageResult {
    bool ok = false;
    bool conflict = false;      // failed because the stored revision differs from the base
    std::int32_t revision = 0;  // read or written on success, stored on a conflict, else 0
    std::string text;
    std::string error;
    std::vector<StorageEntry> entries;
};

using StorageCallback = std::function<void(const StorageResult&)>;

// The storage interface. Every operation calls its callback exactly once, before it returns.
// A write names the revision it is based on: it succeeds when that is the stored one (0 for nothing
// stored) or when the base is negative, and stores the text with its new revision written in.
class EditorStorage {
public:
    virtual ~EditorStorage() = default;

    // A display name for logs and messages.
    virtual std::string name() const = 0;
    // Whether requests can be served yet.
    virtual bool ready() const { return true; }
    virtual void list_areas(const StorageCallback& done) = 0;
    virtual void load_area(const std::string& id, const StorageCallback& done) = 0;
    virtual void save_area(const std::string& id, const std::string& text, std::int32_t base,
                           const StorageCallback& done) = 0;
    virtual void delete_area(const std::string& id, std::int32_t base, const StorageCallback& done) = 0;
    virtual void area_history(const std::string& id, const StorageCallback& done) = 0;
    virtual void load_area_version(const std::string& id, std::int32_t revision, const StorageCallback& done) = 0;
    virtual void load_layout(const StorageCallback& done) = 0;
    virtual void save_layout(const std::string& text, std::int32_t base, const StorageCallback& done) = 0;
    virtual void layout_history(const StorageCallback& done) = 0;
    virtual void load_layout_version(std::int32_t revision, const StorageCallback& done) = 0;
    // Keeps the dresser's "voren-dressed" text of the stored area `id` beside it, replacing the one
    // kept before; it has no revision and no history, and goes when the area is deleted.
    virtual void save_dressed(const std::string& id, const std::string& text, const StorageCallback& done) = 0;
    // Told after every save of the editor.
    virtual void after_save(bool /*user_initiated*/, bool /*forced*/) {}
    // Keeps a copy of a stored layout text that no longer reads, before a forced save replaces it.
    // True when the copy is kept; else `error` says which file and why, and the save must leave the
    // stored layout alone.
    virtual bool back_up_layout(const std::string& text, std::string& error) = 0;

    std::function<void()> on_change;
    std::function<void(const std::string& text, std::int32_t frames)> on_status;
    std::function<void()> on_force_save;
};

// The text with its top-level "revision" member set to n, or a member added after the first '{'.
// A "revision" key inside a nested object is never taken for it. A text without '{' comes back as
// it is.
std::string set_revision(const std::string& text, std::int32_t n);
// The top-level "revision" member's value (cut to 32 bits), 0 when there is none.
std::int32_t stored_revision(const std::string& text);
// 1 to 64 ASCII letters, digits, '_' or '-', not starting with '.' or '_'.
bool valid_area_id(const std::string& id);
// The time now as UTC "%Y-%m-%dT%H:%M:%SZ", from the storage clock.
std::string utc_timestamp();
// The clock utc_timestamp reads, in seconds since 1970; tests put in their own.
std::function<std::int64_t()>& storage_clock();
// The "name" member of a JSON object text; empty when there is none, it is no string, or the text
// is no JSON object.
std::string json_name(const std::string& text);

}  // namespace vr
