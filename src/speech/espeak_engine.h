#pragma once
// EspeakEngine: the speech engine on eSpeak NG. It owns eSpeak's process-global state
// (one engine at a time; a second one is refused). eSpeak is initialised by the first
// engine of the process and stays initialised, since eSpeak NG 1.51 hangs when it is
// terminated after a second initialisation; later engines reuse it. It runs eSpeak in
// synchronous mode, in the speaking worker on the process's only thread (CallingThread),
// elsewhere (tests, benchmarks) on a thread of its own that takes the queue in order.
// Every text (and every measuring of a voice) is spoken in a child process forked from the
// thread that runs eSpeak, from a state that has spoken nothing, so that a text's sound is
// the same whatever the process spoke before. The program itself speaks through
// WorkerSpeechEngine and the speaking pool, never with this engine in its own process.
// Texts come in as cp1251 and become UTF-8 only here.
//
// Tags: \pau=N\ is N ms of silence, \Spd=N\ sets eSpeak's rate, \pit=N\ the pitch in
// hertz through a mapping measured per voice. Stress marks "<" go through eSpeak's
// phoneme input (see stress_rewriter.h). Output: a WAV file (22050 Hz, 16-bit mono,
// complete and closed before pending() reaches 0) or the loudspeaker (PulseAudio).
//
// Beside it: the voice list (espeak_voices.h), what is measured per voice
// (voice_calibration.h) and where the samples go (sample_sinks.h: the level limiter, then
// the file or the loudspeaker). The engine itself keeps the queue, the worker and the API:
// text -> tags and stress -> eSpeak -> sink.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/speech_engine.h"
#include "speech/espeak_voice_names.h"

namespace vocarta::speech {

class EspeakEngine final : public conversion::SpeechEngine, public EspeakVoiceNames {
  public:
    // OwnThread: as above, speak() queues and returns at once. CallingThread: no thread of
    // its own; eSpeak runs on the caller's thread and speak(), initialise() and phonemes()
    // return once done (pending() is 0 again then), so nothing can stop a text from
    // elsewhere: the speaking worker's way, a process of one thread that forks safely, also
    // under AddressSanitizer.
    enum class Threading { OwnThread, CallingThread };

    // Starts eSpeak; throws vocarta::Error when it cannot, or when another engine lives.
    explicit EspeakEngine(Threading threading = Threading::OwnThread);
    ~EspeakEngine() override;
    EspeakEngine(const EspeakEngine&) = delete;
    EspeakEngine& operator=(const EspeakEngine&) = delete;

    // Measures the selected voice's pitch, level and speed in the background (done once
    // per voice and process, otherwise at its first text).
    void initialise() override;
    int engineCount() const override;
    std::string engineName(int n) const override;
    void selectEngine(int n) override;
    int selectedEngine() const override;
    void setOutputFile(const std::string& wavPath) override;
    void setOutputToSpeaker() override;
    void speak(const std::string& cp1251Text) override;
    std::int64_t pending() const override;
    std::int64_t position() const override;
    void stop() override;
    std::string takeError() override;

    // What eSpeak will speak for the text as this engine rewrites it (tags out, marked
    // words as phoneme input): one entry per clause, the words' '|'-separated phoneme
    // mnemonics separated by spaces. Waits for the queue ahead of it.
    std::vector<std::string> phonemes(const std::string& cp1251Text);
    // The eSpeak voice name behind engine n ("ru", "ru+f2"...).
    std::string voiceName(int n) const override;
    // Hears position() and pending() each time the text being spoken gets further (on the
    // thread that speaks); empty: nobody.
    void setProgressListener(std::function<void(std::int64_t, std::int64_t)> listener);
    // Blocks until everything queued so far has been spoken.
    void waitUntilDone();
    // Blocks until everything queued so far is done, the measuring of voices included.
    void waitUntilIdle();

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace vocarta::speech
