#pragma once
// SpeechEngine: the outside speech engine the program drives.
//
// Usage: initialise() (gets the engine ready without waiting; optional); list engines with
// engineCount()/engineName(n); selectEngine(n) (1-based). For a chunk: setOutputFile(wav) then
// speak(text) and poll pending() and position() with the pump until pending() is 0; the WAV file is
// complete and closed by then. For the speak buttons and the test phrase: setOutputToSpeaker() then
// speak(). speak() queues and returns at once; the queue is spoken in order, each text to the
// output chosen when it was queued. stop() ends speech at once and clears the queue.
// Texts are cp1251 bytes and may hold speech tags (\pau=N\ \Spd=N\ \pit=N\) and stress
// marks "<" after a stressed vowel. Failures in the background (no sound server, WAV
// file not writable) are kept and handed out once by takeError().
#include <cstdint>
#include <string>

namespace vocarta::conversion {

class SpeechEngine {
  public:
    virtual ~SpeechEngine() = default;
    virtual void initialise() = 0;
    virtual int engineCount() const = 0;
    virtual std::string engineName(int n) const = 0;  // UTF-8, n from 1
    virtual void selectEngine(int n) = 0;             // n from 1; out of range: ignored
    virtual int selectedEngine() const = 0;
    virtual void setOutputFile(const std::string& wavPath) = 0;
    virtual void setOutputToSpeaker() = 0;
    virtual void speak(const std::string& cp1251Text) = 0;
    // Characters still to be spoken, over the whole queue; > 0 while speaking.
    virtual std::int64_t pending() const = 0;
    // Rises from 0 to about 2 x the current text's length in characters.
    virtual std::int64_t position() const = 0;
    virtual void stop() = 0;
    // The oldest unreported failure as a Russian UTF-8 message, or empty.
    virtual std::string takeError() = 0;
};

// Throws away the failures the engine still holds: they belong to speech that was stopped
// or to something spoken before, not to what is spoken next.
inline void discardErrors(SpeechEngine& engine) {
    while (!engine.takeError().empty()) {
    }
}

}  // namespace vocarta::conversion
