/*
 * Cuts UTF-8 text to a limit in bytes or characters without splitting a character, and builds file
 * names within the byte limit. Both builders reserve room for the ending first; temporaryFileName
 * leaves the cutting to fittedFileName, which uses utf8Prefix.
 */
#include "text/file_name.h"

namespace vocarta::text {
namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view utf8Prefix(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    // With two two-byte letters and a limit of 3, byte 3 is a continuation byte, so end steps back
    // to 2.
    std::size_t end = maxBytes;
    // A cut before a continuation byte splits a character: step back to its lead byte. At
    // most three steps; more continuation bytes belong to no character of their own.
    for (int back = 0; back < 3 && end > 0 && isContinuationByte(utf8[end]); ++back) --end;
    // No lead byte within three steps: the bytes are not UTF-8, and the plain limit applies.
    if (isContinuationByte(utf8[end])) end = maxBytes;
    return utf8.substr(0, end);
}

std::string_view utf8PrefixCharacters(std::string_view utf8, std::size_t maxCharacters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A continuation byte at the very start still counts as a character.
        if (isContinuationByte(utf8[i]) && i > 0) continue;
        if (count == maxCharacters) return utf8.substr(0, i);
        ++count;
    }
    return utf8;
}

std::string fittedFileName(std::string_view stem, std::string_view suffix) {
    const std::size_t room =
        suffix.size() < kMaxFileNameBytes ? kMaxFileNameBytes - suffix.size() : 0;
    return std::string(utf8Prefix(stem, room)) + std::string(suffix);
}

std::string temporaryFileName(std::string_view name, std::string_view suffix) {
    std::string_view stem = name;
    std::string_view extension;
    // A leading dot starts no extension: .hidden is all stem.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::string tail = std::string(extension) + std::string(suffix);
    // When the ending leaves no byte for the stem, the extension is cut like the rest of the name.
    if (1 + tail.size() >= kMaxFileNameBytes)
        return fittedFileName("." + std::string(name), suffix);
    return fittedFileName("." + std::string(stem), tail);
}

}  // namespace vocarta::text
