// The bark list and the ask menu in a save image.
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/barks.h"

namespace vr {
namespace {

// Smallest sizes of the records, for the count checks before anything is sized by a count.
constexpr std::uint64_t min_line_bytes = 4;          // the text's length
constexpr std::uint64_t min_page_bytes = 4 + 3 * 4;  // line count, length, width, height
constexpr std::uint64_t min_bark_bytes = 2 + 2 + 4 + 4 + 4 + 4;
constexpr std::uint64_t min_answer_bytes = 2 + 4 * 4;  // string id and its box

void put_i32(SaveWriter& out, std::int32_t v) {
    out.put_u32(static_cast<std::uint32_t>(v));
}
std::int32_t read_i32(SaveReader& in) {
    return static_cast<std::int32_t>(in.read_u32());
}

}  // namespace

void save_barks(SaveWriter& out, const std::vector<Bark>& barks, const AskMenu* menu) {
    out.put_u32(static_cast<std::uint32_t>(barks.size()));
    for (const Bark& bark : barks) {
        out.put_u16(bark.objid);
        out.put_u16(bark.pid);
        put_i32(out, bark.font);
        out.put_u32(static_cast<std::uint32_t>(bark.pages.size()));
        for (const TextPage& page : bark.pages) {
            out.put_u32(static_cast<std::uint32_t>(page.lines.size()));
            for (const std::string& line : page.lines) out.put_string(line);
            put_i32(out, page.length);
            put_i32(out, page.width);
            put_i32(out, page.height);
        }
        put_i32(out, bark.page);
        put_i32(out, bark.remaining);
    }
    out.put_flag(menu != nullptr);
    if (!menu) return;
    out.put_u16(menu->pid);
    out.put_u16(menu->list);
    out.put_u32(static_cast<std::uint32_t>(menu->answers.size()));
    for (std::size_t i = 0; i < menu->answers.size(); ++i) {
        out.put_u16(menu->answers[i]);
        const AskEntry box = i < menu->boxes.size() ? menu->boxes[i] : AskEntry{};
        put_i32(out, box.x);
        put_i32(out, box.y);
        put_i32(out, box.width);
        put_i32(out, box.height);
    }
    put_i32(out, menu->width);
    put_i32(out, menu->height);
    put_i32(out, menu->ticks);
}

bool load_barks(SaveReader& in, std::vector<Bark>& barks_out, std::optional<AskMenu>& menu_out) {
    std::vector<Bark> barks;
    const std::uint32_t bark_count = in.read_u32();
    if (!in.check_count(bark_count, min_bark_bytes)) return false;
    for (std::uint32_t b = 0; b < bark_count && !in.bad(); ++b) {
        Bark bark;
        bark.objid = in.read_u16();
        bark.pid = in.read_u16();
        bark.font = read_i32(in);
        const std::uint32_t page_count = in.read_u32();
        if (!in.check_count(page_count, min_page_bytes)) return false;
        for (std::uint32_t p = 0; p < page_count && !in.bad(); ++p) {
            TextPage page;
            const std::uint32_t line_count = in.read_u32();
            if (!in.check_count(line_count, min_line_bytes)) return false;
            for (std::uint32_t l = 0; l < line_count && !in.bad(); ++l)
                page.lines.push_back(in.read_string());
            page.length = read_i32(in);
            page.width = read_i32(in);
            page.height = read_i32(in);
            bark.pages.push_back(std::move(page));
        }
        bark.page = read_i32(in);
        bark.remaining = read_i32(in);
        // A bark always shows one of its pages.
        if (bark.pages.empty() || bark.page < 0 || static_cast<std::size_t>(bark.page) >= bark.pages.size())
            in.set_bad();
        barks.push_back(std::move(bark));
    }

    std::optional<AskMenu> menu;
    if (!in.bad() && in.read_flag()) {
        AskMenu m;
        m.pid = in.read_u16();
        m.list = in.read_u16();
        const std::uint32_t answer_count = in.read_u32();
        if (!in.check_count(answer_count, min_answer_bytes)) return false;
        for (std::uint32_t i = 0; i < answer_count; ++i) {
            m.answers.push_back(in.read_u16());
            AskEntry box;
            box.x = read_i32(in);
            box.y = read_i32(in);
            box.width = read_i32(in);
            box.height = read_i32(in);
            m.boxes.push_back(box);
        }
        m.width = read_i32(in);
        m.height = read_i32(in);
        m.ticks = read_i32(in);
        menu = std::move(m);
    }
    if (in.bad()) return false;
    for (Bark& old : barks_out) destroy_bark_lines(old.pages);
    barks_out = std::move(barks);
    menu_out = std::move(menu);
    return true;
}

}  // namespace vr
