#pragma once
// A synthesiser: one voice that speaks an utterance (utterance.h) as 16-bit mono samples,
// already at the speech level the encoder expects. The speaking worker renders each piece
// of a chunk with its role's synthesiser into one WAV file; which kinds of voice there are
// and how one is made from its id is speech::makeSynthesiser().
#include <cstddef>
#include <cstdint>
#include <functional>

#include "conversion/utterance.h"

namespace vocarta::conversion {

// The sample rate of every chunk's WAV file: the eSpeak voices' own.
inline constexpr int kSpeechSampleRate = 22050;

struct SynthesiserAbilities {
    bool pitch = false;  // follows \pit=N\ (otherwise speaks at its own pitch)
    bool rate = false;   // follows \Spd=N\ (otherwise at its own rate)
    // Every text is spoken from the same starting state (a fresh process per text), so the
    // same text always gives the same samples.
    bool freshStatePerText = false;
};

class SampleSink {
  public:
    virtual ~SampleSink() = default;
    virtual void samples(const short* s, std::size_t n) = 0;
    // The speech has reached `offset` of the chunk's text (a part's offset or origin).
    virtual void progress(std::uint32_t offset) { (void)offset; }
};

class Synthesiser {
  public:
    virtual ~Synthesiser() = default;
    virtual int sampleRate() const = 0;
    virtual SynthesiserAbilities abilities() const = 0;
    // Speaks the parts (all of one voice; their `voice` is not looked at) into `sink`, and
    // ends early once `stop` says so. Throws vocarta::Error (Russian) when it cannot speak.
    virtual void render(const Utterance& parts, SampleSink& sink,
                        const std::function<bool()>& stop) = 0;
};

}  // namespace vocarta::conversion
