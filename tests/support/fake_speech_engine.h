#pragma once
// FakeSpeechEngine: a SpeechEngine for tests that records what it is asked (every text
// spoken with the output it went to, every voice selected) and writes a short valid WAV
// (22050 Hz, 16-bit mono, a soft tone, 20 samples per character) once its speech "ends",
// `pollsPerText` polls after speak() (0: within speak()). Failures are injected by text: a
// text holding `noWavMarker` leaves no WAV, one holding `emptyWavMarker` a WAV without
// samples, one holding `errorMarker` reports a background error; failInBackground() reports
// one at any moment.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/speech_engine.h"

namespace vocarta::testing {

class FakeSpeechEngine : public conversion::SpeechEngine {
  public:
    // Four voices, "Голос 1" to "Голос 4".
    FakeSpeechEngine() : FakeSpeechEngine({"Голос 1", "Голос 2", "Голос 3", "Голос 4"}) {}
    // The voices `names` (none: an engine without a voice to list).
    explicit FakeSpeechEngine(std::vector<std::string> names)
        : m_names(std::move(names)), m_selected(m_names.empty() ? 0 : 1) {}

    void initialise() override {}
    int engineCount() const override { return static_cast<int>(m_names.size()); }
    std::string engineName(int n) const override {
        return n >= 1 && n <= engineCount() ? m_names[n - 1] : std::string();
    }
    void selectEngine(int n) override {
        selections.push_back(n);
        if (n >= 1 && n <= engineCount()) m_selected = n;
    }
    int selectedEngine() const override { return m_selected; }
    void setOutputFile(const std::string& wavPath) override { m_output = wavPath; }
    void setOutputToSpeaker() override { m_output.clear(); }
    void speak(const std::string& cp1251Text) override;
    std::int64_t pending() const override;
    std::int64_t position() const override { return m_position; }
    void stop() override;
    std::string takeError() override;

    struct Spoken {
        std::string wav;   // output file
        std::string text;  // cp1251, as handed over
    };
    std::vector<Spoken> spoken;
    // The texts of `spoken`, in order.
    std::vector<std::string> texts() const;
    // A failure in the background, handed out by the next takeError().
    void failInBackground(std::string message) { m_error = std::move(message); }

    std::vector<int> selections;  // every selectEngine() call, in order
    int stops = 0;
    int pollsPerText = 3;
    int samplesPerChar = 20;
    std::string noWavMarker = "NO-WAV";
    std::string emptyWavMarker = "EMPTY-WAV";
    std::string errorMarker = "ENGINE-ERROR";
    std::function<void(const Spoken&)> onSpeak;  // called inside speak()

  private:
    void finish() const;
    std::vector<std::string> m_names;
    int m_selected;
    std::string m_output;
    mutable std::string m_text;
    mutable int m_pollsLeft = 0;
    mutable std::int64_t m_position = 0;
    mutable std::string m_error;
};

// Writes a PCM WAV (16-bit mono) of `frames` samples of a soft tone.
void writeTestWav(const std::string& path, std::int64_t frames, int sampleRate = 22050);

}  // namespace vocarta::testing
