#pragma once
// The eSpeak voices an engine speaks with, numbered from 1 in eSpeak's order: what the voice
// list shows (voice_list.h). The in-process engine and the speech service both answer it.
#include <string>

namespace vocarta::speech {

class EspeakVoiceNames {
  public:
    virtual ~EspeakVoiceNames() = default;
    virtual int engineCount() const = 0;
    // The name shown for voice n (UTF-8), empty out of range.
    virtual std::string engineName(int n) const = 0;
    // The eSpeak voice name behind voice n ("ru", "ru+f2"...), empty out of range.
    virtual std::string voiceName(int n) const = 0;
};

}  // namespace vocarta::speech
