#pragma once
// Ownership for what C libraries hand out, released exactly once on every way out of the scope:
// CHandle<TIFF, TIFFClose> for a handle the library allocates, CStruct<WebPPicture, WebPPictureFree>
// for a struct held by value whose buffers the library allocates.

#include <memory>

namespace vitrell {

template <auto release>
struct CDeleter {
    template <class T>
    void operator()(T* handle) const noexcept {
        if (handle != nullptr) release(handle);
    }
};

template <class T, auto release>
using CHandle = std::unique_ptr<T, CDeleter<release>>;

// Starts zeroed, which every such release takes as holding nothing; the library's own init
// function is called on get() where it has one.
template <class T, auto release>
class CStruct {
public:
    CStruct() = default;
    ~CStruct() { release(&value_); }
    CStruct(const CStruct&) = delete;
    CStruct& operator=(const CStruct&) = delete;

    T* get() { return &value_; }
    const T* get() const { return &value_; }

private:
    T value_{};
};

}  // namespace vitrell
