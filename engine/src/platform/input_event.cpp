#include "platform/input_event.h"

#include <cstring>

namespace vr {

void copy_utf8_prefix(char* dst, std::size_t capacity, const char* src) {
    if (capacity == 0) return;
    std::size_t n = std::strlen(src);
    if (n > capacity - 1) {
        n = capacity - 1;
        // The first byte left out continues a character: drop that character's first bytes too.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace vr
