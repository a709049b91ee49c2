// One whole conversion through glibc's iconv, for the build-time table writer and the test
// oracles.
#pragma once

#include <iconv.h>

#include <array>
#include <optional>
#include <string>

// The bytes iconv makes of in through descriptor, from its initial state and flushed; none
// when iconv has no character for them or more than 32 bytes would come out.
inline std::optional<std::string> iconv_convert(iconv_t descriptor, const std::string& in) {
    std::string in_bytes = in;
    std::array<char, 32> converted{};
    char* in_next = in_bytes.data();
    size_t in_left = in_bytes.size();
    char* out = converted.data();
    size_t out_left = converted.size();
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    // A stateful decoder such as EUC-JISX0213's holds back a kana that a combining mark may
    // follow; the flush writes it.
    if (iconv(descriptor, &in_next, &in_left, &out, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0 ||
        iconv(descriptor, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) {
        return std::nullopt;
    }
    return std::string(converted.data(), converted.size() - out_left);
}
