/*
 * Keeps a table of shapes that view bytes the archive itself holds: the Flex file, a single-shape
 * file, or buffers installed one at a time. Both loads empty the table before rebuilding it, while
 * an install parses its buffer before touching the table. The reach of the parsed shapes is
 * gathered into one total along the way.
 */
#include "gamedata/shape_archive.h"

#include <utility>

namespace vr {

void ShapeArchive::clear_shapes() {
    m_shapes.clear();
    m_owned.clear();  // only the shapes just dropped looked at these
    m_reach = {};
    // Counted here, so a load that fails afterwards still moves the generation: the old shapes are
    // gone by then.
    ++m_generation;
}

bool ShapeArchive::load(std::vector<std::uint8_t>&& bytes, std::string& error) {
    // Dropped before the parse replaces the bytes they view.
    clear_shapes();
    if (!m_flex.parse(std::move(bytes))) {
        error = m_flex.error();
        return false;
    }
    m_shapes.resize(m_flex.count());
    for (std::uint32_t n = 0; n < m_flex.count(); ++n) {
        const auto bytes_of_entry = m_flex.entry(n);
        // The slot stays null and later entries keep their numbers: with entry 1 empty, entry 2 is
        // still shape 2.
        if (bytes_of_entry.empty()) continue;
        auto shape = std::make_unique<Shape>();
        std::string why;
        if (!shape->parse(bytes_of_entry, &why)) {
            error = "shape " + std::to_string(n) + ": " + why;
            return false;
        }
        m_reach = m_reach | shape->reach();
        m_shapes[n] = std::move(shape);
    }
    return true;
}

bool ShapeArchive::load_single(std::vector<std::uint8_t>&& bytes, std::string& error) {
    clear_shapes();
    m_single = std::move(bytes);
    bytes.clear();
    auto shape = std::make_unique<Shape>();
    if (!shape->parse(m_single, &error)) return false;
    m_reach = shape->reach();
    m_shapes.push_back(std::move(shape));
    return true;
}

bool ShapeArchive::set_shape(std::uint32_t n, std::vector<std::uint8_t>&& buffer, std::string& error) {
    std::vector<std::uint8_t> owned = std::move(buffer);
    buffer.clear();
    if (n >= shape_number_limit) {
        error = "shape number out of range: " + std::to_string(n);
        return false;
    }
    auto shape = std::make_unique<Shape>();
    // Parsed before the table changes, so a bad buffer leaves shapes, reach and generation as they
    // were.
    if (!shape->parse(owned, &error)) return false;
    // Installing shape 10 into a table of 4 makes 11 slots, with 4 to 9 null.
    if (m_shapes.size() <= n) m_shapes.resize(std::size_t{n} + 1);
    ++m_generation;
    m_reach = m_reach | shape->reach();
    m_shapes[n] = std::move(shape);
    m_owned.push_back(std::move(owned));
    return true;
}

bool ShapeArchive::copy_from_entry(std::uint32_t from, std::uint32_t n, std::string& error) {
    const auto source = m_flex.entry(from);
    if (source.empty()) {
        error = "no shape " + std::to_string(from) + " to copy";
        return false;
    }
    return set_shape(n, std::vector<std::uint8_t>(source.begin(), source.end()), error);
}

}  // namespace vr
