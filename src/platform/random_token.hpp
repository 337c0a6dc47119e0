#pragma once
// Random text for names of temporary files and folders, so that concurrent writers never collide.

#include <string>

namespace vitrell {

// Twelve lower-case hexadecimal digits.
std::string random_token();

}  // namespace vitrell
