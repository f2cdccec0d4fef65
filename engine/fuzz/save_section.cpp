// One section of a save image read on its own over the tour's world: the first byte chooses the
// section (in the image's order), the rest is its bytes from its tag on. After each input the world
// reads its own section again, so every input starts from the same world; that reload must succeed,
// or the damaged section left the world in a state its next load does not replace.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "gamedata/save_writer.h"
#include "sample_world.h"
#include "save_sections.h"

namespace {

struct Prepared {
    vr::World& world;
    vr::fuzz::SaveSections own;
};

Prepared& prepared() {
    static Prepared p = [] {
        vr::World& world = vr::fuzz::tour_world();
        vr::SaveWriter out;
        if (!world.save_game(out, "prepared")) std::abort();
        const std::vector<std::uint8_t> image = out.bytes();
        vr::fuzz::SaveSections own = vr::fuzz::cut_sections(world, image);
        if (own.read != vr::save_section_count) {
            std::fprintf(stderr, "fuzz: the tour's own save does not read back (%zu sections)\n", own.read);
            std::abort();
        }
        return Prepared{world, std::move(own)};
    }();
    return p;
}

void reload(Prepared& p, vr::SaveSection section) {
    vr::SaveReader in(p.own.bytes[static_cast<std::size_t>(section)]);
    if (!p.world.load_section(section, in, p.own.version)) {
        std::fprintf(stderr, "fuzz: section %s does not read again after a damaged one\n",
                     vr::save_section_word(section));
        std::abort();
    }
}

}  // namespace

VR_FUZZ_TARGET {
    if (size == 0) return 0;
    Prepared& p = prepared();
    const auto section = static_cast<vr::SaveSection>(data[0] % vr::save_section_count);
    vr::SaveReader in(data + 1, size - 1);
    p.world.load_section(section, in, p.own.version);
    for (const vr::SaveSection again : vr::sections_to_read_again(section)) reload(p, again);
    return 0;
}
