/*
 * Creates a file under a random name, drawing a new token, up to 16 times, while the name is
 * already taken.
 */
#include "platform/random_token.hpp"
#include "platform/system/new_file.hpp"

namespace vitrell::platform {

FreshFile create_fresh_file(const NameForToken& name_for) {
    constexpr int ATTEMPTS = 16;
    FreshFile fresh;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        fresh.path = name_for(random_token());
        auto file = std::make_unique<NewFile>(fresh.path);
        fresh.error = file->creation_error();
        if (!fresh.error) {
            fresh.file = std::move(file);
            break;
        }
        // Any other error would meet the next name too, so it is returned at once.
        if (!is_name_taken(fresh.error)) break;
    }
    return fresh;
}

}  // namespace vitrell::platform
