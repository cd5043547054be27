#pragma once
// The Russian voices of eSpeak NG the engine offers, in the order of its list: the
// standard voice, the male and the female variants, the Latvian Russian voice. Each may
// have a copy of ours with a pitch range that reaches what the stock voice cannot.
#include <string>
#include <vector>

namespace vocarta::speech {

struct EspeakVoice {
    std::string name;    // shown to the user, UTF-8
    std::string espeak;  // eSpeak voice name
    // Our copy of it with the same timbre and a pitch base and range that reach what the
    // stock voice cannot (the standard voice: a raised one), or empty.
    std::string extended;
};

// Asks eSpeak (initialised) for its voices. `ownVariants`: our private data folder with
// the voice copies is in use. Empty when eSpeak has no Russian voice.
std::vector<EspeakVoice> listRussianVoices(bool ownVariants);

}  // namespace vocarta::speech
