#pragma once
// The measured vowel table: which vowel phoneme eSpeak NG uses for a vowel letter after
// a given left context at a given place relative to the stress.
#include <vector>

namespace vocarta::speech {

struct VowelCell {
    const char* letter;    // UTF-8 vowel letter
    const char* context;   // "#", "V", "C", or a letter (ь ъ ж ш ц ч щ й)
    const char* position;  // S, SF, -1, -1F, -2, -2F, +, +F
    const char* phoneme;   // eSpeak mnemonic
};

const std::vector<VowelCell>& stressVowelCells();

}  // namespace vocarta::speech
