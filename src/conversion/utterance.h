#pragma once
// An utterance: what a chunk's text asks to be spoken, as a list of parts any synthesiser
// can follow. The speech tags become pauses (ms), rates (words per minute), pitches (Hz)
// and role changes; the text between them stays cp1251 with its stress marks "<", each
// byte with its offset in the chunk's text (the speaking position). Every text run names
// the role whose voice speaks it: an index into SpeakerSettings::voices (0 = narration).
//
// A role beyond the voices there is (\vce=4\ with three roles, or \vce=0\) speaks with the
// narration's voice. Rate and pitch hold across role changes, as the tags do in a text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vocarta::conversion {

struct UtterancePart {
    enum class Kind { Text, Pause, Rate, Pitch };
    Kind kind = Kind::Text;
    std::string text;                   // Text: cp1251 bytes with stress marks
    std::vector<std::uint32_t> origin;  // Text: offset in the chunk's text of each byte
    int value = 0;                      // Pause: ms; Rate: words per minute; Pitch: Hz
    int voice = 0;                      // the role speaking from here (index, from 0)
    std::uint32_t offset = 0;           // offset in the chunk's text where the part starts
};

using Utterance = std::vector<UtterancePart>;

// The parts of a cp1251 chunk text, for a setting with `roles` voices (at least 1).
Utterance makeUtterance(std::string_view cp1251, int roles);

// The parts cut where the role changes: each piece is spoken by one voice. Every piece
// after the first starts with the rate and pitch in force there, so that a synthesiser
// handed a piece alone speaks it as the whole text would.
std::vector<Utterance> splitByVoice(const Utterance& parts);

// The parts as a tagged cp1251 text again (\pau=N\, \Spd=N\, \pit=N\; no role tags), for
// an engine that takes texts.
std::string taggedText(const Utterance& parts);

}  // namespace vocarta::conversion
