#pragma once
// NormalisingEngine: a SpeechEngine that hands every text to another engine as a reader
// would say it (see normalise/normaliser.h): "Глава XII" is spoken "Глава двенадцатая".
// Words printed without their «ё» get it back when a word list is given («еще» -> «ещё»,
// see normalise/yo_restoration.h). Everything else is forwarded unchanged. The texts given
// to it (the chunk files above all) are not touched; only what reaches the engine
// underneath is normalised.
//
// Usage:
//   speech::EspeakEngine espeak;
//   NormalisingEngine engine(espeak);         // on by default
//   engine.setNormalising(p.normalise);       // the user's switch
//   engine.setYoWords(settings::yoWords());   // the program's word list, if it has one
//   ChunkLoop loop(engine, ...);
#include <atomic>

#include "conversion/speech_engine.h"
#include "normalise/yo_restoration.h"

namespace vocarta::conversion {

// The text an engine is given for `cp1251Text`: numbers and abbreviations in words and «ё»
// restored from `yo` (when not null), or the text as it is when `normalising` is off.
std::string spokenText(const std::string& cp1251Text, bool normalising,
                       const normalise::YoWords* yo);

class NormalisingEngine final : public SpeechEngine {
  public:
    explicit NormalisingEngine(SpeechEngine& inner) : m_inner(inner) {}

    void setNormalising(bool on) { m_on = on; }
    bool normalising() const { return m_on; }
    // The words whose «ё» is restored (while normalising); null: none. Not owned.
    void setYoWords(const normalise::YoWords* words) { m_yo = words; }
    // The text as it will be handed on: normalised when the switch is on.
    std::string spokenText(const std::string& cp1251Text) const;

    void initialise() override { m_inner.initialise(); }
    int engineCount() const override { return m_inner.engineCount(); }
    std::string engineName(int n) const override { return m_inner.engineName(n); }
    void selectEngine(int n) override { m_inner.selectEngine(n); }
    int selectedEngine() const override { return m_inner.selectedEngine(); }
    void setOutputFile(const std::string& wavPath) override { m_inner.setOutputFile(wavPath); }
    void setOutputToSpeaker() override { m_inner.setOutputToSpeaker(); }
    void speak(const std::string& cp1251Text) override;
    std::int64_t pending() const override { return m_inner.pending(); }
    // In characters of the text as given, so progress bars made for it fit.
    std::int64_t position() const override;
    void stop() override { m_inner.stop(); }
    std::string takeError() override { return m_inner.takeError(); }

  private:
    SpeechEngine& m_inner;
    std::atomic<bool> m_on{true};
    const normalise::YoWords* m_yo = nullptr;
    // Lengths of the last text given and of what was spoken for it.
    std::int64_t m_givenLength = 0, m_spokenLength = 0;
};

}  // namespace vocarta::conversion
