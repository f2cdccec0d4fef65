// Phase 4 of the generator: wall lines on a lattice of 32-unit steps along the cells' centre lines.
// Posts stand at corners, junctions and ends, doors and their jambs in entrances, openings in passages,
// and every run of wall between them is covered by as few and as long pieces as the style offers.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

// A cell is four 32-unit steps wide, so cell n owns steps 4n to 4n + 3 of a line. Its centre line
// at offset 63 is the last unit of step 4n + 1, the centre step that the passes below use for
// crossings and posts.
constexpr std::int32_t kCell = 128;
constexpr std::int32_t kStep = 32;
// Where a piece on a line stands across it: the cell's centre line.
constexpr std::int32_t kAcross = 63;
// Doors of a style without door pieces: 0x44 plus the axis number.
constexpr std::uint16_t kDefaultDoor = 0x44;
// Also the highest index used on a style's ew and ns lists, which are indexed directly by length
// in steps. Raising it needs lists of that length in KitWall.
constexpr std::size_t kLongest = 4;

// What a step of a line holds.
enum Step : std::uint8_t { empty = 0, wall = 1, taken = 2, door = 3, jamb = 4, opening = 5 };
// Post marks of the cells.
enum Post : std::uint8_t { no_post = 0, post = 1, jamb_post = 2 };
// Row lines run east-west, column lines north-south.
constexpr std::int32_t kColumnAxis = 0, kRowAxis = 1;

std::string at_text(std::int32_t c, std::int32_t r) {
    return std::to_string(c) + "," + std::to_string(r);
}

// Builds the walls in passes over shared state: a row of step codes for each row and column of
// cells, and one post mark per cell. Earlier passes write codes, later ones overwrite them, and
// the final walk along each line turns what is left into items and warnings in the context.
class WallPass {
public:
    // The lines are sized through m_area, which works because m_area is declared, and therefore
    // initialised, before them. Each line starts empty and each cell without a post.
    explicit WallPass(DressContext& context)
        : m_context(context),
          m_area(context.area),
          m_rows(static_cast<std::size_t>(m_area.rows), Line(line_length(m_area.columns), empty)),
          m_columns(static_cast<std::size_t>(m_area.columns), Line(line_length(m_area.rows), empty)),
          m_posts(m_area.cells.size(), no_post) {}

    // The order matters: entrances overwrite the wall codes that linking wrote, posts then claim
    // the centre steps, and the fitting sees only the gaps that remain. Rows are fitted before
    // columns, so their pieces are already in place when a column piece is tried.
    void run() {
        link_cells();
        open_entrances();
        place_posts();
        for (std::int32_t r = 0; r < m_area.rows; ++r) fit_wall_line(kRowAxis, r);
        for (std::int32_t c = 0; c < m_area.columns; ++c) fit_wall_line(kColumnAxis, c);
    }

private:
    using Line = std::vector<std::uint8_t>;

    // The steps past the last cell leave room for codes that reach beyond it. A door in the last
    // of 5 cells puts its far jamb on step 4 * 4 + 5 = 21, although the cells themselves end at
    // step 19.
    static std::size_t line_length(std::int32_t cells) { return 4 * static_cast<std::size_t>(cells) + 8; }

    struct Links {
        bool right, left, down, up;
    };

    Links links(std::int32_t c, std::int32_t r) const {
        return {wall_link(m_area, c, r, 1, 0), wall_link(m_area, c, r, -1, 0), wall_link(m_area, c, r, 0, 1),
                wall_link(m_area, c, r, 0, -1)};
    }

    std::uint8_t& post_of(std::int32_t c, std::int32_t r) { return m_posts[m_context.index(c, r)]; }
    Line& row_line(std::int32_t r) { return m_rows[static_cast<std::size_t>(r)]; }
    Line& column_line(std::int32_t c) { return m_columns[static_cast<std::size_t>(c)]; }
    // Writes both ends inclusively and without a bounds check; callers go no further than 4 * cell
    // + 5, which line_length allows for.
    static void set(Line& line, std::int64_t first, std::int64_t last, Step code) {
        for (std::int64_t s = first; s <= last; ++s) line[static_cast<std::size_t>(s)] = code;
    }

    // Marks a step as wall wherever two neighbouring cells link, and decides which cells need a
    // post.
    void link_cells() {
        for (std::int32_t r = 0; r < m_area.rows; ++r) {
            for (std::int32_t c = 0; c < m_area.columns; ++c) {
                if (!wall_like(m_area.cell(c, r).kind)) continue;
                const Links l = links(c, r);
                // Covers the gap up to the neighbour's centre step, which the neighbour marks
                // itself because the link counts from its side too. For cells 2 and 3 this sets
                // steps 10 to 12, while steps 9 and 13 come from the cells' own centres.
                if (l.right) set(row_line(r), 4 * std::int64_t{c} + 2, 4 * std::int64_t{c} + 4, wall);
                if (l.down) set(column_line(c), 4 * std::int64_t{r} + 2, 4 * std::int64_t{r} + 4, wall);
                if (l.right || l.left)
                    set(row_line(r), 4 * std::int64_t{c} + 1, 4 * std::int64_t{c} + 1, wall);
                if (l.down || l.up)
                    set(column_line(c), 4 * std::int64_t{r} + 1, 4 * std::int64_t{r} + 1, wall);
                // Exactly two opposite links make a plain stretch that long pieces may run
                // through. Corners, junctions, ends and cells without a link get a post.
                const bool straight =
                    (l.right && l.left && !l.up && !l.down) || (l.up && l.down && !l.right && !l.left);
                if (!straight) post_of(c, r) = post;
            }
        }
    }

    // Cuts doors and openings into the lines. It has to follow link_cells, whose codes and post
    // marks it replaces, and precede place_posts, which reads the marks it leaves on neighbouring
    // cells.
    void open_entrances() {
        for (std::int32_t r = 0; r < m_area.rows; ++r) {
            for (std::int32_t c = 0; c < m_area.columns; ++c) {
                const char kind = m_area.cell(c, r).kind;
                if (kind != cell_kind::entrance && kind != cell_kind::passage) continue;
                const Links l = links(c, r);
                // Links on both sides east-west win even at a full crossing. With one such link
                // the opening turns north-south only if both vertical links exist, and with none a
                // single vertical link is enough.
                enum { none, east_west, north_south } orientation = none;
                if (l.right && l.left)
                    orientation = east_west;
                else if (l.right || l.left)
                    orientation = l.up && l.down ? north_south : east_west;
                else if (l.up || l.down)
                    orientation = north_south;
                // Passages are listed here as well as doors, and so are those that turn out to
                // stand in no wall line.
                m_context.result.entrances.push_back({c, r});
                const bool entrance = kind == cell_kind::entrance;
                // The doorway must stay free, so this drops a post from link_cells as well as a
                // jamb post that an entrance to the west or north marked on this cell.
                post_of(c, r) = no_post;
                if (orientation == none) {
                    m_context.result.warnings.push_back(std::string(entrance ? "door" : "passage") + " at " +
                                                        at_text(c, r) + " is not in a wall line");
                    continue;
                }
                const bool ew = orientation == east_west;
                Line& line = ew ? row_line(r) : column_line(c);
                const std::int64_t p = ew ? c : r;
                // The cells before and after this one along the line; either may lie outside the
                // area, hence the inside checks before the lookups.
                const std::int32_t pc = ew ? c - 1 : c, pr = ew ? r : r - 1;
                const std::int32_t nc = ew ? c + 1 : c, nr = ew ? r : r + 1;
                const auto inside = [&](std::int32_t x, std::int32_t y) {
                    return x >= 0 && y >= 0 && x < m_area.columns && y < m_area.rows;
                };
                if (!entrance) {
                    set(line, 4 * p, 4 * p + 4, opening);
                    // The test is for plain wall cells, so an entrance or another passage next to
                    // this one is not given a post in its own opening.
                    if (inside(pc, pr) && m_area.cell(pc, pr).kind == cell_kind::wall) post_of(pc, pr) = post;
                    if (inside(nc, nr) && m_area.cell(nc, nr).kind == cell_kind::wall) post_of(nc, nr) = post;
                } else {
                    set(line, 4 * p + 1, 4 * p + 4, door);
                    set(line, 4 * p, 4 * p, jamb);
                    set(line, 4 * p + 5, 4 * p + 5, jamb);
                    // Step 4p + 5 is the centre step of the next cell, so the far jamb can be that
                    // cell's post. For p = 3 the jambs are steps 12 and 17 and the door fills 13
                    // to 16, with 17 the centre of cell 4. Without such a neighbour the jamb code
                    // stays and place_jamb handles it.
                    if (inside(nc, nr) && wall_like(m_area.cell(nc, nr).kind))
                        post_of(nc, nr) = jamb_post;
                    else
                        m_context.result.warnings.push_back("door at " + at_text(c, r) +
                                                            " has no wall on its far side");
                    if (!(ew ? l.left : l.up))
                        m_context.result.warnings.push_back("door at " + at_text(c, r) +
                                                            " has no wall on its near side");
                }
                // The centre step of the line that crosses the doorway. A wall code left there
                // would put a wall piece across the opening, while other codes are kept.
                std::uint8_t& crossing = ew ? column_line(c)[4 * static_cast<std::size_t>(r) + 1]
                                            : row_line(r)[4 * static_cast<std::size_t>(c) + 1];
                if (crossing == wall) crossing = empty;
            }
        }
    }

    // Places one item per marked cell and claims its centre step. A cell with no usable style or
    // piece is skipped with its codes untouched, so the line fitting still treats those steps as
    // wall or jamb.
    void place_posts() {
        for (std::int32_t r = 0; r < m_area.rows; ++r) {
            for (std::int32_t c = 0; c < m_area.columns; ++c) {
                const std::uint8_t mark = post_of(c, r);
                if (mark == no_post) continue;
                const KitWall* style = cell_wall_style(m_context, c, r);
                if (!style) continue;
                // Falls back in stages: jamb pieces for a jamb post, then post pieces, then the
                // style's one-step east-west pieces, then such pieces borrowed by height from the
                // kit.
                const PieceList* list =
                    mark == jamb_post && !style->jamb.empty() ? &style->jamb : &style->post;
                if (list->empty()) list = &style->ew[1];
                if (list->empty())
                    list = borrowed_list(m_context.kit, style->height,
                                         [](const KitWall& w) -> const PieceList& { return w.ew[1]; });
                if (!list) continue;
                // A fresh generator for each cell keeps the choice independent of how many posts
                // were drawn before it.
                SplitMix64 rng(stream_seed(m_context.seed, salt::walls, static_cast<std::uint64_t>(c),
                                           static_cast<std::uint64_t>(r)));
                const KitPiece piece =
                    *weighted_pick(list->data(), list->data() + list->size(), rng, nullptr);
                // Posts are appended directly, without the try_place step that line pieces go
                // through, so they yield no overlap warning.
                m_context.append(DressItem::make(
                    piece.shape, piece.frame, kCell * c + kAcross, kCell * r + kAcross,
                    m_context.floor_height(m_area.cell(c, r)), mark == jamb_post ? "jamb" : "post", c, r));
                // Claimed on both lines, since the post stands where they cross; otherwise a run
                // on either line would cover it again.
                row_line(r)[4 * static_cast<std::size_t>(c) + 1] = taken;
                column_line(c)[4 * static_cast<std::size_t>(r) + 1] = taken;
            }
        }
    }

    // The cell that step s of line k belongs to.
    CellPos cell_of_step(std::int32_t axis, std::int32_t k, std::size_t s) const {
        const std::int32_t count = axis == kRowAxis ? m_area.columns : m_area.rows;
        // Steps beyond the last cell count as that cell. With 5 cells, step 21 gives 21 / 4 = 5,
        // which is held to 4, so a jamb past the edge still has a cell for its style and height.
        const auto along =
            static_cast<std::int32_t>(std::min<std::size_t>(s / 4, static_cast<std::size_t>(count - 1)));
        return axis == kRowAxis ? CellPos{along, k} : CellPos{k, along};
    }

    std::int32_t z_of(CellPos cell) const {
        return m_context.floor_height(m_area.cell(cell.column, cell.row));
    }

    static const PieceList& length_list(const KitWall& wall, std::int32_t axis, std::size_t length) {
        return axis == kRowAxis ? wall.ew[length] : wall.ns[length];
    }

    // The style's pieces of that length for the line's direction, or those of the first style of its
    // height that has them; null when neither has any.
    const PieceList* pieces_of_length(const KitWall& style, std::int32_t axis, std::size_t length) const {
        // A borrowed list of this length is returned before any shorter one is considered, so
        // fit_run prefers a longer piece from another style to a shorter one of its own.
        const PieceList& own = length_list(style, axis, length);
        if (!own.empty()) return &own;
        return borrowed_list(m_context.kit, style.height, [&](const KitWall& w) -> const PieceList& {
            return length_list(w, axis, length);
        });
    }

    // Walks the line once, with each branch moving i past what it handled. Empty, taken and
    // opening steps are passed over, which is how posts and passages split the wall into separate
    // runs.
    void fit_wall_line(std::int32_t axis, std::int32_t k) {
        const Line& line = axis == kRowAxis ? row_line(k) : column_line(k);
        std::size_t i = 0;
        while (i < line.size()) {
            switch (line[i]) {
                case wall:
                    i = fit_run(axis, k, line, i) + 1;
                    break;
                case door: {
                    std::size_t j = i;
                    while (j + 1 < line.size() && line[j + 1] == door) ++j;
                    place_door(axis, k, i, j);
                    i = j + 1;
                    break;
                }
                case jamb:
                    place_jamb(axis, k, i);
                    ++i;
                    break;
                default:
                    ++i;
                    break;
            }
        }
    }

    // Covers the run of wall from step i; gives its last step.
    std::size_t fit_run(std::int32_t axis, std::int32_t k, const Line& line, std::size_t i) {
        const CellPos first = cell_of_step(axis, k, i);
        const std::int32_t z = z_of(first);
        // A change of floor height also ends the run, because a piece has a single z. The next run
        // then starts at e + 1 with its own height and style.
        std::size_t e = i;
        while (e + 1 < line.size() && line[e + 1] == wall && z_of(cell_of_step(axis, k, e + 1)) == z) ++e;
        const KitWall* style = cell_wall_style(m_context, first.column, first.row);
        if (!style) return e;
        // The axis is 0 or 1, so axis + 2k differs for each line, and the start step separates the
        // runs within it. Changing one run therefore leaves the draws of the others alone.
        SplitMix64 rng(stream_seed(m_context.seed, salt::wall_fit,
                                   static_cast<std::uint64_t>(axis + 2 * std::int64_t{k}), i));
        KitPiece previous;
        bool has_previous = false;
        // Takes the longest available length each time. Between posts in cells 0 and 5 lie steps 2
        // to 20, 19 in all, covered as 4 + 4 + 4 + 4 + 3 if each length can be found.
        for (std::size_t m = i; m <= e;) {
            const std::size_t want = std::min(e - m + 1, kLongest);
            const PieceList* list = nullptr;
            std::size_t length = want;
            for (; length >= 1; --length)
                if ((list = pieces_of_length(*style, axis, length))) break;
            // With no piece of any length, post pieces fill the run step by step; if the style has
            // none either, the rest of the run stays bare.
            if (!list) {
                if (style->post.empty()) break;
                list = &style->post;
                length = 1;
            }
            const KitPiece piece = *weighted_pick(list->data(), list->data() + list->size(), rng,
                                                  has_previous ? &previous : nullptr);
            place_line_piece(axis, k, piece, m, m + length - 1, "wall");
            previous = piece;
            has_previous = true;
            // Moves on even when the piece was refused, so an overlap leaves a gap and a warning
            // instead of a retry.
            m += length;
        }
        return e;
    }

    void place_door(std::int32_t axis, std::int32_t k, std::size_t i, std::size_t j) {
        const CellPos cell = cell_of_step(axis, k, i);
        const KitWall* style = cell_wall_style(m_context, cell.column, cell.row);
        // The default shape is 0x44 on a column line and 0x45 on a row line. It stands unless the
        // style names a door for this direction, shape 0 meaning none, so a door is tried even in
        // a kit without wall styles.
        KitPiece piece{static_cast<std::uint16_t>(kDefaultDoor + axis), 0, 1.0};
        if (style) {
            const KitPiece& own = axis == kRowAxis ? style->door_ew : style->door_ns;
            if (own.shape != 0) piece = own;
        }
        if (!try_place(m_context, line_item(axis, k, piece, i, j, "door")))
            m_context.result.warnings.push_back("door at " + at_text(cell.column, cell.row) + " overlaps");
    }

    // Handles the jamb steps that no post claimed: the near side of a door, and the far side where
    // no post was placed. One-step pieces in the line's direction are the last resort.
    void place_jamb(std::int32_t axis, std::int32_t k, std::size_t i) {
        const CellPos cell = cell_of_step(axis, k, i);
        const KitWall* style = cell_wall_style(m_context, cell.column, cell.row);
        if (!style) return;
        const PieceList* list = !style->jamb.empty() ? &style->jamb : &style->post;
        if (list->empty()) list = pieces_of_length(*style, axis, 1);
        if (!list) return;
        SplitMix64 rng(stream_seed(m_context.seed, salt::wall_fit_runs,
                                   static_cast<std::uint64_t>(axis + 2 * std::int64_t{k}), i));
        const KitPiece piece = *weighted_pick(list->data(), list->data() + list->size(), rng, nullptr);
        place_line_piece(axis, k, piece, i, i, "jamb");
    }

    // The item of a piece covering steps a to b of line k, in the cell of step a.
    DressItem line_item(std::int32_t axis, std::int32_t k, const KitPiece& piece, std::size_t a,
                        std::size_t b, const char* role) const {
        const CellPos cell = cell_of_step(axis, k, a);
        // An item is anchored at the last unit of its final step, so pieces of any length end
        // flush. A door on steps 13 to 16 gets 32 * 16 + 31 = 543 and reaches back 128 units to
        // 416.
        const auto along = static_cast<std::int32_t>(kStep * static_cast<std::int64_t>(b) + kStep - 1);
        const std::int32_t across = kCell * k + kAcross;
        const std::int32_t x = axis == kRowAxis ? along : across;
        const std::int32_t y = axis == kRowAxis ? across : along;
        return DressItem::make(piece.shape, piece.frame, x, y, z_of(cell), role, cell.column, cell.row);
    }

    void place_line_piece(std::int32_t axis, std::int32_t k, const KitPiece& piece, std::size_t a,
                          std::size_t b, const char* role) {
        const CellPos cell = cell_of_step(axis, k, a);
        if (!try_place(m_context, line_item(axis, k, piece, a, b, role)))
            m_context.result.warnings.push_back(std::string(role) + " piece at " +
                                                at_text(cell.column, cell.row) + " overlaps");
    }

    DressContext& m_context;
    const DresserArea& m_area;
    std::vector<Line> m_rows;
    std::vector<Line> m_columns;
    std::vector<std::uint8_t> m_posts;
};

}  // namespace

// True when both the cell and its neighbour at the offset lie in the area and are wall-like. The
// bounds are tested before either cell is read, and the sum is taken in 64 bits so it cannot
// overflow.
bool wall_link(const DresserArea& area, std::int32_t column, std::int32_t row, std::int32_t dx,
               std::int32_t dy) {
    const auto inside = [&](std::int64_t c, std::int64_t r) {
        return c >= 0 && r >= 0 && c < area.columns && r < area.rows;
    };
    const std::int64_t nc = std::int64_t{column} + dx, nr = std::int64_t{row} + dy;
    return inside(column, row) && inside(nc, nr) && wall_like(area.cell(column, row).kind) &&
           wall_like(area.cell(static_cast<std::int32_t>(nc), static_cast<std::int32_t>(nr)).kind);
}

// Uses the wall style of the cell's theme, or the kit's first style when the cell has no theme or
// the kit lacks that style. Null comes back only for a kit without walls, and the pointer refers
// into the kit, so it must not outlive it.
const KitWall* cell_wall_style(const DressContext& context, std::int32_t column, std::int32_t row) {
    const KitTheme* theme = context.cell_themes[context.index(column, row)];
    if (theme)
        if (const KitWall* style = context.kit.find_wall(theme->wall)) return style;
    return context.kit.walls.empty() ? nullptr : &context.kit.walls.front();
}

void place_walls(DressContext& context) {
    WallPass(context).run();
}

}  // namespace vr::dresser
