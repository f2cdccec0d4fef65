#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vr {

// How a write through a temporary file ended.
enum class WriteResult {
    written,      // the new contents stand under the real name
    not_created,  // the temporary file could not be created; nothing was written
    failed,       // a write, the flush to disk, the close or the rename failed; the temporary is gone
};

// Every write goes first into a temporary file of its own beside the target, named
// "<path>.tmp.<pid>.<n>" (the process id and a count of this process's writes), created only when no
// file stands at that name. Two programs writing one target at once therefore never share a
// temporary file, and a rename only ever moves a file that one of them wrote whole.

// Writes `bytes` as the whole new contents of `path`: first into its temporary file, which is
// flushed to the disk and then renamed over `path`, whose folder is then synced too, so neither a
// failure nor a power cut leaves a half-written or empty file under the real name, or loses the new
// name. On a failure before the rename `path` is left as it was, a temporary file this call created
// is removed, and `error` (when given) says why: "cannot write <temporary>: <reason>" or "cannot
// rename <temporary> to <path>: <reason>". When only the folder's sync fails the new contents stand
// under `path`, the result is `failed` and the error is "cannot sync the folder of <path>: <reason>".
// The first write into a folder in a run first removes what earlier runs left there (see
// `remove_stale_temporaries`).
WriteResult write_through_tmp(const std::string& path, std::span<const std::uint8_t> bytes,
                              std::string* error = nullptr);

// The same for a copy of the file at `from`, for a file too large or too foreign to be read first:
// `not_created` when the temporary copy cannot be made.
WriteResult copy_through_tmp(const std::string& from, const std::string& path, std::string* error = nullptr);

// `write_through_tmp` as a yes or no: true when the file was written and put in place.
bool write_file_replacing(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::string* error = nullptr);

// A write of one of the user's own files (the settings, the saves, the edits, the digests), which
// differs from a plain `write_through_tmp` in three ways. A link at `path` is followed to the file it
// names, so that a file kept elsewhere (a folder of dotfiles) is the one changed and the link stays.
// A file whose mode bits let its owner not write it is left alone: `not_created`, with "cannot write
// <file>: the file is read-only" (its mode bits, not the access check, since the superuser may write
// anything). Something there that is not a regular file (a folder, a device) is left alone too:
// "cannot write <file>: not a regular file" ("Is a directory" for a folder). And the folders the file needs are made first (mode
// 0755): the first one that cannot be gives `not_created` with "cannot make folder <folder>: <reason>".
WriteResult write_user_file(const std::string& path, std::span<const std::uint8_t> bytes,
                            std::string* error = nullptr);

// The file a write of `path` changes: `path` itself, or the file the link at `path` names (through
// every link of a chain, a relative target taken from the link's folder). `path` when the links run
// too deep.
std::string link_target(const std::string& path);

// True when nothing stands at `path`, or a file stands there whose owner's write bit is set (or which
// another user owns and this one may write).
bool user_may_write(const std::string& path);

// Makes `folder` and every missing folder above it (mode 0755). False, with `error` saying "cannot
// make folder <the first folder that could not be made>: <reason>", when one cannot be made, or when
// something that is not a folder stands in the way ("Not a directory").
bool make_folders(const std::string& folder, std::string* error = nullptr);

// The temporary name the next write of this process to `path` takes. Tests stand something there
// to make that write fail.
std::string next_temporary_path(const std::string& path);

// True for a file name of the temporary pattern: "<name>.tmp.<digits>.<digits>" with a name.
bool is_temporary_name(const std::string& file_name);

// Removes from `folder` the temporary files that writes of runs killed before their rename left:
// only regular files named by the temporary pattern, last changed before this process started,
// whose process is this one or no longer runs. Everything else is left alone. Done once a run per
// folder; the number removed.
int remove_stale_temporaries(const std::string& folder);

}  // namespace vr
