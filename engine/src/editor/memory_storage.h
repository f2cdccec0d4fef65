#pragma once
// A storage that keeps every version of every document in memory for its own lifetime: the same
// revision rules as the files, no pruning, and a delete that only marks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/editor_storage.h"

namespace vr {

class MemoryStorage : public EditorStorage {
public:
    // One stored version and its listing entry.
    struct StoredVersion {
        StorageEntry entry;
        std::string text;  // with its "revision" member set
    };
    struct VersionList {
        std::vector<StoredVersion> versions;  // oldest first
        bool deleted = false;
    };

    std::string name() const override { return "memory"; }
    void list_areas(const StorageCallback& done) override;
    void load_area(const std::string& id, const StorageCallback& done) override;
    void save_area(const std::string& id, const std::string& text, std::int32_t base,
                   const StorageCallback& done) override;
    void delete_area(const std::string& id, std::int32_t base, const StorageCallback& done) override;
    void area_history(const std::string& id, const StorageCallback& done) override;
    void load_area_version(const std::string& id, std::int32_t revision, const StorageCallback& done) override;
    void load_layout(const StorageCallback& done) override;
    void save_layout(const std::string& text, std::int32_t base, const StorageCallback& done) override;
    void layout_history(const StorageCallback& done) override;
    void load_layout_version(std::int32_t revision, const StorageCallback& done) override;
    // Keeps the text in `dressed`.
    void save_dressed(const std::string& id, const std::string& text, const StorageCallback& done) override;
    // Keeps the text in `layout_backup`.
    bool back_up_layout(const std::string& text, std::string& error) override;

    std::map<std::string, VersionList> areas;
    VersionList layout;
    std::string layout_backup;
    std::map<std::string, std::string> dressed;  // by area id

private:
    void write_versioned(VersionList& list, const std::string& id, const std::string& text, std::int32_t base,
                         const StorageCallback& done);
};

}  // namespace vr
