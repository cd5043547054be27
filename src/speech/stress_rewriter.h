#pragma once
// Stress marks for eSpeak NG. A "<" right after a vowel letter puts the stress on that
// vowel. eSpeak itself only reads "<" as a word break, so a marked word is handed over
// as eSpeak phoneme input "[[...]]": eSpeak's own phonemes for the unmarked word with
// its vowels re-derived for the new stress from the measured vowel table. A word whose
// mark agrees with eSpeak's own stress is spoken as plain text. Every "<" is removed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/speech_tags.h"

namespace vocarta::speech {

// eSpeak's phonemes for a UTF-8 text, one '|'-separated string per clause.
using Phonemizer = std::function<std::vector<std::string>(const std::string& utf8)>;

// Phoneme input "[[...]]" that speaks `part` (cp1251, lower case, no marks) with the
// stress on its vowel letter `stressVowel` (from 0), given eSpeak's phonemes for the
// part. Empty when the plain part is to be spoken (eSpeak's stress already there, or the
// phonemes cannot be matched to the letters). For a part of a hyphenated word whose
// stress lies in another part, `stressVowel` says which side it lies on and every vowel
// of the part comes out unstressed. With `evenIfOwn` the phoneme input is made even when
// eSpeak's own stress is the marked one.
constexpr int kStressInAnEarlierPart = -1;
constexpr int kStressInALaterPart = 1 << 20;
std::string stressedPhonemeInput(std::string_view part, int stressVowel,
                                 const std::vector<std::string>& espeakClauses,
                                 bool evenIfOwn = false);

// A text run made ready for eSpeak: UTF-8, marked words as phoneme input, every "<"
// gone, the one-letter words eSpeak would spell out («к», «ж», «б», «ль») as their sound,
// and for each UTF-8 character the original offset it came from.
struct EspeakText {
    std::string utf8;
    std::vector<std::uint32_t> origin;  // one per character (not byte) of utf8
};
EspeakText rewriteForEspeak(const conversion::SpeechSegment& run, const Phonemizer& phonemize);

}  // namespace vocarta::speech
