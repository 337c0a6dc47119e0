/*
 * Creates a named Tk photo image and copies RGBA buffers into it. Only the name is kept, and
 * put_rgba looks the image up on each call, so an image deleted in the meantime gives a TclError
 * and not a stale handle.
 */
#include "ui/tcl/photo_image.hpp"

#include <tk.h>

#include "ui/tcl/tcl_error.hpp"

namespace vitrell::tcl {

PhotoImage::PhotoImage(Interpreter& interp, std::string_view stem)
    : interp_(interp), name_(interp.unique_name(stem)) {
    interp_.call({"image", "create", "photo", name_});
}

PhotoImage::~PhotoImage() {
    try {
        interp_.call({"image", "delete", name_});
    } catch (const TclError&) {
        // The interpreter deleted it already.
    }
}

void PhotoImage::put_rgba(const uint8_t* pixels, int width, int height) {
    interp_.require_owner_thread();
    Tk_PhotoHandle photo = Tk_FindPhoto(interp_.raw(), name_.c_str());
    if (photo == nullptr) throw TclError("photo image " + name_ + " no longer exists");
    if (Tk_PhotoSetSize(interp_.raw(), photo, width, height) != TCL_OK) throw TclError(interp_.result_text());
    // The image already has its empty size, and there are no pixels to copy.
    if (width == 0 || height == 0) return;
    Tk_PhotoImageBlock block{};
    // Tk reads the block only; its field is not const.
    block.pixelPtr = const_cast<unsigned char*>(pixels);
    block.width = width;
    block.height = height;
    // Bytes from one row to the next: a width of 3 gives 12, as the rows have no padding.
    block.pitch = width * 4;
    block.pixelSize = 4;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    block.offset[3] = 3;
    // SET replaces the old pixels along with their alpha; OVERLAY would let them show through
    // transparent new ones.
    if (Tk_PhotoPutBlock(interp_.raw(), photo, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
        throw TclError(interp_.result_text());
    }
}

}  // namespace vitrell::tcl
