/*
 * Puts iconv and libaribb24 behind the same kind of call, which takes bytes and gives UTF-8 text
 * or none. Each object holds one library handle from construction to destruction.
 */
#include "arib_oracles.h"

#include <iconv.h>

#include <vector>

#include "iconv_convert.h"

extern "C" {
#include <aribb24/aribb24.h>
#include <aribb24/decoder.h>
}

iconv_oracle::iconv_oracle(const char* from) : descriptor_(iconv_open("UTF-8", from)) {}

iconv_oracle::~iconv_oracle() {
    if (ready()) {
        iconv_close(static_cast<iconv_t>(descriptor_));
    }
}

bool iconv_oracle::ready() const {
    // iconv_open reports failure as -1 cast to a pointer, not as null, and that value must not
    // reach iconv_close.
    return descriptor_ != reinterpret_cast<void*>(-1);
}

std::optional<std::string> iconv_oracle::utf8_of(const std::string& bytes) {
    return iconv_convert(static_cast<iconv_t>(descriptor_), bytes);
}

aribb24_oracle::aribb24_oracle() : instance_(arib_instance_new(nullptr)) {}

aribb24_oracle::~aribb24_oracle() {
    arib_instance_destroy(instance_);
}

std::optional<std::string> aribb24_oracle::utf8_of(std::span<const uint8_t> bytes) {
    arib_decoder_t* decoder = arib_get_decoder(instance_);
    arib_initialize_decoder(decoder);
    // Three bytes get 40 bytes of room, and an empty string still gets 16.
    std::vector<char> out(bytes.size() * 8 + 16);
    const size_t written =
        arib_decode_buffer(decoder, bytes.data(), bytes.size(), out.data(), out.size());
    arib_finalize_decoder(decoder);
    std::string text(out.data(), written);
    if (text.empty() || text == "\u3013") {
        return std::nullopt;
    }
    return text;
}
