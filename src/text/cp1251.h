#pragma once
// Windows-1251 <-> UTF-8 and cp1251 case folding.
//
// The core keeps all book, dictionary and file text as std::string holding cp1251 bytes
// (one character = one byte). Conversion happens only at the edges: UTF-8 for eSpeak NG,
// the terminal and file names; QString for widgets (via UTF-8).
//
// The byte table is filled once from iconv (glibc's CP1251), so the mapping is the
// system's maintained one. Byte 0x98 has no character in cp1251.
#include <cstddef>
#include <string>
#include <string_view>

namespace vocarta::text {

// cp1251 bytes -> UTF-8. A byte without a character (0x98) becomes U+FFFD and is counted.
std::string cp1251ToUtf8(std::string_view cp1251, std::size_t* unmappable = nullptr);

// UTF-8 -> cp1251. Every character cp1251 lacks (and every invalid UTF-8 sequence)
// becomes `replacement` and is counted in *lost.
std::string utf8ToCp1251(std::string_view utf8, std::size_t* lost = nullptr,
                         char replacement = '?');

// UTF-8 -> cp1251, or vocarta::Error naming the first character cp1251 cannot hold.
// `what` names the text in the message (e.g. "путь к книге").
std::string utf8ToCp1251Strict(std::string_view utf8, std::string_view what = "текст");

// Short form for the program's own fixed texts, written as UTF-8 literals in the source.
inline std::string cp(std::string_view utf8Literal) {
    return utf8ToCp1251Strict(utf8Literal);
}

// True when every byte sequence is valid UTF-8.
bool isValidUtf8(std::string_view s);

// Decodes the UTF-8 character at s[i] into `u`; returns its length, or 0 for an invalid
// sequence (a bad byte, a cut or overlong form, a surrogate, past U+10FFFF).
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& u);
// Appends the UTF-8 form of the code point `u`.
void appendUtf8(std::string& out, char32_t u);

// Case folding of one cp1251 byte: Latin A-Z, Russian А-Я and Ё, and the other Cyrillic
// capitals of cp1251 map to their small letters. "ё" and "е" stay distinct.
unsigned char foldByte(unsigned char c);
char upperByte(char c);
inline char fold(char c) {
    return static_cast<char>(foldByte(static_cast<unsigned char>(c)));
}
std::string foldCase(std::string_view cp1251);
std::string upperCase(std::string_view cp1251);
bool equalsNoCase(std::string_view a, std::string_view b);

// The 256-entry folding table, for tight loops.
const unsigned char* foldTable();
// dst[i] = foldByte(src[i]) for i < n; the two do not overlap. Sixteen bytes at a time where
// no byte of 0x80..0xBF (where the odd capitals stand) is among them.
void foldInto(const char* src, std::size_t n, char* dst);

bool isRussianVowel(char c);  // а е ё и о у ы э ю я in either case
bool isLetter(char c);        // Latin or Cyrillic letter of cp1251

}  // namespace vocarta::text
