/*
 * Wraps one whole iconv conversion per call, with a fresh descriptor each time, and builds the
 * Russian alphabet as cp1251 bytes to feed it.
 */
#include "support/library_codecs.h"

#include <iconv.h>

#include <stdexcept>

namespace vocarta::testing {

std::string iconvConvert(std::string_view bytes, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
    // UTF-8 needs at most 4 bytes per character, so 10 input bytes get 56 bytes of room.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
        throw std::runtime_error(std::string("iconv failed: ") + from + " -> " + to);
    out.resize(out.size() - outLeft);
    return out;
}

std::string russianLettersCp1251() {
    std::string s;
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never leave the
    // loop.
    for (int c = 0xC0; c <= 0xFF; ++c) s += static_cast<char>(c);
    s += '\xA8';  // Ё
    s += '\xB8';  // ё
    return s;
}

}  // namespace vocarta::testing
