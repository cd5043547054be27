#pragma once
// The synthesisers of the voices there are (conversion/synthesiser.h) and the registry that
// makes one from a voice id:
//   "espeak:NAME"  an eSpeak NG voice (NAME as eSpeak names it, "ru", "ru+f2"), spoken by
//                  a speaking worker of its own (speak_worker.h), started at the first
//                  piece: tags, stress marks and the per-voice measuring of pitch, rate and
//                  level as everywhere in the program. (The neural voices take their
//                  phonemes from eSpeak NG, whose state is global to a process.)
//   "piper:NAME"   a neural voice (NAME.onnx and NAME.onnx.json in the voices folder), see
//                  neural_speaker.h. Rate and pitch tags are not followed. A voice of
//                  another sample rate than the chunks' 22050 Hz is refused rather than
//                  resampled.
#include <memory>
#include <string>

#include "conversion/synthesiser.h"

namespace vocarta::speech {

class EspeakEngine;

inline constexpr const char* kEspeakVoicePrefix = "espeak:";
inline constexpr const char* kNeuralVoiceIdPrefix = "piper:";

// The process's eSpeak engine (the speaking worker's), started and measuring its first
// voice at the first call, shared while one holder keeps it. Throws vocarta::Error when
// eSpeak cannot start.
std::shared_ptr<EspeakEngine> sharedEspeakEngine();

// The synthesiser of `voiceId`; `voicesDir` empty: defaultNeuralVoicesDir(). Throws
// vocarta::Error (Russian) for an unknown id, a missing voice, a bad model file or runtime.
std::unique_ptr<conversion::Synthesiser> makeSynthesiser(const std::string& voiceId,
                                                         const std::string& voicesDir);

// True for an id of a neural voice.
bool isNeuralVoiceId(const std::string& voiceId);

}  // namespace vocarta::speech
