// Phase 6 of the generator: every point of interest gets the kit's prefab whose keywords and label best
// match the words of its note and tags, placed on open floor as near the point as it fits, or else a
// single marker piece from the cell's theme.
#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

constexpr std::int64_t kCell = 128;
constexpr std::int64_t kLattice = 32;
constexpr std::int64_t kDefaultFootprint = 32;
// Game heights end at 255.
constexpr std::int64_t kHighestZ = 255;
// Scores of the words: a note word found in the label, in the keywords; a tag word likewise.
constexpr double kNoteInLabel = 2, kNoteInKeywords = 1, kTagInLabel = 4, kTagInKeywords = 2;
// Added only when a word already matched, so a shared theme alone never makes a candidate.
constexpr double kThemeBonus = 1.5;
constexpr double kNamedBonus = 100;
// The smallest word match scores 1, so one matching word is enough.
constexpr double kLeastScore = 0.5;
// Candidates within this much of the best are tried in an order the seed decides.
constexpr double kNearBest = 1;

// Points into the kit's prefab list, which must not change while candidates are in use.
struct Candidate {
    double score = 0;
    const KitPrefab* prefab = nullptr;
};

// Rounds down for negative values too, where plain division would round toward zero: -33 over 32
// gives -2. The divisor must be positive.
std::int64_t floor_div(std::int64_t v, std::int64_t d) {
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

std::vector<std::string> singular_words(const std::string& text) {
    std::vector<std::string> words = name_words(text);
    for (std::string& w : words) w = singular(w);
    return words;
}

// Handles the points in file order. Each tries its prefabs from best to worst and falls back to a
// marker. The passes over different points meet in the context's marks: a cell holds 0 while free,
// else the number of the point that took it, so earlier points have first choice of the floor.
class PoiPass {
public:
    explicit PoiPass(DressContext& context) : m_context(context), m_area(context.area) {}

    void run() {
        // One mark per cell, cleared here because block_fits and place_marker read them before
        // anything is placed.
        m_context.poi_marks.assign(m_area.cells.size(), 0);
        for (std::size_t i = 0; i < m_area.pois.size(); ++i) place(i, m_area.pois[i]);
    }

private:
    bool inside(std::int64_t c, std::int64_t r) const {
        return c >= 0 && r >= 0 && c < m_area.columns && r < m_area.rows;
    }

    void warn(std::string text) { m_context.result.warnings.push_back(std::move(text)); }

    // Each way out adds exactly one result, so the results keep the order and number of the area's
    // points, whether or not something was placed.
    void place(std::size_t i, const DresserPoi& point) {
        PlacedPoi placed;
        // A point without an id is named by its position counted from 1, as in "poi1" for the
        // first.
        placed.id = point.id.empty() ? "poi" + std::to_string(i + 1) : point.id;
        placed.note = point.note;
        placed.cell = {point.x, point.y};
        const char kind = m_area.cell(point.x, point.y).kind;
        const bool on_floor = inside(point.x, point.y) &&
                              (wall_like(kind) || kind == cell_kind::floor || kind == cell_kind::stairs);
        if (!on_floor) {
            warn("POI " + placed.id + " is not on a floor cell");
            m_context.result.pois.push_back(std::move(placed));
            return;
        }
        const std::int32_t z = m_context.floor_height(m_area.cell(point.x, point.y));
        const KitTheme* theme = m_context.cell_themes[m_context.index(point.x, point.y)];
        const auto mark = static_cast<std::int32_t>(i + 1);

        std::vector<Candidate> candidates = score(point, theme);
        // A stable sort keeps equal scores in the kit's order, so the same input gives the same
        // shuffle below.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        // The stream is seeded by the point's index, so the draws made for one point do not shift
        // those of another.
        SplitMix64 rng(stream_seed(m_context.seed, salt::pois, i, 0));
        std::size_t near = 0;
        // Scores 6, 5.5, 5 and 4 give a near group of three, because 5 is still within 1 of the
        // best. With no candidates the size test ends the loop before front() is read.
        while (near < candidates.size() && candidates[near].score >= candidates.front().score - kNearBest)
            ++near;
        // Shuffles the near group only, from its end down; weaker candidates keep their place
        // behind it.
        for (std::size_t n = near; n >= 2; --n) std::swap(candidates[n - 1], candidates[rng.next_u32() % n]);

        for (const Candidate& candidate : candidates)
            if (try_prefab(point, *candidate.prefab, z, mark, placed)) {
                placed.score = candidate.score;
                m_context.result.pois.push_back(std::move(placed));
                return;
            }
        // Reached when there was no candidate or none could be placed. A placed marker also gives
        // a warning, and the score is not set.
        if (place_marker(point, theme, z, mark, rng, placed))
            warn("POI " + placed.id + ": no prefab matched \"" + point.note + "\", placed a marker");
        else
            warn("POI " + placed.id + ": nothing fitted");
        m_context.result.pois.push_back(std::move(placed));
    }

    // Words are compared in singular form. The note "old wells" against the label "Old Well" with
    // keyword "well" scores 2 for "old" and 2 + 1 for "well", 5 in all; a tag "well" would add 4 +
    // 2, and a matching theme 1.5. A word repeated in the note or tags counts each time.
    std::vector<Candidate> score(const DresserPoi& point, const KitTheme* theme) const {
        const std::vector<std::string> note = singular_words(point.note);
        std::vector<std::string> tags;
        for (const std::string& tag : point.tags)
            for (std::string& w : singular_words(tag)) tags.push_back(std::move(w));
        std::vector<Candidate> candidates;
        for (const KitPrefab& prefab : m_context.kit.prefabs) {
            const bool named = !point.prefab.empty();
            // A point that names a prefab considers no other, and takes that one even if no word
            // matches.
            if (named && prefab.id != point.prefab) continue;
            std::set<std::string> keywords, label;
            // Keywords are neither split nor put in lower case here, so one matches only when it
            // is a single lower-case word.
            for (const std::string& k : prefab.keywords) keywords.insert(singular(k));
            for (const std::string& w : name_words(prefab.label)) label.insert(singular(w));
            double s = 0;
            for (const std::string& w : note)
                s += (label.count(w) ? kNoteInLabel : 0) + (keywords.count(w) ? kNoteInKeywords : 0);
            for (const std::string& w : tags)
                s += (label.count(w) ? kTagInLabel : 0) + (keywords.count(w) ? kTagInKeywords : 0);
            if (theme && prefab.theme == theme->name && s > 0) s += kThemeBonus;
            if (named) s += kNamedBonus;
            if (named || s > kLeastScore) candidates.push_back({s, &prefab});
        }
        return candidates;
    }

    // Whether the block of cells starting at (c0, r0) is open floor at z that no point took.
    bool block_fits(std::int64_t c0, std::int64_t r0, std::int64_t cols, std::int64_t rows,
                    std::int32_t z) const {
        for (std::int64_t r = r0; r < r0 + rows; ++r)
            for (std::int64_t c = c0; c < c0 + cols; ++c) {
                // Tested on the 64-bit values, before they are narrowed to index the grid; a block
                // may start at a negative cell.
                if (!inside(c, r)) return false;
                const auto cc = static_cast<std::int32_t>(c), rr = static_cast<std::int32_t>(r);
                const DresserCell& cell = m_area.cell(cc, rr);
                // The floor must be level with the point's own cell, since the whole prefab is set
                // at that one height.
                if (cell.kind != cell_kind::floor || m_context.floor_height(cell) != z ||
                    m_context.poi_marks[m_context.index(cc, rr)] != 0)
                    return false;
            }
        return true;
    }

    // Searches rings around the point for a block the prefab fits; true when it was placed.
    bool try_prefab(const DresserPoi& point, const KitPrefab& prefab, std::int32_t z, std::int32_t mark,
                    PlacedPoi& placed) {
        if (prefab.items.empty()) return false;
        // Rounds the size up to whole cells: 128 units need one cell, 130 need two, and a size of
        // 0 still takes one.
        const std::int64_t cols =
            std::max<std::int64_t>(1, floor_div(std::int64_t{prefab.size.x} + kCell - 1, kCell));
        const std::int64_t rows =
            std::max<std::int64_t>(1, floor_div(std::int64_t{prefab.size.y} + kCell - 1, kCell));
        // A block larger than the grid fits nowhere.
        if (cols > m_area.columns || rows > m_area.rows) return false;
        // Beyond this ring no block touches the grid, however far the radius from the file reaches.
        const std::int64_t last_ring = std::min<std::int64_t>(
            std::int64_t{std::max(point.radius, 0)} + 1,
            std::int64_t{std::max(m_area.columns, m_area.rows)} + std::max(cols, rows));
        // Rings are squares around the point, tried from the inside out, so the first success is
        // on the nearest ring.
        for (std::int64_t ring = 0; ring <= last_ring; ++ring) {
            for (std::int64_t b = -ring; b <= ring; ++b) {
                const bool full_row = b == -ring || b == ring;
                // The top and bottom rows of a ring are walked cell by cell; the rows between
                // visit only the two ends. On ring 2 with b = 0, a goes from -2 straight to 2 and
                // then to 3, which ends the loop. Cells of inner rings are not tried twice.
                for (std::int64_t a = -ring; a <= ring; a = full_row || a == ring ? a + 1 : ring) {
                    // Centres the block on the point. Three columns start one cell west of it; two
                    // columns start at the point itself, with the spare one to the east.
                    const std::int64_t c0 = point.x + a - (cols - 1) / 2;
                    const std::int64_t r0 = point.y + b - (rows - 1) / 2;
                    if (block_fits(c0, r0, cols, rows, z) &&
                        place_prefab(point, prefab, c0, r0, cols, rows, z, mark, placed))
                        return true;
                }
            }
        }
        return false;
    }

    // Works in two stages: all items are built and tested first, and only then appended and the
    // cells marked. A refusal therefore leaves nothing behind, and try_prefab can go on to the
    // next block.
    bool place_prefab(const DresserPoi& point, const KitPrefab& prefab, std::int64_t c0, std::int64_t r0,
                      std::int64_t cols, std::int64_t rows, std::int32_t z, std::int32_t mark,
                      PlacedPoi& placed) {
        // The spare room is halved and rounded down to the 32-unit lattice. A prefab 60 wide in
        // one cell has 34 to spare on each side and starts at 32; one 100 wide has 14 and starts
        // at the cell's edge.
        const std::int64_t ox =
            kCell * c0 + floor_div((kCell * cols - prefab.size.x) / 2, kLattice) * kLattice;
        const std::int64_t oy =
            kCell * r0 + floor_div((kCell * rows - prefab.size.y) / 2, kLattice) * kLattice;
        std::vector<DressItem> items;
        for (const KitPrefabItem& p : prefab.items) {
            const std::int64_t item_z = std::int64_t{z} + p.dz;
            // One item too high refuses the whole prefab.
            if (item_z > kHighestZ) return false;
            DressItem item = DressItem::make(p.shape, p.frame, held32(ox + p.dx), held32(oy + p.dy),
                                             held32(item_z), "poi", point.x, point.y);
            item.flags = p.flags;
            item.quality = p.quality;
            item.npcnum = p.npcnum;
            item.mapnum = p.mapnum;
            item.poi = placed.id;
            // Only solid items are tested, and only against pieces already in the grid. Items of
            // the same prefab may overlap each other, as they are not in it yet.
            if (kit_solid(m_context.kit, item.shape) &&
                m_context.pieces.overlaps_solid(piece_box(m_context.kit, item)))
                return false;
            items.push_back(std::move(item));
        }
        for (DressItem& item : items) m_context.append(std::move(item));
        // The whole block is claimed, including cells without an item, so that no later point
        // builds into it.
        for (std::int64_t r = r0; r < r0 + rows; ++r)
            for (std::int64_t c = c0; c < c0 + cols; ++c)
                m_context
                    .poi_marks[m_context.index(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r))] =
                    mark;
        placed.prefab = prefab.id;
        placed.label = prefab.label;
        placed.placed = true;
        placed.box[0] = held32(ox);
        placed.box[1] = held32(oy);
        // The box corners are inclusive, hence the -1.
        placed.box[2] = held32(ox + prefab.size.x - 1);
        placed.box[3] = held32(oy + prefab.size.y - 1);
        return true;
    }

    // Uses the point's own cell only and draws a single piece; if that does not fit, no other is
    // tried.
    bool place_marker(const DresserPoi& point, const KitTheme* theme, std::int32_t z, std::int32_t mark,
                      SplitMix64& rng, PlacedPoi& placed) {
        if (!theme) return false;
        // Decor serves only when the theme has no lights.
        const PieceList& list = theme->lights.empty() ? theme->decor : theme->lights;
        // A reference into the marks, so the cell is claimed by the assignment further down, after
        // the piece was really placed.
        std::int32_t& taken = m_context.poi_marks[m_context.index(point.x, point.y)];
        if (list.empty() || taken != 0) return false;
        const KitPiece piece = *weighted_pick(list.data(), list.data() + list.size(), rng, nullptr);
        const auto shape = m_context.kit.shapes.find(piece.shape);
        const bool known = shape != m_context.kit.shapes.end();
        const std::int64_t fx = known ? shape->second.fp.x : kDefaultFootprint;
        const std::int64_t fy = known ? shape->second.fp.y : kDefaultFootprint;
        // The piece's far corner: about the middle of the cell on the 32-unit lattice, never past its edge.
        const auto reach = [](std::int64_t f) {
            // A footprint of 32 gives 80, rounded up to 96, so the corner lies at 95 in the cell.
            // One of 128 gives exactly 128 and fills the cell to 127.
            const std::int64_t half = (f + kCell) / 2;
            return std::min(floor_div(half + kLattice - 1, kLattice) * kLattice, std::max(f, kCell));
        };
        DressItem item = DressItem::make(piece.shape, piece.frame, held32(kCell * point.x + reach(fx) - 1),
                                         held32(kCell * point.y + reach(fy) - 1), z, "poi", point.x, point.y);
        item.poi = placed.id;
        // Taken before the item is moved into try_place, because the result needs it afterwards.
        const PieceBox box = piece_box(m_context.kit, item);
        if (!try_place(m_context, std::move(item))) return false;
        taken = mark;
        placed.placed = true;
        const std::string name = known && !shape->second.name.empty() ? shape->second.name : "decoration";
        placed.label = "marker (" + name + ")";
        placed.box[0] = box.x0;
        placed.box[1] = box.y0;
        placed.box[2] = box.x1;
        placed.box[3] = box.y1;
        return true;
    }

    DressContext& m_context;
    const DresserArea& m_area;
};

// Only ASCII letters and digits belong to words; each byte of a multi-byte UTF-8 character ends
// the word, whatever the locale.
bool word_byte(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

}  // namespace

// Splits at each other byte and lowers the case: "Iron-bound Chest2" gives "iron", "bound" and
// "chest2".
std::vector<std::string> name_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added blank closes a word that runs to the end of the text.
    for (const char ch : text + " ") {
        const auto b = static_cast<unsigned char>(ch);
        if (word_byte(b)) {
            word += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // Brings the string back to a known empty state after the move.
            word.clear();
        }
    }
    return words;
}

// Strips plural endings by spelling alone: "berries" becomes "berry", "keys" becomes "key", while
// "glass" and the short "gas" stay. A wrong stem does little harm, since score() puts both sides
// through the same rule. It expects lower case.
std::string singular(const std::string& word) {
    const std::size_t n = word.size();
    if (n >= 5 && word.compare(n - 3, 3, "ies") == 0) return word.substr(0, n - 3) + "y";
    if (n >= 4 && word[n - 1] == 's' && word[n - 2] != 's') return word.substr(0, n - 1);
    return word;
}

// The context's cell themes must be filled in before this runs; the marks it leaves tell which
// cells the points took.
void place_pois(DressContext& context) {
    PoiPass(context).run();
}

}  // namespace vr::dresser
