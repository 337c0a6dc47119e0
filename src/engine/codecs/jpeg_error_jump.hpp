#pragma once
// libjpeg reports a fatal error through error_exit, which must not return. Ours keeps the codec's
// message and jumps back to the setjmp of the guarded call that ran the codec; that call then
// returns false and its caller throws the message. A guarded call owns nothing with a destructor,
// so the jump skips none.

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>

namespace vitrell {

struct JpegErrorJump {
    jpeg_error_mgr manager;  // first: the codec's err pointer is a pointer to the whole
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void jump_on_jpeg_error(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrorJump*>(cinfo->err);
    errors->manager.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// The codec's standard error manager, with errors jumping back; what `errors` is part of must
// start with it too.
inline jpeg_error_mgr* jumping_error_manager(JpegErrorJump& errors) {
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = jump_on_jpeg_error;
    return manager;
}

}  // namespace vitrell
