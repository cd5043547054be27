#pragma once
// EngineSpeechPool: a SpeechPool without processes, whose workers are speech engines of this
// process: the one the caller hands over (the chunk loop's own when it is given no pool), or
// several, one a worker. Each speaks one chunk at a time; poll() asks the engines how far
// they are and never waits for one.
//
// Usage:
//   EngineSpeechPool pool(engine);               // or EngineSpeechPool pool({&a, &b, &c});
//   pool.open(jobs, settings);                   // at most one worker per engine
//   pool.submit(k, "0003.txt", "0003.wav");      // then poll(), progress(k), close()
//
// A chunk fails with the engine's own words ("речь не записана: ..."), or when its engine
// speaks it past its deadline (speech_watch.h: the engine is then stopped). Of the
// settings only the engine number counts: the engines speak as they were set up (their
// normalisation, their voice), as the program's own engine speaks.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/speech_engine.h"
#include "conversion/speech_pool.h"

namespace vocarta::conversion {

class EngineSpeechPool : public SpeechPool {
  public:
    explicit EngineSpeechPool(SpeechEngine& engine) : EngineSpeechPool({&engine}) {}
    // One worker for each engine (none null).
    explicit EngineSpeechPool(std::vector<SpeechEngine*> engines);
    ~EngineSpeechPool() override;
    EngineSpeechPool(const EngineSpeechPool&) = delete;
    EngineSpeechPool& operator=(const EngineSpeechPool&) = delete;

    void open(int workers, const SpeakerSettings& settings) override;
    int idle() const override;
    bool submit(int chunk, const std::string& textPath, const std::string& wavPath) override;
    std::vector<SpeechReply> poll() override;
    // Stops every engine that still speaks a chunk.
    void close() override;
    // From the engine's position(), up to twice the chunk's text in bytes.
    std::optional<ChunkProgress> progress(int chunk) const override;

  private:
    struct Worker {
        SpeechEngine* engine = nullptr;
        int chunk = 0;  // 0: idle
        std::uint64_t textBytes = 0;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Worker> m_workers;
    int m_open = 0;                    // workers in use since open()
    std::vector<SpeechReply> m_early;  // chunks that failed before their engine spoke
};

}  // namespace vocarta::conversion
