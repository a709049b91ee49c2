// The independent decoders the UTF-8 conversion is checked against: glibc's iconv for the JIS
// character sets and the ARIB STD-B24 decoder of libaribb24.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One iconv conversion from an encoding to UTF-8.
class iconv_oracle {
  public:
    explicit iconv_oracle(const char* from);
    ~iconv_oracle();
    iconv_oracle(const iconv_oracle&) = delete;
    iconv_oracle& operator=(const iconv_oracle&) = delete;

    bool ready() const;
    // The UTF-8 form of the bytes, none when iconv has no character for them.
    std::optional<std::string> utf8_of(const std::string& bytes);

  private:
    void* descriptor_;
};

// libaribb24's decoder from its initial state, a fresh one for every string.
class aribb24_oracle {
  public:
    aribb24_oracle();
    ~aribb24_oracle();
    aribb24_oracle(const aribb24_oracle&) = delete;
    aribb24_oracle& operator=(const aribb24_oracle&) = delete;

    // The UTF-8 text the decoder writes for the string; none when it writes nothing or only
    // its sign for a character it does not know (U+3013 GETA MARK).
    std::optional<std::string> utf8_of(std::span<const uint8_t> bytes);

  private:
    struct arib_instance_t* instance_;
};
