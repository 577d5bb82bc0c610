#pragma once

#include <string>
#include <string_view>

namespace zenlark {

// Turns a byte stream into valid UTF-8 text piece by piece: a character split
// between two reads is held back until it is whole; malformed bytes become U+FFFD.
class Utf8StreamDecoder {
  public:
    std::string decode(std::string_view bytes);
    // The end of the stream: an unfinished character becomes U+FFFD.
    std::string finish();

  private:
    std::string m_pending;
};

} // namespace zenlark
