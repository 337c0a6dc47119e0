#pragma once
// unique_ptr ownership for handles of C libraries: CHandle<TIFF, TIFFClose> closes its TIFF*
// exactly once, on every way out of the scope.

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

}  // namespace vitrell
