#pragma once
// How the open_image target turns fuzz bytes into an image file: the first byte picks a format whose
// signature is put in front of the rest, so the fuzzer spends its time behind the magic bytes.

#include <cstdint>
#include <span>
#include <vector>

namespace vitrell::fuzz {

enum class Signature : uint8_t { none, png, jpeg, webp, tiff_little, tiff_big, bmp, count };

// The file for `body` under the chosen signature. WebP takes its 4-byte RIFF size from the body:
// "RIFF" + body[0..4) + "WEBP" + body[4..).
std::vector<uint8_t> with_signature(Signature signature, std::span<const uint8_t> body);

// The inverse, for building seeds from real files: the body that with_signature turns back into
// `file`, or nothing when `file` does not start with that signature.
std::vector<uint8_t> without_signature(Signature signature, std::span<const uint8_t> file);

}  // namespace vitrell::fuzz
