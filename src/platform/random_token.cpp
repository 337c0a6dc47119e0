#include "platform/random_token.hpp"

#include <random>

namespace vitrell {

std::string random_token() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string token(12, '0');
    for (char& digit : token) {
        digit = DIGITS[bits & 0xF];
        bits >>= 4;
    }
    return token;
}

}  // namespace vitrell
