/*
 * Converts text between cp1251 and UTF-8 and changes letter case byte by byte. One Tables object,
 * built on first use and only read afterwards, holds the Unicode mapping and both case maps.
 * Towards UTF-8 a byte goes through the table to appendUtf8; the way back is decodeUtf8, then
 * unicodeToCp1251, and the lenient and strict converters differ in what they do when either step
 * fails. The case functions need no conversion, so their results keep the input's length.
 */
#include "text/cp1251.h"

#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>

#include "text/error.h"

namespace vocarta::text {
namespace {

struct Tables {
    std::array<char32_t, 256> toUnicode{};  // 0 = no character
    std::array<unsigned char, 256> fold{};
    std::array<unsigned char, 256> upper{};
    Tables() {
        for (int b = 0; b < 128; ++b) toUnicode[b] = static_cast<char32_t>(b);
        // The LE form fixes the byte order and writes no byte order mark, so each character is
        // exactly four bytes. If the converter cannot be opened, the entries from 0x80 on stay 0.
        iconv_t cd = iconv_open("UTF-32LE", "CP1251");
        for (int b = 128; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[8] = {};
            char* inp = &in;
            std::size_t inLeft = 1;
            char* outp = reinterpret_cast<char*>(out);
            std::size_t outLeft = sizeof out;
            if (cd != reinterpret_cast<iconv_t>(-1) &&
                iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) &&
                sizeof out - outLeft == 4) {
                toUnicode[b] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                                     static_cast<unsigned>(out[3]) << 24);
            }
            // Puts the converter back in its initial state, so a byte that failed cannot affect
            // the next.
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        // Both maps start as identity, so digits, signs and letters already in the wanted case map
        // to themselves.
        for (int b = 0; b < 256; ++b) fold[b] = upper[b] = static_cast<unsigned char>(b);
        // Sets one direction in each map: fold changes only at the capital, upper only at the
        // small letter.
        auto pair = [&](int up, int low) {
            fold[up] = static_cast<unsigned char>(low);
            upper[low] = static_cast<unsigned char>(up);
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
        // The small letters follow 32 places later: 0xC0 pairs with 0xE0, 0xDF with 0xFF.
        for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
        // Ё ё and the other Cyrillic capitals of the code page.
        const int pairs[][2] = {{0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A},
                                {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
                                {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xAA, 0xBA},
                                {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
        for (auto& p : pairs) pair(p[0], p[1]);
    }
};

const Tables& tables() {
    // A function-local static is built once, even when several threads make the first call
    // together.
    static const Tables t;
    return t;
}

// Reverse lookup for U+0080.. : small sorted search over the 127 defined bytes.
int unicodeToCp1251(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    const auto& t = tables();
    // These 64 letters stand in the same order in both codes, which spares them the search: U+0430
    // gives 0x430 - 0x410 + 0xC0 = 0xE0.
    if (u >= 0x410 && u <= 0x44F) return static_cast<int>(u - 0x410 + 0xC0);
    for (int b = 128; b < 256; ++b)
        if (t.toUnicode[b] == u) return b;
    // An entry of 0 cannot match above, because u is at least 0x80 there; -1 means cp1251 has no
    // such character.
    return -1;
}

}  // namespace

// Picks the length by the size of u and spreads its bits six to each following byte: U+0416
// becomes 0xD0 0x96. The range is not checked, so surrogates and values past U+10FFFF are the
// caller's to exclude.
void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The lead byte gives the length and the top bits, and each following byte adds six more: 0xD0
// 0x96 starts as 0x10 and becomes 0x10 << 6 | 0x16 = 0x416. i must be below s.size(). After a
// return of 0, u may be unset or hold a partial value.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& u) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    if (c < 0x80) {
        u = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        u = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        u = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        u = c & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to s[i + len - 1].
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        u = (u << 6) | (cc & 0x3F);
    }
    // Refuses a value that a shorter form could hold: 0xC0 0x80 decodes to 0 with length 2.
    // Without this, one character would have several accepted spellings.
    if ((len == 2 && u < 0x80) || (len == 3 && u < 0x800) || (len == 4 && u < 0x10000) ||
        u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    return len;
}

std::string cp1251ToUtf8(std::string_view in, std::size_t* unmappable) {
    const auto& t = tables();
    std::string out;
    // Two bytes each suffice for Russian letters; characters that take three, such as the numero
    // sign, may make the string grow.
    out.reserve(in.size() * 2);
    std::size_t bad = 0;
    for (char ch : in) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else if (char32_t u = t.toUnicode[b]) {
            appendUtf8(out, u);
        } else {
            appendUtf8(out, 0xFFFD);
            ++bad;
        }
    }
    if (unmappable) *unmappable = bad;
    return out;
}

std::string utf8ToCp1251(std::string_view in, std::size_t* lost, char replacement) {
    std::string out;
    out.reserve(in.size());
    std::size_t bad = 0;
    for (std::size_t i = 0; i < in.size();) {
        char32_t u;
        std::size_t len = decodeUtf8(in, i, u);
        if (len == 0) {
            out += replacement;
            ++bad;
            // Moves on by one byte only, so a valid character right after the bad byte is still
            // found. A three-byte character cut after its second byte therefore counts as two
            // losses.
            ++i;
            continue;
        }
        int b = unicodeToCp1251(u);
        if (b < 0) {
            out += replacement;
            ++bad;
        } else {
            out += static_cast<char>(b);
        }
        i += len;
    }
    if (lost) *lost = bad;
    return out;
}

std::string utf8ToCp1251Strict(std::string_view in, std::string_view what) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        char32_t u;
        std::size_t len = decodeUtf8(in, i, u);
        // The position in the message counts bytes from 1, not characters.
        if (len == 0)
            throw Error(std::string(what) + ": неверная последовательность UTF-8 в позиции " +
                        std::to_string(i + 1));
        int b = unicodeToCp1251(u);
        if (b < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
            throw Error(std::string(what) + ": символ «" + std::string(in.substr(i, len)) + "» (" +
                        code + ") нельзя записать в кодировке Windows-1251");
        }
        out += static_cast<char>(b);
        i += len;
    }
    return out;
}

// Walks from character to character and stops at the first bad one; an empty text is valid.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t u;
        std::size_t len = decodeUtf8(s, i, u);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

const unsigned char* foldTable() {
    return tables().fold.data();
}

void foldInto(const char* __restrict src, std::size_t n, char* __restrict dst) {
    const unsigned char* fold = tables().fold.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Outside 0x80..0xBF folding is A-Z and 0xC0..0xDF plus 0x20, and bit 5 is clear in both.
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0)),
                  odd = _mm_set1_epi8(static_cast<char>(0x80)),
                  top3 = _mm_set1_epi8(static_cast<char>(0xE0)), capA = _mm_set1_epi8('A' - 1),
                  capZ = _mm_set1_epi8('Z' + 1), bit5 = _mm_set1_epi8(0x20);
    // Runs only while a full block remains, so nothing is read or written past n; the loads and
    // stores need no alignment.
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // True when some byte has 10 as its top bits, that is 0x80..0xBF. The distance between a
        // capital and its small letter varies there (0xA8 to 0xB8 is 16, 0xA1 to 0xA2 is 1), so
        // the whole block goes through the table.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(c, top2), odd))) {
            for (std::size_t k = i; k < i + 16; ++k)
                dst[k] = static_cast<char>(fold[static_cast<unsigned char>(src[k])]);
            continue;
        }
        // Signed compares: the bytes from 0x80 on are negative, outside 'A'..'Z'.
        const __m128i latin = _mm_and_si128(_mm_cmpgt_epi8(c, capA), _mm_cmpgt_epi8(capZ, c));
        // The top three bits 110 mean 0xC0..0xDF.
        const __m128i cyrillic = _mm_cmpeq_epi8(_mm_and_si128(c, top3), top2);
        // The masks are all ones where a capital stands, which leaves 0x20 there and 0 elsewhere.
        // 'A' (0x41) becomes 0x61 and 0xC0 becomes 0xE0.
        const __m128i add = _mm_and_si128(_mm_or_si128(latin, cyrillic), bit5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(c, add));
    }
#endif
    // Finishes the last bytes that fill no block, or does all of them in a build without SSE2.
    for (; i < n; ++i) dst[i] = static_cast<char>(fold[static_cast<unsigned char>(src[i])]);
}

unsigned char foldByte(unsigned char c) {
    return tables().fold[c];
}

char upperByte(char c) {
    // Without the cast to unsigned char, a Cyrillic byte could be a negative index where char is
    // signed.
    return static_cast<char>(tables().upper[static_cast<unsigned char>(c)]);
}

std::string foldCase(std::string_view s) {
    const unsigned char* f = foldTable();
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<char>(f[static_cast<unsigned char>(s[i])]);
    return out;
}

std::string upperCase(std::string_view s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = upperByte(s[i]);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Folding keeps one byte per character, so texts of different length cannot be equal.
    if (a.size() != b.size()) return false;
    const unsigned char* f = foldTable();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (f[static_cast<unsigned char>(a[i])] != f[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

bool isRussianVowel(char c) {
    // Folding first leaves only small letters to list; 0xB8 (ё) stands apart from the others'
    // range.
    switch (foldByte(static_cast<unsigned char>(c))) {
        case 0xE0:
        case 0xE5:
        case 0xB8:
        case 0xE8:
        case 0xEE:
        case 0xF3:
        case 0xFB:
        case 0xFD:
        case 0xFE:
        case 0xFF:
            return true;
        default:
            return false;
    }
}

bool isLetter(char c) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0) return true;
    // Letters outside the plain ranges are known by having a partner in the other case: 0xB2 folds
    // to 0xB3, and 0xB3 has 0xB2 as its capital. A sign maps to itself in both tables.
    return foldByte(b) != b || tables().upper[b] != b;
}

}  // namespace vocarta::text
