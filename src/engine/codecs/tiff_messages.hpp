#pragma once
// libtiff's complaints kept per handle: its process-wide handlers would print to standard error
// and could mix the messages of concurrent readers and writers. The first error is the cause;
// later ones are consequences, and warnings are of no use to the user.

#include <tiffio.h>

#include <string>

#include "engine/codecs/c_handles.hpp"

namespace vitrell {

struct TiffMessages {
    // Whether the first error names the libtiff part that raised it ("module: text").
    bool with_module = true;
    std::string first_error;
};

using TiffOpenOptions = CHandle<TIFFOpenOptions, TIFFOpenOptionsFree>;

// Open options whose error handler keeps the first error in `messages`, which must outlive the
// handle opened with them. Throws std::bad_alloc when libtiff has no memory for them.
[[nodiscard]] TiffOpenOptions tiff_open_options(TiffMessages& messages);

}  // namespace vitrell
