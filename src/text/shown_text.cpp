/*
 * Masks after the conversion, byte by byte: multi-byte UTF-8 characters consist of bytes from 0x80
 * up, so they pass unchanged.
 */
#include "text/shown_text.h"

#include "text/cp1251.h"

namespace vocarta::text {

std::string shownText(std::string_view cp1251) {
    std::string utf8 = cp1251ToUtf8(cp1251);
    for (char& c : utf8) {
        auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F) c = '?';
    }
    return utf8;
}

}  // namespace vocarta::text
