#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// The questions a story condition asks about the game. The World answers them (WorldCritContext);
// tests answer them with fakes. Every operation is a query and changes nothing in the game.
class CritContext {
public:
    virtual ~CritContext() = default;

    // The usecode global of `bits` bits at the bit offset.
    virtual std::int32_t global_value(std::int32_t offset, std::int32_t bits) = 0;
    // How many items matching the shape (and the frame and quality, negative meaning any) the
    // Avatar carries.
    virtual std::int32_t item_count(std::uint32_t shape, std::int32_t frame, std::int32_t quality) const = 0;
    // Whether the Avatar wears an item of the shape.
    virtual bool has_equipped(std::int32_t shape) = 0;
    virtual std::int32_t current_map() = 0;
    // Whether the map is recorded as visited.
    virtual bool visited_map(std::int32_t map) = 0;
    virtual bool npc_dead(std::int32_t id) = 0;
    // 1 when the placed item is gone, 0 when it is there; only 1 counts as gone.
    virtual std::int32_t item_gone(std::int32_t shape, std::int32_t map, std::int32_t x, std::int32_t y,
                                   std::int32_t z) = 0;
    virtual bool spell_known(std::int32_t spell) = 0;
    // Where a character is; false, the outputs untouched, when it cannot say.
    virtual bool item_position(std::int32_t id, std::int32_t& map, std::int32_t& x, std::int32_t& y,
                               std::int32_t& z) = 0;
    // Where the Avatar is; false when there is none.
    virtual bool avatar_position(std::int32_t& map, std::int32_t& x, std::int32_t& y, std::int32_t& z) = 0;
};

// A story condition: a small tree of tests over the game's state, built once from a data file's
// JSON and evaluated against a CritContext as often as needed. A plain value that owns its children.
struct CritCond {
    // The kinds; none and unreadable never hold.
    static constexpr std::int32_t none = 0;
    static constexpr std::int32_t always = 1;
    static constexpr std::int32_t never = 2;
    static constexpr std::int32_t all = 3;
    static constexpr std::int32_t any = 4;
    static constexpr std::int32_t negation = 5;
    static constexpr std::int32_t global = 6;
    static constexpr std::int32_t has_item = 7;
    static constexpr std::int32_t equipped = 8;
    static constexpr std::int32_t on_map = 9;
    static constexpr std::int32_t visited_map = 10;
    static constexpr std::int32_t npc_dead = 11;
    static constexpr std::int32_t item_gone = 12;
    static constexpr std::int32_t spell_known = 13;
    static constexpr std::int32_t unreadable = 14;

    // Comparisons of a global with `value`.
    static constexpr std::int32_t op_nonzero = 0;
    static constexpr std::int32_t op_equal = 1;
    static constexpr std::int32_t op_not_equal = 2;
    static constexpr std::int32_t op_at_least = 3;

    std::int32_t kind = none;
    std::vector<CritCond> children;  // operands of all, any and not
    // The main operand: a global's bit offset, a shape, a map, an object id or a spell number.
    std::int32_t number = 0;
    std::int32_t bits = 0;      // a global's width
    std::int32_t frame = -1;    // negative: any frame
    std::int32_t qty = 1;       // how many items has_item asks for
    std::int32_t quality = -1;  // negative: any quality
    std::int32_t op = op_nonzero;
    std::int32_t value = 0;
    std::int32_t map = 0, x = 0, y = 0, z = 0;  // where item_gone's placed item lies
    std::string text;                           // the source of an unreadable condition

    // Builds a condition from a parsed value. Raises JsonFieldError ("global 1: expected a number or
    // true or false, found text") when a global's offset or width in array form is neither a number
    // nor a boolean. A value nested deeper than
    // `json_nesting_limit` (gamedata/json_text.h) gives one unreadable node, so that a damaged file
    // cannot exhaust the stack here or in `eval`.
    static CritCond from_json(const nlohmann::json& value);
    // Parses the text (no comments) and builds it; never fails: any failure gives an unreadable
    // node carrying the text.
    static CritCond parse(std::string_view text);

    // Whether the condition holds; asks the context once for each leaf it reaches and stops an all
    // or an any at the first child that decides it.
    bool eval(CritContext& context) const;
};

}  // namespace vr
