/*
 * Encodes JPEG files in memory with libjpeg. The public function checks the samples and prepares a
 * job, a guarded function makes the libjpeg calls, and the result is copied into a string after
 * cleanup. Library errors leave the guarded part by longjmp and become an exception only once the
 * codec's memory is released.
 */
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <stdexcept>

#include "support/fixtures.hpp"

namespace vitrell::testing {

namespace {

// `manager` must stay the first member: libjpeg keeps a pointer to it, and the handler casts that
// pointer back to the whole struct to reach `jump`.
struct JpegWriteError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return to it, and the default handler would end the
// test process.
void on_jpeg_error(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1); }

struct JpegWriteJob {
    const JpegSpec* recipe;
    int components;
    J_COLOR_SPACE color_space;
    const std::string* exif;  // nullptr: no Exif segment
};

void write_marker(jpeg_compress_struct* cinfo, int code, const std::string& payload) {
    jpeg_write_marker(cinfo, code, reinterpret_cast<const JOCTET*>(payload.data()),
                      static_cast<unsigned int>(payload.size()));
}

// The only setjmp of the JPEG writer; owns nothing with a destructor.
bool guarded_compress(jpeg_compress_struct* cinfo, const JpegWriteJob* job, unsigned char** out,
                      unsigned long* out_size) {
    // Set before the first library call, since creating the compressor can already fail. An error
    // in a later call comes back here with a non-zero value and returns false.
    if (setjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, out, out_size);
    cinfo->image_width = job->recipe->width;
    cinfo->image_height = job->recipe->height;
    cinfo->input_components = job->components;
    cinfo->in_color_space = job->color_space;
    // The defaults depend on in_color_space, so it is set first, and the recipe's own settings
    // follow so that they are not overwritten.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->recipe->quality, TRUE);
    if (job->color_space == JCS_CMYK) {
        if (job->recipe->ycck) jpeg_set_colorspace(cinfo, JCS_YCCK);
        // Must follow jpeg_set_colorspace, which sets this flag itself.
        cinfo->write_Adobe_marker = job->recipe->adobe_marker ? TRUE : FALSE;
    }
    for (int c = 0; c < cinfo->num_components; ++c) {  // no chroma subsampling: colours stay close
        cinfo->comp_info[c].h_samp_factor = 1;
        cinfo->comp_info[c].v_samp_factor = 1;
    }
    if (job->recipe->progressive) jpeg_simple_progression(cinfo);
    if (const std::optional<JpegDensity>& density = job->recipe->density) {
        cinfo->density_unit = density->unit;
        cinfo->X_density = density->x;
        cinfo->Y_density = density->y;
    }
    jpeg_start_compress(cinfo, TRUE);
    // Markers are accepted only between jpeg_start_compress and the first scanline.
    if (job->exif != nullptr) write_marker(cinfo, JPEG_APP0 + 1, *job->exif);
    const std::string& profile = job->recipe->icc_profile;
    if (!profile.empty()) {
        jpeg_write_icc_profile(cinfo, reinterpret_cast<const JOCTET*>(profile.data()),
                               static_cast<unsigned int>(profile.size()));
    }
    for (const JpegMarker& marker : job->recipe->markers) write_marker(cinfo, marker.code, marker.payload);
    const size_t row_size = size_t{job->recipe->width} * job->components;
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row.
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job->recipe->samples.data() + cinfo->next_scanline * row_size);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

std::string make_jpeg(const JpegSpec& recipe) {
    const int components = recipe.color == JpegColor::Grey ? 1 : recipe.color == JpegColor::Rgb ? 3 : 4;
    // The compressor reads rows straight from this vector, so a short one would be read past its
    // end. The size_t factor keeps the product from overflowing 32 bits.
    if (recipe.samples.size() != size_t{recipe.width} * recipe.height * components) {
        throw std::invalid_argument("make_jpeg: sample count does not match the size");
    }
    // Kept in a local because the job stores only a pointer to it, which must remain valid during
    // compression.
    const std::string exif = recipe.exif_orientation ? exif_with_orientation(*recipe.exif_orientation, true) : "";
    const JpegWriteJob job{&recipe, components,
                           recipe.color == JpegColor::Grey  ? JCS_GRAYSCALE
                           : recipe.color == JpegColor::Rgb ? JCS_RGB
                                                          : JCS_CMYK,
                           recipe.exif_orientation ? &exif : nullptr};

    jpeg_compress_struct cinfo{};
    JpegWriteError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = on_jpeg_error;
    // Starting from null makes jpeg_mem_dest allocate the buffer with malloc; the caller owns it,
    // hence the std::free below once the bytes are copied.
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    const bool written = guarded_compress(&cinfo, &job, &out, &out_size);
    // Runs after success and failure alike, before the throw, so a refused image does not keep the
    // codec's memory.
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), written ? out_size : 0);
    std::free(out);
    if (!written) throw std::invalid_argument("make_jpeg: libjpeg refused the image");
    return bytes;
}

std::string make_jpeg(const RgbaImage& image, int quality) {
    JpegSpec recipe{.width = image.width(), .height = image.height(), .color = JpegColor::Rgb, .quality = quality};
    // Narrowing loses nothing, as these samples come from 8-bit channels.
    for (uint16_t sample : rgba_samples(image, true)) recipe.samples.push_back(static_cast<uint8_t>(sample));
    return make_jpeg(recipe);
}

}  // namespace vitrell::testing
