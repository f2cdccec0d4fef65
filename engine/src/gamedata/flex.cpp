/*
 * Parses an archive of numbered entries and hands out spans into its bytes. `parse` takes over a
 * buffer that already holds the file, while `open_file` reserves room for the whole file but reads
 * only the header and the table, keeping the descriptor for later reads. Both end in `parse_view`,
 * which checks the bytes behind `m_view` and fills the table. After that `entry` and `bytes` use
 * `m_loaded`, `m_fd` and `m_whole_read` to decide whether something must be read first.
 */
#include "gamedata/flex.h"

#include "gamedata/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <utility>

#include "gamedata/log_line.h"

namespace vr {

namespace {

constexpr std::size_t title_size = 82;
constexpr std::uint8_t title_pad = 0x1A;
constexpr std::size_t count_offset = 84;
constexpr std::size_t entry_row_size = 8;

// Reads `size` bytes at `offset` of the open file into `into`; false when the file ends first or a
// read fails.
bool read_at(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    // `pread` may deliver less than asked, so the loop goes on from `got`; a return of 0 means the
    // file ended early and counts as failure.
    while (got < size) {
        const ::ssize_t n = ::pread(fd, into + got, size - got, static_cast<::off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Flex::~Flex() {
    if (m_fd >= 0) ::close(m_fd);
}

Flex::Flex(Flex&& other) noexcept {
    *this = std::move(other);
}

Flex& Flex::operator=(Flex&& other) noexcept {
    if (this == &other) return *this;
    clear();
    // Neither store moves its bytes, so the view stays on them; the archive left behind is empty.
    m_bytes = std::move(other.m_bytes);
    m_file = std::move(other.m_file);
    m_view = std::exchange(other.m_view, {});
    m_entries = std::move(other.m_entries);
    m_error = std::move(other.m_error);
    // Leaving -1 behind keeps `other.clear()` below from closing the descriptor this archive now
    // owns.
    m_fd = std::exchange(other.m_fd, -1);
    m_path = std::move(other.m_path);
    m_loaded = std::move(other.m_loaded);
    m_whole_read = other.m_whole_read;
    other.clear();
    return *this;
}

void Flex::clear() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_loaded.clear();
    m_whole_read = false;
    m_bytes.clear();
    m_file = FileBytes{};
    m_view = {};
    m_entries.clear();
    m_error.clear();
}

bool Flex::fail(const char* why) {
    m_error = why;
    return false;
}

bool Flex::parse(std::vector<std::uint8_t>&& bytes) {
    clear();
    m_bytes = std::move(bytes);
    // A moved-from vector is only promised to be valid, so this is what guarantees the caller an
    // empty one.
    bytes.clear();
    m_view = m_bytes;
    return parse_view();
}

bool Flex::parse(FileBytes&& bytes) {
    clear();
    m_file = std::move(bytes);
    bytes = FileBytes{};
    m_view = m_file.view();
    return parse_view();
}

bool Flex::open_file(const std::string& path, FileRead& read) {
    clear();
    read = FileRead::ok;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; this way it opens and the
    // S_ISREG test below turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        std::error_code ec;
        read = std::filesystem::is_regular_file(path, ec) ? FileRead::unreadable : FileRead::missing;
        return false;
    }
    struct ::stat status {};
    if (::fstat(fd, &status) != 0) read = FileRead::unreadable;
    else if (!S_ISREG(status.st_mode)) read = FileRead::missing;
    const auto size = read == FileRead::ok ? static_cast<std::size_t>(status.st_size) : 0;
    if (read == FileRead::ok) {
        // Room for the whole file that is never cleared: only the header, the table and the entries
        // asked for are written, and pages never written are never given memory.
        m_file.data.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
        m_file.size = size;
        if (!m_file.data || !read_at(fd, 0, m_file.data.get(), std::min(size, header_size)))
            read = FileRead::unreadable;
    }
    if (read == FileRead::ok && size >= header_size) {
        const std::uint64_t count = le32(m_file.data.get() + count_offset);
        // Clamped to what the file holds, so a short table is reported by `parse_view` and not as
        // a read failure: count 3 in a 140-byte file reads min(24, 12) = 12 bytes.
        const std::uint64_t table = std::min<std::uint64_t>(count * entry_row_size, size - header_size);
        if (count <= max_entries && !read_at(fd, header_size, m_file.data.get() + header_size, table))
            read = FileRead::unreadable;
    }
    if (read != FileRead::ok) {
        ::close(fd);
        m_file = FileBytes{};
        return false;
    }
    // From here the archive owns the descriptor, even if parsing fails; `clear` or the destructor
    // closes it.
    m_fd = fd;
    m_path = path;
    m_view = m_file.view();
    const bool parsed = parse_view();
    // The entries before a bad row stay readable, as in a parsed file.
    m_loaded.assign(m_entries.size(), Loaded::no);
    return parsed;
}

bool Flex::parse_view() {
    m_entries.clear();
    m_error.clear();

    if (m_view.size() < header_size) return fail("file too short for a Flex header");

    const auto title_end = m_view.begin() + title_size;
    // The 82 title bytes must end in at least one pad byte, with nothing else after the first: 10
    // characters need 72 pads.
    const auto pad = std::find(m_view.begin(), title_end, title_pad);
    if (pad == title_end) return fail("no 0x1A padding in the title");
    if (!std::all_of(pad, title_end, [](std::uint8_t b) { return b == title_pad; }))
        return fail("bad title padding");

    const std::uint32_t count = le32(m_view.data() + count_offset);
    if (count > max_entries || !fits(header_size, std::uint64_t{entry_row_size} * count, m_view.size()))
        return fail("entry table does not fit");

    // Rows past a bad one stay {0, 0}, so they read as empty rather than pointing outside the file.
    m_entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* row = m_view.data() + header_size + entry_row_size * i;
        const Entry e{le32(row), le32(row + 4)};
        // The offset of an empty entry is not checked, which is harmless because `entry` returns
        // before using it.
        if (e.size != 0 && !fits(e.offset, e.size, m_view.size())) return fail("entry outside the file");
        m_entries[i] = e;
    }
    return true;
}

bool Flex::load_entry(std::uint32_t n) const {
    Loaded& loaded = m_loaded[n];
    if (loaded == Loaded::no) {
        const Entry& e = m_entries[n];
        // An entry lands at the same offset in the buffer as in the file, so `m_view` already
        // covers it; `parse_view` has checked that it fits. A failed read is remembered and not
        // tried again here, which keeps the log to one line.
        loaded = read_at(m_fd, e.offset, m_file.data.get() + e.offset, e.size) ? Loaded::yes : Loaded::failed;
        if (loaded == Loaded::failed)
            log_line("game data: entry %u of %s could not be read; it reads as empty", n,
                     m_path.c_str());
    }
    return loaded == Loaded::yes;
}

std::span<const std::uint8_t> Flex::entry(std::uint32_t n) const {
    if (n >= m_entries.size()) return {};
    const Entry& e = m_entries[n];
    if (e.size == 0) return {};
    // `m_loaded` is empty for an archive parsed from memory, where nothing is left to read.
    if (!m_loaded.empty() && !load_entry(n)) return {};
    return {m_view.data() + e.offset, e.size};
}

std::span<const std::uint8_t> Flex::bytes() const {
    if (m_fd < 0 || m_whole_read) return m_view;
    // The bytes between and around the entries too: the whole file, once.
    m_whole_read = read_at(m_fd, 0, m_file.data.get(), m_file.size);
    // After a failure `m_whole_read` stays false, so the next call tries the whole file again.
    if (!m_whole_read) {
        log_line("game data: %s could not be read again; it reads as empty", m_path.c_str());
        return {};
    }
    // This also revives entries marked failed, since their bytes have now arrived.
    std::fill(m_loaded.begin(), m_loaded.end(), Loaded::yes);
    return m_view;
}

}  // namespace vr
