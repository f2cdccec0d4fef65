// The globals page: reads, writes and prints usecode globals, and lists those the critical path reads.
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "debug/debug_crit_globals.h"
#include "debug/debug_rows.h"
#include "debug/debug_tools.h"
#include "world/world_processes.h"

namespace vr {

namespace {

constexpr std::int32_t kLastOffset = 4095;
constexpr std::int32_t kWidestGlobal = 16;

void collect_globals(const CritCond& cond, std::set<std::pair<std::int32_t, std::int32_t>>& out) {
    if (cond.kind == CritCond::global) out.emplace(cond.number, std::max(cond.bits, 1));
    for (const CritCond& child : cond.children) collect_globals(child, out);
}

}  // namespace

std::set<std::pair<std::int32_t, std::int32_t>> crit_path_globals(const CritPath& path) {
    std::set<std::pair<std::int32_t, std::int32_t>> globals;
    for (const CritStep& step : path.steps) collect_globals(step.done_when, globals);
    for (const CritLink& link : path.links) collect_globals(link.condition, globals);
    return globals;
}

DebugPage DebugTools::globals_page() {
    return DebugPage{"Global flags (usecode G[offset:width])", [this] {
        // Every value is shown and written as an unsigned 16-bit number.
        auto read = [this](std::int32_t offset, std::int32_t width) {
            return processes.usecode.get_globals(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(width)) &
                   0xFFFFu;
        };
        auto write = [this](std::int64_t value) {
            processes.usecode.set_globals(static_cast<std::uint32_t>(global_offset), static_cast<std::uint32_t>(global_width),
                                      static_cast<std::uint16_t>(value < 1 ? 0 : value));
        };
        std::vector<DebugRow> rows;
        rows.push_back(number_row("Offset (bit position)", global_offset, 0, kLastOffset));
        rows.push_back(number_row("Width (bits)", global_width, 1, kWidestGlobal));
        DebugRow value;
        value.label = "Value (Left/Right or digits + Enter sets)";
        value.text = [this, read] { return std::to_string(read(global_offset, global_width)); };
        value.act = [this, read, write](std::int32_t delta) {
            if (delta != 0) write(static_cast<std::int64_t>(read(global_offset, global_width)) + delta);
        };
        value.set = [write](std::int32_t typed) { write(typed); };
        rows.push_back(std::move(value));
        DebugRow print;
        print.label = "Print to the log";
        print.act = [this, read](std::int32_t delta) {
            if (delta != 0) return;
            char text[48];
            std::snprintf(text, sizeof text, "G[%u:%u] = %u", static_cast<unsigned>(global_offset),
                          static_cast<unsigned>(global_width), read(global_offset, global_width));
            status(text, 90);
        };
        rows.push_back(std::move(print));
        rows.push_back(heading_row("Flags the critical path reads (Enter selects)"));
        for (const std::pair<std::int32_t, std::int32_t>& global : crit_path_globals(crit_path)) {
            // Named copies: the row's functions capture them, and not every compiler lets a lambda
            // capture a structured binding.
            const std::int32_t index = global.first, bits = global.second;
            DebugRow row;
            char label[32];
            std::snprintf(label, sizeof label, "G[%d:%d]", index, bits);
            row.label = label;
            // The machine reads nothing below bit 0 or past the last bit: such a row shows 0.
            const bool inside = index >= 0 && index <= kLastOffset;
            row.text = [read, index, bits, inside] {
                return std::to_string(inside ? read(index, bits) : 0u);
            };
            row.act = [this, index, bits](std::int32_t delta) {
                if (delta != 0) return;
                // A condition may name a global outside the page's bounds; select the nearest one.
                global_offset = std::clamp(index, 0, kLastOffset);
                global_width = std::clamp(bits, 1, kWidestGlobal);
                DebugMenuGump* menu = find_menu();
                if (menu && !menu->closed) menu->select_label("Value");
            };
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

}  // namespace vr
