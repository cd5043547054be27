// Commands run inside this test program start their speaking process (speech::
// WorkerSpeechEngine, speech::WorkerSpeechPool) as the running program, /proc/self/exe, in
// its worker mode: so the test program is a speaking process too when started as one, before
// any test runs, as the program's mains are.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "speech/speak_worker.h"

namespace {

const bool kStartedAsSpeakingProcess = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = all.find('\0');
    if (end == std::string::npos ||
        all.substr(end + 1) != std::string(vocarta::speech::kSpeakWorkerArgument) + '\0')
        return false;
    std::exit(vocarta::speech::runSpeakWorker());
}();

}  // namespace
