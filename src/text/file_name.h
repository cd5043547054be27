#pragma once
// File names made from a book's title: a folder entry holds at most 255 bytes (NAME_MAX on
// Linux's file systems), and a UTF-8 name cut to fit must end on a whole character.
//
// Usage:
//   fittedFileName(title, ".m3u8")            // «<title>.m3u8», the title cut to fit
//   temporaryFileName("0001.mp3", ".tagging")  // «.0001.mp3.tagging»
#include <cstddef>
#include <string>
#include <string_view>

namespace vocarta::text {

inline constexpr std::size_t kMaxFileNameBytes = 255;

// The longest start of `utf8` that holds at most `maxBytes` bytes and ends on a character
// boundary (bytes that are no UTF-8 are single characters here).
std::string_view utf8Prefix(std::string_view utf8, std::size_t maxBytes);

// The longest start of `utf8` that holds at most `maxCharacters` characters.
std::string_view utf8PrefixCharacters(std::string_view utf8, std::size_t maxCharacters);

// `stem` + `suffix`, the stem cut to fit kMaxFileNameBytes.
std::string fittedFileName(std::string_view stem, std::string_view suffix);

// The name of a temporary file beside the file `name`: "." + name + suffix. A name too long
// for that loses the end of its stem, never its extension, so the temporary file of a long
// name is still known by its ending.
std::string temporaryFileName(std::string_view name, std::string_view suffix);

}  // namespace vocarta::text
