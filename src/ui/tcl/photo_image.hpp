#pragma once
// A Tk photo image that C++ fills with pixels directly (Tk_PhotoPutBlock), without going through
// script text. Destroying the object deletes the image.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::tcl {

class PhotoImage {
public:
    // Creates an empty photo image under a fresh name made from `stem`.
    PhotoImage(Interpreter& interp, std::string_view stem);
    ~PhotoImage();
    PhotoImage(const PhotoImage&) = delete;
    PhotoImage& operator=(const PhotoImage&) = delete;

    const std::string& name() const { return name_; }

    // Replaces the whole image with `width` x `height` pixels of 8-bit RGBA, rows top to bottom
    // without padding. Throws TclError when Tk cannot take them (out of memory, image gone).
    void put_rgba(const uint8_t* pixels, int width, int height);

private:
    Interpreter& interp_;
    std::string name_;
};

}  // namespace vitrell::tcl
