// Writes the window's icon as a PNG with its transparency, for the desktop's icon theme: the
// installed icon and the one the window shows are the same pixels.
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/file_write.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"
#include "shell/platform.h"
#include "stb_image_write.h"

namespace {

constexpr int kSide = 64;

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icon FILE.png\n");
        return 2;
    }
    const std::vector<std::uint8_t> rgba = vr::window_icon_rgba();
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(append, &png, kSide, kSide, 4, rgba.data(), kSide * 4)) {
        vr::log_line("icon: the PNG could not be encoded");
        return 1;
    }
    std::string error;
    if (!vr::write_file_replacing(argv[1], png, &error)) {
        vr::log_line("icon: %s", vr::could_not_save(argv[1], error).c_str());
        return 1;
    }
    return 0;
}
