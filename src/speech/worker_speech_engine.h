#pragma once
// WorkerSpeechEngine: the speech engine of the window and of `vocarta-cli say`, `voices` and a
// run's voice checks. It keeps the queue, the stop, pending()/position() and the failures here
// and has every text spoken by one speaking process: this program started again in its worker
// mode (speak_worker.h), a process of one thread that runs eSpeak NG and forks a child per
// text. This process neither forks a copy of itself nor runs eSpeak: the voice list and the
// phonemes come from the speaking process as well.
//
// It has no thread of its own: every call (speak, pending, position, takeError, stop) first
// takes what the process answered and hands it the next text; pending() and position() are
// polled anyway while speech runs. stop() ends the speaking process at once (its child and
// its sound stream with it); the next text starts a fresh one. A process that cannot start or
// ends in the middle of a text is a Russian failure through takeError(), never a wait.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/speech_engine.h"
#include "speech/espeak_voice_names.h"

namespace vocarta::speech {

class WorkerSpeechEngine final : public conversion::SpeechEngine, public EspeakVoiceNames {
  public:
    // `program`: the speaking process's executable; empty = the running program. Starts it
    // and reads its voice list; throws vocarta::Error (Russian) when it cannot.
    explicit WorkerSpeechEngine(std::string program = {});
    ~WorkerSpeechEngine() override;
    WorkerSpeechEngine(const WorkerSpeechEngine&) = delete;
    WorkerSpeechEngine& operator=(const WorkerSpeechEngine&) = delete;

    void initialise() override;
    int engineCount() const override;
    std::string engineName(int n) const override;
    std::string voiceName(int n) const override;
    void selectEngine(int n) override;
    int selectedEngine() const override;
    void setOutputFile(const std::string& wavPath) override;
    void setOutputToSpeaker() override;
    void speak(const std::string& cp1251Text) override;
    std::int64_t pending() const override;
    std::int64_t position() const override;
    void stop() override;
    std::string takeError() override;

    // What eSpeak will speak for the text (EspeakEngine::phonemes), after the queue ahead.
    std::vector<std::string> phonemes(const std::string& cp1251Text);
    // Blocks until everything queued so far has been spoken (or has failed).
    void waitUntilDone();
    // The speaking process's pid, 0 when none runs (tests end it on purpose).
    int speakingPid() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace vocarta::speech
