#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

// Writes `frames` frames of 16-bit PCM (`channels` values each, interleaved) as a RIFF WAVE file
// at `rate` frames per second. The file is written as a temporary file and renamed into place, so a
// failed write leaves any earlier file at `path` as it was. False, with nothing left behind and
// `error` (when given) saying why, when the file cannot be written (the temporary file's text, see
// `write_through_tmp`) or the sizes do not fit the format's 32-bit fields.
bool write_wav(const std::string& path, const std::int16_t* samples, std::size_t frames,
               std::int32_t channels, std::int32_t rate, std::string* error = nullptr);

}  // namespace vr
