// The bark list and the ask menu in a save image.
#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/barks.h"

namespace vr {
namespace {

// Smallest sizes of the records, for the count checks before anything is sized by a count.
constexpr std::uint64_t min_line_bytes = 4;          // the text's length
constexpr std::uint64_t min_page_bytes = 4 + 3 * 4;  // line count, length, width, height
constexpr std::uint64_t min_bark_bytes = 2 + 2 + 4 + 4 + 4 + 4;
constexpr std::uint64_t min_answer_bytes = 2;  // a string id
constexpr std::uint64_t min_box_bytes = 4 * 4;
// Caps on the counts a saved image gives: far beyond what the game shows (a bark is a few pages of a
// few lines, a menu a handful of answers), and they keep a damaged count from running a long loop.
constexpr std::uint32_t max_barks = 1000;
constexpr std::uint32_t max_pages = 10000;
constexpr std::uint32_t max_lines = 10000;
constexpr std::uint32_t max_answers = 1000;

}  // namespace

void save_barks(SaveWriter& out, const std::vector<Bark>& barks, const AskMenu* menu) {
    out.put_u32(static_cast<std::uint32_t>(barks.size()));
    for (const Bark& bark : barks) {
        out.put_u16(bark.objid);
        out.put_u16(bark.pid);
        out.put_i32(bark.font);
        out.put_u32(static_cast<std::uint32_t>(bark.pages.size()));
        for (const TextPage& page : bark.pages) {
            out.put_u32(static_cast<std::uint32_t>(page.lines.size()));
            for (const std::string& line : page.lines) out.put_string(line);
            out.put_i32(page.length);
            out.put_i32(page.width);
            out.put_i32(page.height);
        }
        out.put_i32(bark.page);
        out.put_i32(bark.remaining);
    }
    out.put_flag(menu != nullptr);
    if (!menu) return;
    out.put_u16(menu->pid);
    out.put_u16(menu->list);
    out.put_u32(static_cast<std::uint32_t>(menu->answers.size()));
    for (std::uint16_t answer : menu->answers) out.put_u16(answer);
    out.put_u32(static_cast<std::uint32_t>(menu->boxes.size()));
    for (const AskEntry& box : menu->boxes) {
        out.put_i32(box.x);
        out.put_i32(box.y);
        out.put_i32(box.width);
        out.put_i32(box.height);
    }
    out.put_i32(menu->width);
    out.put_i32(menu->height);
    out.put_i32(menu->ticks);
}

bool load_barks(SaveReader& in, std::vector<Bark>& barks_out, std::optional<AskMenu>& menu_out) {
    std::vector<Bark> barks;
    const std::uint32_t bark_count = std::min(in.read_u32(), max_barks);
    if (!in.check_count(bark_count, min_bark_bytes)) return false;
    for (std::uint32_t b = 0; b < bark_count && !in.bad(); ++b) {
        Bark bark;
        bark.objid = in.read_u16();
        bark.pid = in.read_u16();
        bark.font = in.read_i32();
        const std::uint32_t page_count = std::min(in.read_u32(), max_pages);
        if (!in.check_count(page_count, min_page_bytes)) return false;
        for (std::uint32_t p = 0; p < page_count && !in.bad(); ++p) {
            TextPage page;
            const std::uint32_t line_count = std::min(in.read_u32(), max_lines);
            if (!in.check_count(line_count, min_line_bytes)) return false;
            for (std::uint32_t l = 0; l < line_count && !in.bad(); ++l)
                page.lines.push_back(in.read_string());
            page.length = in.read_i32();
            page.width = in.read_i32();
            page.height = in.read_i32();
            bark.pages.push_back(std::move(page));
        }
        bark.page = in.read_i32();
        bark.remaining = in.read_i32();
        // A bark always shows one of its pages.
        if (bark.pages.empty() || bark.page < 0 || static_cast<std::size_t>(bark.page) >= bark.pages.size())
            in.set_bad();
        barks.push_back(std::move(bark));
    }

    std::optional<AskMenu> menu;
    // The presence flag must be there: an image that ends at it is cut short.
    if (in.remaining() == 0) in.set_bad();
    if (!in.bad() && in.read_flag()) {
        AskMenu m;
        m.pid = in.read_u16();
        m.list = in.read_u16();
        const std::uint32_t answer_count = std::min(in.read_u32(), max_answers);
        if (!in.check_count(answer_count, min_answer_bytes)) return false;
        for (std::uint32_t i = 0; i < answer_count; ++i) m.answers.push_back(in.read_u16());
        const std::uint32_t box_count = std::min(in.read_u32(), max_answers);
        if (!in.check_count(box_count, min_box_bytes)) return false;
        for (std::uint32_t i = 0; i < box_count; ++i) {
            AskEntry box;
            box.x = in.read_i32();
            box.y = in.read_i32();
            box.width = in.read_i32();
            box.height = in.read_i32();
            m.boxes.push_back(box);
        }
        // The drawing takes the text of box i from answer i: a box without an answer is dropped.
        if (m.boxes.size() > m.answers.size()) m.boxes.resize(m.answers.size());
        m.width = in.read_i32();
        m.height = in.read_i32();
        m.ticks = in.read_i32();
        menu = std::move(m);
    }
    if (in.bad()) return false;
    for (Bark& old : barks_out) destroy_bark_lines(old.pages);
    barks_out = std::move(barks);
    menu_out = std::move(menu);
    return true;
}

}  // namespace vr
