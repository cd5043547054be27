#include "voicing_run.h"

#include <unistd.h>

#include <atomic>
#include <iostream>

#include "command.h"
#include "conversion/chunk_loop.h"
#include "conversion/clock.h"
#include "conversion/encoder_command.h"
#include "conversion/normalising_engine.h"
#include "conversion/voicing.h"
#include "platform/process_runner_posix.h"
#include "platform/system_shutdown.h"
#include "progress_display.h"
#include "run_guards.h"
#include "run_summary.h"
#include "settings/reading_data.h"
#include "speech/voice_list.h"
#include "speech/worker_speech_engine.h"
#include "speech/worker_speech_pool.h"
#include "text/error.h"
#include "voicing_options.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;

bool checkEncoderOnTrial(const conv::JobParameters& p) {
    platform::PosixProcessRunner runner;
    std::atomic<bool> stop{false};
    InterruptGuard guard(stop);
    return conv::checkEncoderOnTrial(runner, p, stop, "--encoder-options");
}

int runVoicing(const Args& a, const settings::Settings& s, conv::JobParameters p, std::ostream& out,
               std::ostream& err, const std::function<int()>& prepare,
               const std::string& bookFolder) {
    // Fail early on a missing encoder, before eSpeak starts.
    p.encoderPath = conv::resolveEncoder(p.encoderPath);
    // Options the encoder refuses are found now, not once the first chunk is spoken.
    if (!checkEncoderOnTrial(p)) return kExitInterrupted;

    // The voices the run is checked against, from a speaking process: the chunks are spoken
    // by the pool's.
    speech::WorkerSpeechEngine espeak;
    conv::NormalisingEngine engine(espeak);
    engine.setNormalising(p.normalise);
    engine.setYoWords(settings::yoWords());
    engine.initialise();
    // The voice list the ids are checked against: eSpeak's, then the folder's neural voices.
    speech::registerVoices(espeak, p.voicesDir);
    if (std::string why = conv::voiceIdProblem(conv::knownVoices(),
                                               {p.narrationVoice, p.characterVoice, p.authorVoice});
        !why.empty())
        throw Error(why + " (список: vocarta-cli voices); озвучка не начата");
    if (!conv::voiceProblem(engine, p).empty()) {
        const std::string list =
            "1 до " + std::to_string(engine.engineCount()) + " (список: vocarta-cli voices)";
        if (a.has("--voice")) throw UsageError("--voice: ожидается номер от " + list);
        // The value came from the settings file (0-based there), not from an option.
        throw Error("Номер голоса " + std::to_string(*p.voice) + " в файле настроек «" +
                    a.value("--settings").value_or("") + "» вне списка: голоса от " + list);
    }
    if (prepare)
        if (int code = prepare(); code != kExitOk) return code;
    platform::PosixProcessRunner runner;
    platform::SystemShutdown shutdown(runner);
    bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
    conv::SteadyClock clock;
    ProgressDisplay display(err, terminal, clock);

    conv::ChunkLoop loop(engine, runner, &display, &shutdown);
    speech::WorkerSpeechPool pool;
    loop.setSpeechPool(&pool);
    loop.setParameters(p);
    loop.setBookFolder(bookFolder);
    // The CLI's "settings load" is the parameters it was given: no file is needed.
    loop.setSettingsSource([](conv::JobParameters&) { return std::vector<std::string>{}; });
    loop.setSettingsSink([&](const conv::JobParameters& now) { saveSettingsOption(a, s, now); });

    conv::ChunkLoopResult r;
    {
        InterruptGuard guard(loop.stopFlag());
        r = loop.run();
    }
    display.clearLine();

    const int code = printRunSummary(r, p.jobs, out, err);
    if (code != kExitOk || !a.flag("--m4b")) return code;
    return buildBookM4b(r.bookFolder, "ffmpeg", out, err);
}

}  // namespace vocarta::cli
