#pragma once
// The real speaking workers, one of which gets a signal as soon as it is handed its chunk:
// SIGKILL for a worker that dies, SIGSTOP for one that hangs.
#include <signal.h>

#include <string>

#include "speech/worker_speech_pool.h"

namespace vocarta::testing {

class SignallingPool : public speech::WorkerSpeechPool {
  public:
    SignallingPool(int signal, std::string program = {})
        : WorkerSpeechPool(std::move(program)), m_signal(signal) {}
    bool submit(int chunk, const std::string& text, const std::string& wav) override {
        const bool ok = WorkerSpeechPool::submit(chunk, text, wav);
        if (chunk == victim && !signalled) {
            signalled = workerOf(chunk);
            if (signalled) ::kill(signalled, m_signal);
        }
        return ok;
    }
    int victim = 0;     // the chunk whose worker gets the signal
    int signalled = 0;  // that worker's pid, once it got it

  private:
    int m_signal;
};

}  // namespace vocarta::testing
