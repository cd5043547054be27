#pragma once
// From eSpeak's IPA to the model's input, as the voices were trained: the phonemes of a
// sentence are its code points after canonical decomposition (a letter with a diacritic
// is two phonemes), with the voice's vowel clusters merged back; their ids are the start
// "^", then each phoneme (the start included) followed by the padding "_", then the end
// "$". A phoneme the voice does not know is left out and counted.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "speech/voice_config.h"

namespace vocarta::speech {

inline constexpr const char* kPadPhoneme = "_";
inline constexpr const char* kStartPhoneme = "^";
inline constexpr const char* kEndPhoneme = "$";

// One clause of eSpeak's IPA and the mark that ended it ('.', ',', '?', '!', ':', ';', or
// 0 when the text ended without one).
struct PhonemeClause {
    std::string ipa;  // UTF-8
    char mark = 0;
    bool endsSentence = false;
};

// The phonemes of an IPA text: its code points, decomposed, clusters merged.
std::vector<std::string> splitPhonemes(std::string_view ipaUtf8, const VoiceConfig& voice);

// The sentences of a run of clauses, each as its phonemes: a clause's IPA without eSpeak's
// language switches "(en)", its mark kept as a phoneme, and a space after a mark that does
// not end the sentence (, : ;). A sentence ends with a clause whose mark ends one; what is
// left at the end makes the last sentence.
std::vector<std::vector<std::string>> sentencePhonemes(const std::vector<PhonemeClause>& clauses,
                                                       const VoiceConfig& voice);

// What the model is given at once: its memory grows with the sound of one call (some 20 MB
// a second), so a longer sentence is spoken in parts of at most this many phonemes (stress
// marks and spaces included), about eight seconds at a length scale of 1; fewer at a slower
// scale.
inline constexpr std::size_t kMaxPhonemesPerCall = 120;

// A sentence's phonemes in parts of at most `limit`: each cut after the last clause mark
// (",", ";", ":" and the space after it) that leaves a part within the limit, else after
// the last space, else at the limit.
std::vector<std::vector<std::string>> spokenParts(const std::vector<std::string>& sentence,
                                                  std::size_t limit = kMaxPhonemesPerCall);

struct PhonemeIds {
    std::vector<std::int64_t> ids;
    std::size_t skipped = 0;        // phonemes the voice has no id for
    std::set<std::string> unknown;  // which
};
PhonemeIds phonemeIds(const std::vector<std::string>& phonemes, const VoiceConfig& voice);

}  // namespace vocarta::speech
