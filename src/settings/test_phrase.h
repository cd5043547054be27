#pragma once
// The five texts of the test dialogue (narration, character, author, character,
// narration), with the current voices and paragraph pause, as cp1251 bytes for the engine.
#include <string>
#include <vector>

#include "conversion/job_parameters.h"
#include "conversion/speech_engine.h"

namespace vocarta::settings {

std::vector<std::string> testPhraseTexts(const conversion::JobParameters& p);

// What a press of the test phrase button did.
enum class TestPhrasePress {
    NoVoice,  // the engine lists no voice: nothing to speak with
    Stopped,  // the phrase was still being spoken: it is stopped, its failures dropped
    Queued,   // the five texts are queued to the loudspeaker
};

// A press of the test phrase button: a second press while the phrase is spoken stops it.
// The texts always go to the loudspeaker, never into the file the last chunk was spoken to.
// Throws vocarta::Error when the engine refuses them.
TestPhrasePress pressTestPhrase(conversion::SpeechEngine& engine,
                                const conversion::JobParameters& p);

}  // namespace vocarta::settings
