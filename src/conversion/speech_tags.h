#pragma once
// The speech tag interpreter: splits a cp1251 text into what the engine speaks and the
// tags between it. Tags are "\name=N\" with the names pau (pause, ms), Spd (rate, words
// per minute), pit (baseline pitch, Hz) and vce (the role whose voice speaks on, from 1),
// in any letter case. An unknown or malformed
// tag is dropped, never spoken; a text run with no letter or digit (the full stops that
// frame tags) is dropped too, so it stays silent. Every kept character remembers where it
// stood in the original text, for the speaking position.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::conversion {

struct SpeechSegment {
    enum class Kind { Text, Pause, Rate, Pitch, Voice };
    Kind kind = Kind::Text;
    std::string text;                   // Kind::Text: cp1251 bytes to speak
    std::vector<std::uint32_t> origin;  // Kind::Text: original offset of each byte of text
    int value = 0;             // Pause: ms; Rate: words per minute; Pitch: Hz; Voice: role, from 1
    std::uint32_t offset = 0;  // original offset where the segment starts
};

std::vector<SpeechSegment> splitSpeechTags(std::string_view cp1251);

// True when the cp1251 text holds a letter or a digit.
bool hasLetterOrDigit(std::string_view cp1251);

}  // namespace vocarta::conversion
