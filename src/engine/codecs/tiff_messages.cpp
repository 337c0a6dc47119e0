/*
 * Builds libtiff open options that send a handle's errors to the caller's TiffMessages, where the
 * first one stays, and drop its warnings.
 */
#include "engine/codecs/tiff_messages.hpp"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace vitrell {

namespace {

int keep_first_error(TIFF*, void* user_data, const char* module, const char* format, va_list arguments) {
    auto* messages = static_cast<TiffMessages*>(user_data);
    // Returning 1 marks the message as handled, so libtiff does not pass it on to the process-wide
    // handler.
    if (!messages->first_error.empty()) return 1;
    char text[512];
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    try {
        messages->first_error =
            messages->with_module && module != nullptr ? std::string(module) + ": " + text : std::string(text);
    } catch (...) {  // out of memory while failing anyway: the caller's generic message will do
    }
    return 1;
}

int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TiffOpenOptions tiff_open_options(TiffMessages& messages) {
    TiffOpenOptions options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_first_error, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_warning, nullptr);
    return options;
}

}  // namespace vitrell
