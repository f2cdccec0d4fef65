#pragma once
#include "gamedata/flex.h"
#include "gamedata/shape.h"
#include "gamedata/shape_numbers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vr {

// One file of shapes: a Flex archive of numbered shapes, or a file that is a single shape (shape 0),
// plus shapes installed from outside the file. Shapes are views into the bytes the archive owns, which
// stay put when the archive is moved.
class ShapeArchive {
public:
    // Takes a Flex file (moved in) and parses every non-empty entry's shape header. Failures: the Flex's
    // error text, or "shape " + entry number + ": " + the shape's error text. Earlier shapes are gone
    // either way.
    bool load(std::vector<std::uint8_t>&& bytes, std::string& error);

    // Takes a file that is one shape (moved in) and makes it shape 0, the only shape. Failure: the
    // shape's error text.
    bool load_single(std::vector<std::uint8_t>&& bytes, std::string& error);

    // Parses `buffer` (moved in, kept for the archive's lifetime) as a shape and installs it as shape
    // `n`, replacing any shape there and growing the table to n + 1 when needed. Failures: the shape's
    // error text (the buffer is released), "shape number out of range: " + n from `shape_number_limit` on.
    bool set_shape(std::uint32_t n, std::vector<std::uint8_t>&& buffer, std::string& error);

    // Installs a copy of entry `from` of the archive's own file as shape `n`, as `set_shape` does.
    // Failure for an empty or missing entry: "no shape " + from + " to copy".
    bool copy_from_entry(std::uint32_t from, std::uint32_t n, std::string& error);

    // Shape `n`; null past the end of the table or for an empty entry.
    const Shape* shape(std::uint32_t n) const { return n < m_shapes.size() ? m_shapes[n].get() : nullptr; }

    // The size of the shape table.
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_shapes.size()); }

    // At least as far as the frames of every shape in the table reach (shapes replaced since the last
    // load may still count).
    const SpriteReach& sprite_reach() const { return m_reach; }

    // Counts the changes of the shape table (loads, installs): a caller keeping what it drew from
    // the shapes draws again when it moved.
    std::uint64_t generation() const { return m_generation; }

private:
    void clear_shapes();

    Flex m_flex;
    std::vector<std::uint8_t> m_single;
    // Moving a vector keeps its heap block, so the shapes' views survive this list growing.
    std::vector<std::vector<std::uint8_t>> m_owned;
    std::vector<std::unique_ptr<Shape>> m_shapes;
    SpriteReach m_reach;
    std::uint64_t m_generation = 0;
};

}  // namespace vr
