/*
 * Makes and recognises short hexadecimal tokens. Each thread seeds a generator of its own, so
 * calls need no lock.
 */
#include "platform/random_token.hpp"

#include <algorithm>
#include <random>

namespace vitrell {

std::string random_token() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string token(RANDOM_TOKEN_LENGTH, '0');
    // Each digit takes four bits, lowest first, so 12 digits use 48 of the 64; bits ending in 0x2F
    // start the token with "f2".
    for (char& digit : token) {
        digit = DIGITS[bits & 0xF];
        bits >>= 4;
    }
    return token;
}

bool is_random_token(std::string_view text) {
    return text.size() == RANDOM_TOKEN_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace vitrell
