#include "ui/log_text.hpp"
#include "ui/transparent_batch_app.hpp"

namespace vitrell::ui {

void TransparentBatchApp::log(std::string_view message) {
    std::string line(strip_trailing_whitespace(message));
    line += '\n';
    interp_.call({log_text_, "configure", "-state", "normal"});
    interp_.call({log_text_, "insert", "end", line});
    interp_.call({log_text_, "see", "end"});
    interp_.call({log_text_, "configure", "-state", "disabled"});
}

std::string TransparentBatchApp::_magick_status_text() const {
    return std::string(processor_->magick_path() ? MAGICK_FOUND_TEXT : MAGICK_MISSING_TEXT);
}

}  // namespace vitrell::ui
