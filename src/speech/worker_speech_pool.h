#pragma once
// WorkerSpeechPool: the SpeechPool of the real system. Every worker is this program started
// again in its worker mode (see speak_worker.h) over a socket pair. Workers run in their
// own process group (a Ctrl-C reaches only the program, which then stops them) and die
// with the program (PR_SET_PDEATHSIG), however it ends.
// A worker still speaking a chunk past its deadline (speech_watch.h: hung, or stopped by a
// signal) is ended and the chunk fails; a fresh worker takes the next chunk. Whenever a
// worker ends, the private eSpeak data folder it made goes with it.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/speech_pool.h"

namespace vocarta::speech {

class WorkerSpeechPool : public conversion::SpeechPool {
  public:
    // `program`: the worker's executable; empty = the running program (/proc/self/exe).
    explicit WorkerSpeechPool(std::string program = {});
    ~WorkerSpeechPool() override;
    WorkerSpeechPool(const WorkerSpeechPool&) = delete;
    WorkerSpeechPool& operator=(const WorkerSpeechPool&) = delete;

    void open(int workers, const conversion::SpeakerSettings& settings) override;
    int idle() const override;
    bool submit(int chunk, const std::string& textPath, const std::string& wavPath) override;
    std::vector<conversion::SpeechReply> poll() override;
    void close() override;

    // Pids of the live workers (tests end one on purpose).
    std::vector<int> workerPids() const;
    // The worker speaking `chunk`, or 0.
    int workerOf(int chunk) const;

  private:
    struct Worker {
        int pid = 0;
        int fd = -1;
        bool ready = false;
        int chunk = 0;    // being spoken; 0 = idle
        std::string wav;  // its WAV file
        std::uint64_t textBytes = 0;
        std::chrono::steady_clock::time_point since;  // when the chunk was handed over
        std::string buffer;
    };
    bool spawn(Worker& w);
    static void removePart(const Worker& w);
    static void reap(Worker& w, int* status);
    bool sendLine(Worker& w, const std::string& line);
    // `failure`: the chunk's message instead of how the worker ended.
    void settle(Worker& w, std::vector<conversion::SpeechReply>& out, const std::string& why,
                const std::string& failure = {});
    std::string m_program;
    conversion::SpeakerSettings m_settings;
    int m_target = 0;
    std::string m_startFailure;  // what the last worker that could not start said
    std::vector<Worker> m_workers;
};

}  // namespace vocarta::speech
