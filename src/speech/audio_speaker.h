#pragma once
// The loudspeaker through PulseAudio's simple API (PipeWire desktops serve it too).
// Unlike eSpeak's own playback it reports a missing or lost sound server.
#include <cstddef>
#include <string>

struct pa_simple;

namespace vocarta::speech {

// The Russian reason for a PulseAudio error code.
std::string soundServerErrorText(int paError);

class SpeakerOutput {
  public:
    // Throws vocarta::Error (Russian) when there is no sound server.
    explicit SpeakerOutput(int sampleRate);
    ~SpeakerOutput();  // drops what is not yet played
    SpeakerOutput(const SpeakerOutput&) = delete;
    SpeakerOutput& operator=(const SpeakerOutput&) = delete;

    void write(const short* samples, std::size_t count);  // blocks at playing speed
    void drain();                                         // waits until all is heard
    // Microseconds of sound written but not yet heard.
    unsigned long long latencyUs();

  private:
    pa_simple* m_pa = nullptr;
};

}  // namespace vocarta::speech
