/*
 * Prepares foreign bytes for quoting in a message, in two ways. shownText() converts cp1251 to
 * UTF-8 and masks ASCII control characters; withoutTerminalControls() keeps its input's encoding
 * and copies over the bytes that belong to no control sequence.
 */
#include "text/shown_text.h"

#include "text/cp1251.h"

namespace vocarta::text {

std::string shownText(std::string_view cp1251) {
    std::string utf8 = cp1251ToUtf8(cp1251);
    for (char& c : utf8) {
        auto b = static_cast<unsigned char>(c);
        // The UTF-8 bytes of a character beyond ASCII are 0x80 or more, so this test cannot damage
        // one.
        if ((b < 0x20 && b != '\t') || b == 0x7F) c = '?';
    }
    return utf8;
}

std::string withoutTerminalControls(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    constexpr char kEsc = 0x1B;
    // ESC [ ... final byte (CSI); ESC ] / P / X / ^ / _ ... BEL or ESC \ (strings); ESC,
    // intermediates and a final byte otherwise. The same from the eight-bit forms (U+009B CSI,
    // U+009D OSC...) as UTF-8 carries them.
    auto skipCsi = [&](std::size_t i) {
        while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) ++i;  // parameters, intermediates
        // Without a final byte the index stays on the byte that broke the sequence, and the main
        // loop handles it.
        return i < s.size() && s[i] >= 0x40 && s[i] <= 0x7E ? i + 1 : i;
    };
    auto skipString = [&](std::size_t i) {
        for (; i < s.size(); ++i) {
            if (s[i] == 0x07) return i + 1;
            if (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
        }
        // An unterminated string takes the rest of the input with it.
        return i;
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == kEsc) {
            if (i + 1 == s.size()) break;
            const char next = s[i + 1];
            if (next == '[')
                i = skipCsi(i + 2);
            else if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_')
                i = skipString(i + 2);
            else {
                // For ESC ( B this loop skips the intermediate "(" and the next test the final
                // "B".
                for (++i; i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F;) ++i;
                if (i < s.size() && s[i] >= 0x30 && s[i] <= 0x7E) ++i;
            }
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so the eight-bit CSI arrives as C2 9B.
        // Other pairs, such as C2 AB for «, fall through and are copied.
        if (b == 0xC2 && i + 1 < s.size()) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            if (c1 >= 0x80 && c1 <= 0x9F) {
                if (c1 == 0x9B)
                    i = skipCsi(i + 2);
                else if (c1 == 0x9D || c1 == 0x90 || c1 == 0x98 || c1 == 0x9E || c1 == 0x9F)
                    i = skipString(i + 2);
                else
                    i += 2;
                continue;
            }
        }
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) {
            ++i;
            continue;
        }
        r += s[i++];
    }
    return r;
}

}  // namespace vocarta::text
