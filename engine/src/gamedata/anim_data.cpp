#include "gamedata/anim_data.h"

#include "gamedata/bytes.h"

namespace vr {
namespace {

constexpr std::size_t offset_size = 4;
constexpr std::size_t action_header_size = 4;
constexpr std::size_t frame_record_size = 6;

// Several shapes may point at the same action bytes, so the decoded frames can outnumber the frame
// records in the file many times over. Without sharing, four million frames would take a 24 MB file,
// far beyond the size of this one; the bound leaves room for any honest sharing while a few kilobytes
// of crossed offsets cannot decode into gigabytes (it holds the decoded table near 40 MB).
constexpr std::uint64_t max_decoded_frames = std::uint64_t{1} << 22;

ActionFrame decode_frame(const std::uint8_t* p) {
    ActionFrame f;
    f.frame = static_cast<std::uint16_t>(p[0] | ((p[1] & 0x07) << 8));
    f.flag_a = (p[1] >> 3) & 1;
    f.flag_b = (p[1] >> 4) & 1;
    f.flag_c = (p[1] >> 6) & 1;
    f.dz = static_cast<std::int8_t>(p[2]);
    f.sfx = p[3];
    f.distance = static_cast<std::int8_t>(p[4]);
    f.frame_flags = p[5];
    return f;
}

}  // namespace

bool AnimData::load(std::span<const std::uint8_t> bytes) {
    m_shapes.clear();
    const std::uint64_t size = bytes.size();
    if (size < file_shapes * offset_size) return false;

    std::uint64_t frames_decoded = 0;

    std::vector<std::unique_ptr<ActionTable>> shapes(file_shapes);
    for (std::uint32_t s = 0; s < file_shapes; ++s) {
        const std::uint32_t table_at = le32(bytes.data() + offset_size * s);
        if (table_at == 0) continue;
        if (!fits(table_at, offset_size * actions_per_shape, size)) return false;

        auto table = std::make_unique<ActionTable>();
        for (std::uint32_t a = 0; a < actions_per_shape; ++a) {
            const std::uint32_t at = le32(bytes.data() + table_at + offset_size * a);
            if (at == 0) continue;
            if (!fits(at, action_header_size, size)) return false;
            const std::uint8_t* head = bytes.data() + at;
            const std::uint32_t per_dir = head[0];
            const std::uint64_t count = std::uint64_t{ActionRecord::directions} * per_dir;
            if (!fits(std::uint64_t{at} + action_header_size, count * frame_record_size, size)) return false;
            frames_decoded += count;
            if (frames_decoded > max_decoded_frames) return false;

            auto action = std::make_unique<ActionRecord>();
            action->frames_per_dir = per_dir;
            action->flags = head[1];
            action->frame_repeat = head[2] & 0x0F;
            action->byte3 = head[3];
            action->frames.reserve(count);
            const std::uint8_t* frame = head + action_header_size;
            for (std::uint64_t i = 0; i < count; ++i, frame += frame_record_size) {
                action->frames.push_back(decode_frame(frame));
            }
            (*table)[a] = std::move(action);
        }
        shapes[s] = std::move(table);
    }
    m_shapes = std::move(shapes);
    return true;
}

const ActionRecord* AnimData::action(std::uint32_t shape, std::uint32_t action) const {
    if (shape >= m_shapes.size() || !m_shapes[shape] || action >= actions_per_shape) return nullptr;
    return (*m_shapes[shape])[action].get();
}

bool AnimData::copy_shape(std::uint32_t from, std::uint32_t to) {
    if (from >= m_shapes.size() || !m_shapes[from] || to >= shape_number_limit) return false;
    auto copy = std::make_unique<ActionTable>();
    for (std::uint32_t a = 0; a < actions_per_shape; ++a) {
        if (const auto& src = (*m_shapes[from])[a]) (*copy)[a] = std::make_unique<ActionRecord>(*src);
    }
    if (m_shapes.size() <= to) m_shapes.resize(to + std::size_t{1});
    m_shapes[to] = std::move(copy);
    return true;
}

}  // namespace vr
