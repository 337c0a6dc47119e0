#pragma once
// A zlib inflate stream that ends with its owner.

#include <zlib.h>

#include <new>
#include <stdexcept>

namespace vitrell {

class ZlibInflater {
public:
    // `window_bits` as inflateInit2 takes it: negative for raw deflate, positive for a zlib stream.
    explicit ZlibInflater(int window_bits) {
        const int status = inflateInit2(&stream_, window_bits);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib 解压器无法创建");
    }
    ~ZlibInflater() { inflateEnd(&stream_); }
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;
    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
};

}  // namespace vitrell
