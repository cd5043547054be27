#pragma once
// The one voice list every face shows: eSpeak NG's Russian voices in the engine's order,
// then every neural voice installed in the voices folder (NAME.onnx with NAME.onnx.json),
// by name. A neural voice's source and licence come from its settings file, else from the
// NAME.MODEL_CARD the download keeps beside it.
#include <string>
#include <vector>

#include "conversion/voice_id.h"

namespace vocarta::speech {

class EspeakVoiceNames;

// eSpeak's voices as the engine lists them: id "espeak:<its voice name>", its shown name.
std::vector<conversion::VoiceEntry> espeakVoiceEntries(const EspeakVoiceNames& engine);

// The neural voices in `voicesDir` (a missing folder has none). A voice whose settings
// file cannot be read is left out.
std::vector<conversion::VoiceEntry> installedNeuralVoices(const std::string& voicesDir);

// eSpeak's voices then the neural ones of `voicesDir` (empty: the default folder).
std::vector<conversion::VoiceEntry> listVoices(const EspeakVoiceNames& engine,
                                               const std::string& voicesDir);

// Fills conversion::knownVoices() with listVoices() and returns it.
const std::vector<conversion::VoiceEntry>& registerVoices(const EspeakVoiceNames& engine,
                                                          const std::string& voicesDir);

// The voice source of the window: this engine's voices and the voices folder on disk; the
// download goes to the voices' repository (voice_download.h).
class InstalledVoices final : public conversion::VoiceSource {
  public:
    explicit InstalledVoices(const EspeakVoiceNames& engine) : m_engine(engine) {}
    std::vector<conversion::VoiceEntry> list(const std::string& voicesDir) override;
    std::string defaultVoicesDir() const override;
    void download(const std::string& name, const std::string& voicesDir,
                  const Progress& progress) override;

  private:
    const EspeakVoiceNames& m_engine;
};

}  // namespace vocarta::speech
