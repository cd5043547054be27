#pragma once
// Where eSpeak's samples go. eSpeak calls synthCallback() with the sink of the call as its
// user_data. BufferSink keeps the samples (for measuring); SpeakSink is the output of a
// spoken text: the level limiter, then the WAV file or the loudspeaker, with the stop
// asked before every block and the speaking position kept from eSpeak's word events.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "speech/audio_speaker.h"
#include "speech/level_limiter.h"
#include "speech/voice_calibration.h"
#include "speech/wav_writer.h"
#include "text/error.h"

namespace vocarta::speech {

// Where the samples of one eSpeak call go; reached through eSpeak's user_data.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool samples(const short* wav, int n) = 0;  // false: stop synthesis
    virtual void word(int /*textPosition*/) {}
};

class BufferSink : public Sink {
  public:
    bool samples(const short* wav, int n) override {
        buffer.insert(buffer.end(), wav, wav + n);
        return true;
    }
    std::vector<short> buffer;
};

// eSpeak's own output below this is silence.
constexpr int kQuietSample = 64;

class SpeakSink : public Sink {
  public:
    // `stopRequested` is asked before every block; `progressed` hears the text offset
    // reached, rising.
    SpeakSink(int sampleRate, std::function<bool()> stopRequested,
              std::function<void(std::int64_t)> progressed)
        : limiter(sampleRate, 1.0, kPeakCeiling),
          m_stopRequested(std::move(stopRequested)),
          m_progressed(std::move(progressed)) {}
    WavWriter* wav = nullptr;
    SpeakerOutput* speaker = nullptr;
    // Or somewhere else (the process that plays them); false: no more.
    std::function<bool(const short*, std::size_t)> elsewhere;
    const std::vector<std::uint32_t>* origin = nullptr;
    // When set: (text offset, sample of the output where it begins) for every offset reached.
    std::vector<std::pair<std::int64_t, std::int64_t>>* marks = nullptr;
    std::optional<std::string> error;
    LevelLimiter limiter;

    bool stopped() const { return error || m_stopRequested(); }

    // eSpeak's samples. The quiet tail of a call is held back: endCall() decides
    // whether it is heard.
    bool samples(const short* w, int n) override {
        if (stopped()) return false;
        int loud = n;
        while (loud > 0 && std::abs(int(w[loud - 1])) < kQuietSample) --loud;
        if (loud > 0 && !(feed(m_tail.data(), m_tail.size()) && feed(w, loud))) return false;
        if (loud > 0) m_tail.clear();
        m_tail.insert(m_tail.end(), w + loud, w + n);
        return true;
    }
    // After each eSpeak call: a call that ends in a clause's pause keeps its tail; in
    // the middle of a sentence the few ms of silence eSpeak ends every call with would
    // be a gap a listener hears at each tag.
    bool endCall(bool keepTail) {
        bool ok = !keepTail || feed(m_tail.data(), m_tail.size());
        m_tail.clear();
        return ok;
    }
    bool silence(std::size_t count) {
        static const std::vector<short> zeros(1102, 0);
        if (!endCall(true)) return false;
        while (count > 0) {
            std::size_t k = std::min(count, zeros.size());
            if (!feed(zeros.data(), k)) return false;
            count -= k;
        }
        return true;
    }
    // The samples still held back.
    bool finish() {
        if (!endCall(true) || stopped()) return false;
        m_out.clear();
        limiter.flush(m_out);
        return emit();
    }
    void word(int textPosition) override {
        if (!origin || origin->empty() || textPosition < 1) return;
        std::size_t i = std::min<std::size_t>(textPosition - 1, origin->size() - 1);
        setProgress((*origin)[i]);
    }
    void setProgress(std::int64_t offset) {
        // eSpeak sends a few empty word events that point back: never move back.
        if (offset <= m_offset) return;
        m_offset = offset;
        // The samples held back come before the word: the call goes on.
        if (marks) marks->emplace_back(offset, m_fed + static_cast<std::int64_t>(m_tail.size()));
        m_progressed(offset);
    }

  private:
    bool feed(const short* w, std::size_t n) {
        if (stopped()) return false;
        if (n == 0) return true;
        m_fed += static_cast<std::int64_t>(n);
        m_out.clear();
        limiter.process(w, n, m_out);
        return emit();
    }
    bool emit() {
        const short* w = m_out.data();
        const int n = static_cast<int>(m_out.size());
        try {
            if (wav) wav->write(w, m_out.size());
            if (elsewhere && n > 0 && !elsewhere(w, m_out.size())) return false;
            // The loudspeaker takes small pieces so that a stop is heard at once.
            for (int done = 0; speaker && done < n;) {
                int k = std::min(n - done, 1102);
                speaker->write(w + done, k);
                done += k;
                if (stopped()) return false;
            }
        } catch (const Error& e) {
            error = e.what();
            return false;
        }
        return true;
    }

    std::function<bool()> m_stopRequested;
    std::function<void(std::int64_t)> m_progressed;
    std::int64_t m_offset = 0;
    std::int64_t m_fed = 0;  // samples given to the output so far
    std::vector<short> m_out;
    std::vector<short> m_tail;
};

// eSpeak's synthesis callback: hands samples and word events to the call's sink; returns 1
// (stop) when the sink will take no more.
int synthCallback(short* wav, int n, espeak_EVENT* events);

}  // namespace vocarta::speech
