// The one translation unit that holds stb_image_write's encoder.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace {

// Screenshots and exports are written while the player waits: the encoder's quickest search (its
// level 5; lower levels count as 5) costs a few percent of file size against its default of 8.
const bool quick_deflate = (stbi_write_png_compression_level = 5, true);

}  // namespace
