#pragma once
// The speaking worker: a process of one thread with one EspeakEngine that runs on it
// (EspeakEngine::Threading::CallingThread), driven over a pipe by WorkerSpeechPool. Its program is
// the running program itself, started again with kSpeakWorkerArgument as the only argument (both
// mains hand over to runSpeakWorker then).
//
// Line protocol (UTF-8 lines; in paths and messages "\" "\n" "\t" are escaped as
// "\\" "\n" "\t"):
//   worker -> pool:  "ready" once the engine runs, or "failed MESSAGE" and the worker ends
//   pool -> worker:  "engine N"          select engine N (from 1)
//                    "set NAME VALUE"    a further engine setting (unknown names: ignored):
//                                        "set normalise 0|1" the reader's normalisation
//                    "voices ID\tID..."  the voice id of each role (narration, character,
//                                        author); when one is a neural voice, every chunk
//                                        is rendered piece by piece by its roles' voices;
//                                        one eSpeak voice for all: it is selected (a name
//                                        eSpeak does not list fails every chunk)
//                    "voicesdir DIR"     where the neural voices are
//                    "speak TEXT\tWAV"   speak the chunk text file into the WAV file
//   worker -> pool:  "done" or "failed MESSAGE" (Russian) after each "speak"
// The speech service (worker_speech_engine.h) asks further, the texts as cp1251 bytes:
//   "list"                   -> "voice ESPEAKNAME\tSHOWN" for each eSpeak voice, then "end"
//   "say N\tWAV\tTEXT"        speak TEXT (tags, stress marks) with engine N into WAV, or
//                               to the loudspeaker when WAV is empty; -> "at POSITION PENDING"
//                               as it gets further, "error MESSAGE" per failure, then "done"
//   "phonemes N\tTEXT"        -> "phoneme CLAUSE" per clause (EspeakEngine::phonemes), "end"
// The worker speaks through the same normalising engine as the program itself.
// The worker ends when its input ends; it dies with the process that started it.
#include <string>

namespace vocarta::speech {

inline constexpr const char* kSpeakWorkerArgument = "__speak-worker";

// Runs the worker on stdin/stdout; returns the process's exit code.
int runSpeakWorker();

std::string escapeWorkerField(const std::string& s);
std::string unescapeWorkerField(const std::string& s);

}  // namespace vocarta::speech
