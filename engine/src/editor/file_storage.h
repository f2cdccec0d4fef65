#pragma once
// The editor's storage on disk: one file per area in an areas folder, the layout in one file, and a
// copy of every stored version in a history folder, the newest 20 per document.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_storage.h"

namespace vr {

class FileStorage : public EditorStorage {
public:
    // History copies kept per area and for the layout.
    static constexpr std::size_t max_history = 20;

    // The paths are kept as given; folders are made on the first write. An empty history folder
    // keeps no history.
    FileStorage(std::string areas_dir, std::string layout_path, std::string history_dir);

    std::string name() const override;
    bool ready() const override;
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
    // Writes the text as dressed_path(id), through a temporary file.
    void save_dressed(const std::string& id, const std::string& text, const StorageCallback& done) override;
    // Writes the text beside the layout file as "<layout>.bak".
    bool back_up_layout(const std::string& text, std::string& error) override;

    // Writes the text to the target with the next revision under the history key, after the
    // revision check, and keeps the history copy.
    void write_versioned(const std::string& path, const std::string& key, const std::string& text,
                         std::int32_t base, const StorageCallback& done);
    // The stored versions of a key, newest first.
    void history(const std::string& key, const StorageCallback& done);

    std::string areas_dir;
    std::string layout_path;
    std::string history_dir;
    // Where an area's dressing is kept: "<areas>/<id>.dressed.json", beside the area's own file
    // (the dot keeps it out of the area listing).
    std::string dressed_path(const std::string& id) const { return areas_dir + "/" + id + ".dressed.json"; }
    // Answers ready() when set.
    std::function<bool()> ready_check;

private:
    std::string area_path(const std::string& id) const { return areas_dir + "/" + id + ".json"; }
    std::vector<std::int32_t> history_numbers(const std::string& key) const;
};

// Reads the whole file; false when it cannot be opened or read.
bool read_stored_text(const std::string& path, std::string& out);
// The names in the folder, "." and ".." included, in byte order; empty when it cannot be opened.
std::vector<std::string> list_dir(const std::string& folder);
// Makes every folder along the path with mode 0755; failures are left to the writes that follow.
void make_dirs(const std::string& path);
// Writes the text through a temporary file and a rename; true only when the file stands complete. On
// failure the file is left as it was and `error` (when given) says why.
bool write_file_atomic(const std::string& path, const std::string& text, std::string* error = nullptr);
// The leading number of a file name ("12.json" gives 12, "." gives 0); false when it does not fit
// in 32 bits.
bool leading_number(const std::string& name, std::int32_t& out);

}  // namespace vr
