/*
 * Puts an image signature in front of a body and takes it off again. Both directions read the same
 * magic_of table, so a body taken from a matching file gives back exactly that file. WebP is the
 * special case, because its signature is split in two by a size field that stays in the body.
 */
#include "image_signatures.hpp"

#include <algorithm>
#include <string_view>

namespace vitrell::fuzz {

namespace {

// The sv suffix keeps embedded zero bytes: the little-endian TIFF magic has length 4, where a
// plain C string would end after 3. An empty magic matches every file.
std::string_view magic_of(Signature signature) {
    using namespace std::string_view_literals;
    switch (signature) {
        case Signature::png: return "\x89PNG\r\n\x1A\n"sv;
        case Signature::jpeg: return "\xFF\xD8\xFF"sv;
        case Signature::webp: return "RIFF"sv;
        case Signature::tiff_little: return "II\x2A\x00"sv;
        case Signature::tiff_big: return "MM\x00\x2A"sv;
        case Signature::bmp: return "BM"sv;
        case Signature::none:
        case Signature::count: break;
    }
    return {};
}

constexpr std::string_view WEBP_FORM = "WEBP";
constexpr size_t RIFF_SIZE_BYTES = 4;

bool starts_with(std::span<const uint8_t> bytes, std::string_view prefix, size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

void append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::vector<uint8_t> with_signature(Signature signature, std::span<const uint8_t> body) {
    std::vector<uint8_t> file;
    file.reserve(body.size() + 16);
    append(file, magic_of(signature));
    if (signature == Signature::webp) {
        // A 3-byte body gives a 7-byte file without the form name; 10 bytes give 4 + 4 + 4 + 6 =
        // 18.
        const size_t size_bytes = std::min(body.size(), RIFF_SIZE_BYTES);
        file.insert(file.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size_bytes));
        body = body.subspan(size_bytes);
        if (size_bytes == RIFF_SIZE_BYTES) append(file, WEBP_FORM);
    }
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> without_signature(Signature signature, std::span<const uint8_t> file) {
    const std::string_view magic = magic_of(signature);
    if (!starts_with(file, magic)) return {};
    file = file.subspan(magic.size());
    std::vector<uint8_t> body;
    if (signature == Signature::webp) {
        // This match also proves that 8 bytes remain, which the two steps below need.
        if (!starts_with(file, WEBP_FORM, RIFF_SIZE_BYTES)) return {};
        body.assign(file.begin(), file.begin() + RIFF_SIZE_BYTES);
        file = file.subspan(RIFF_SIZE_BYTES + WEBP_FORM.size());
    }
    body.insert(body.end(), file.begin(), file.end());
    return body;
}

}  // namespace vitrell::fuzz
