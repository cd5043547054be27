#pragma once
// The synthesisers of the voices there are (conversion/synthesiser.h) and the registry that
// makes one from a voice id:
//   "espeak:NAME"  an eSpeak NG voice (NAME as eSpeak names it, "ru", "ru+f2"), spoken by
//                  a speaking worker of its own (speak_worker.h), started at the first
//                  piece: tags, stress marks and the per-voice measuring of pitch, rate and
//                  level as everywhere in the program. (The neural voices take their
//                  phonemes from eSpeak NG, whose state is global to a process.)
//   "piper:NAME"   a neural voice (NAME.onnx and NAME.onnx.json in the voices folder), see
//                  neural_speaker.h (the rate tag is followed, the pitch tag cannot be). A
//                  voice of another sample rate than the chunks' 22050 Hz is refused rather
//                  than resampled.
// What a voice id is, is conversion/voice_id.h's rule.
#include <memory>
#include <string>

#include "conversion/synthesiser.h"

namespace vocarta::speech {

// The synthesiser of `voiceId`; `voicesDir` empty: defaultNeuralVoicesDir(). Throws
// vocarta::Error (Russian) for an unknown id, a missing voice, a bad model file or runtime.
std::unique_ptr<conversion::Synthesiser> makeSynthesiser(const std::string& voiceId,
                                                         const std::string& voicesDir);

}  // namespace vocarta::speech
