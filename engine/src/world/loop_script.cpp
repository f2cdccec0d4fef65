/*
 * Runs the small stack programs that decide whether an item passes a loop's filter.
 * loop_script_test takes one opcode at a time, pushes item fields and constants onto a ScriptStack
 * and folds them with comparisons and logic until `$` turns the top into the answer. Operands are
 * fetched through read_u16, and each case that has them must also move the position past them.
 */
#include "world/loop_script.h"

#include <vector>

#include "gamedata/type_flags.h"
#include "world/item.h"

namespace vr {

namespace {

// The 16-bit value at `pos` (low byte first); bytes past the script read as 0.
std::uint16_t read_u16(std::span<const std::uint8_t> s, std::size_t pos) {
    const std::uint16_t lo = pos < s.size() ? s[pos] : 0;
    const std::uint16_t hi = pos + 1 < s.size() ? s[pos + 1] : 0;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

class ScriptStack {
public:
    void push(std::uint16_t v) { m_values.push_back(v); }
    std::uint16_t top() const { return m_values.empty() ? 0 : m_values.back(); }
    bool empty() const { return m_values.empty(); }
    // Applies a binary operator to S and T and leaves the result in their place; missing operands
    // read as 0 and the result then replaces what there is.
    template <typename Op>
    void binary(Op op) {
        // T is the value pushed last and S the one before it, so quality, then literal 5, then `<`
        // asks whether quality is below 5. Both are unsigned: 0xFFFF is greater than 1. A lone
        // value is taken as T.
        const std::uint16_t t = top();
        const std::uint16_t s = m_values.size() >= 2 ? m_values[m_values.size() - 2] : 0;
        const std::uint16_t r = op(s, t) ? 1 : 0;
        if (m_values.size() >= 2) m_values.pop_back();
        if (m_values.empty())
            m_values.push_back(r);
        else
            m_values.back() = r;
    }
    void set_top(std::uint16_t v) {
        if (m_values.empty())
            m_values.push_back(v);
        else
            m_values.back() = v;
    }

private:
    // The initial 1 lets a script join its first condition with `&`: quality followed by `&` gives
    // 1 && quality. It also makes a script of just `$` accept the item.
    std::vector<std::uint16_t> m_values{1};
};

}  // namespace

bool loop_script_test(const Item& item, const TypeFlags& types, std::span<const std::uint8_t> script) {
    ScriptStack stack;
    std::size_t pos = 0;
    while (pos < script.size()) {
        const std::uint8_t op = script[pos];
        switch (op) {
            case loop_op::push_false:
                stack.push(0);
                break;
            case loop_op::push_true:
                stack.push(1);
                break;
            case loop_op::logical_not:
                stack.set_top(stack.empty() ? 1 : (stack.top() == 0 ? 1 : 0));
                break;
            case loop_op::npcnum:
                stack.push(item.npcnum);
                break;
            case loop_op::end:
                // Only the top decides; values left below it are ignored.
                return !stack.empty() && stack.top() != 0;
            case loop_op::literal:
                stack.push(read_u16(script, pos + 1));
                // Skips the two operand bytes; the opcode's own byte is added after the switch.
                pos += 2;
                break;
            case loop_op::logical_and:
                stack.binary([](auto s, auto t) { return s != 0 && t != 0; });
                break;
            case loop_op::quality:
                stack.push(item.quality);
                break;
            case loop_op::logical_or:
                stack.binary([](auto s, auto t) { return s != 0 || t != 0; });
                break;
            case loop_op::family:
                stack.push(types.lookup(item.shape).family());
                break;
            case loop_op::less:
                stack.binary([](auto s, auto t) { return s < t; });
                break;
            case loop_op::equal:
                stack.binary([](auto s, auto t) { return s == t; });
                break;
            case loop_op::greater:
                stack.binary([](auto s, auto t) { return s > t; });
                break;
            case loop_op::status:
                stack.push(item.flags);
                break;
            case loop_op::shape:
                stack.push(item.shape);
                break;
            case loop_op::less_equal:
                stack.binary([](auto s, auto t) { return s <= t; });
                break;
            case loop_op::greater_equal:
                stack.binary([](auto s, auto t) { return s >= t; });
                break;
            case loop_op::frame:
                stack.push(item.frame);
                break;
            default: {
                const bool shapes = op >= loop_op::shape_in_first && op <= loop_op::shape_in_last;
                const bool frames = op >= loop_op::frame_in_first && op <= loop_op::frame_in_last;
                // The length of an unknown opcode's operands is not known, so the script cannot be
                // followed past it.
                if (!shapes && !frames) return false;
                // The letter carries the number of values: `C` is two past `A`, so n = 3 and six
                // operand bytes follow.
                const std::size_t n =
                    shapes ? op - loop_op::shape_in_first + 1u : op - loop_op::frame_in_first + 1u;
                const std::uint16_t wanted = shapes ? item.shape : item.frame;
                bool found = false;
                for (std::size_t i = 0; i < n; ++i)
                    found = found || read_u16(script, pos + 1 + 2 * i) == wanted;
                stack.push(found ? 1 : 0);
                pos += 2 * n;
                break;
            }
        }
        ++pos;
    }
    return false;
}

}  // namespace vr
