#pragma once
// The colours that set a text apart, the same wherever the window shows one.

namespace vitrell::ui {

// Something that failed.
inline constexpr const char* FAILED_FOREGROUND = "#c62828";
// Something worth a second look (amber).
inline constexpr const char* NOTE_FOREGROUND = "#a15c00";

}  // namespace vitrell::ui
