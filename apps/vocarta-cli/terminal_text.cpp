/*
 * Converts to UTF-8 first, then masks control characters in place.
 */
#include "terminal_text.h"

#include "text/cp1251.h"

namespace vocarta::cli {

std::string terminalText(std::string_view cp1251) {
    std::string utf8 = text::cp1251ToUtf8(cp1251);
    for (char& c : utf8) {
        auto b = static_cast<unsigned char>(c);
        // Bytes of multibyte UTF-8 characters are 0x80 or above, so Russian letters pass
        // untouched; a line break becomes "?".
        if ((b < 0x20 && b != '\t') || b == 0x7F) c = '?';
    }
    return utf8;
}

}  // namespace vocarta::cli
