#pragma once
// How hard the lossless encoders work for their bytes.

namespace vitrell {

enum class Compression {
    smallest,  // the smallest file the encoder makes at a sensible cost
    fast,      // several times less work, for some per cent more bytes
};

}  // namespace vitrell
