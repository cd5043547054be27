#pragma once
// ChunkLoop: the continue operation. It loads the settings (through an injected source:
// the window reads its settings file, the CLI hands over its parameters), reads the resume
// file, and voices chunks `start` to `lastChunk` one after another; at the end it shows
// "Работа завершена", brings the panels back and asks for the shutdown if that was chosen.
//
// Usage:
//   ChunkLoop loop(engine, runner, &observer, &shutdown);
//   loop.setSettingsSource([&](JobParameters& p) { ...; return problems; });
//   loop.setSettingsSink([&](const JobParameters& p) { ... });   // saved on stop
//   ChunkLoopResult r = loop.run();   // vocarta::Error: nothing was voiced
//   // requestStop() (from a pump or a signal handler): the loop saves the settings,
//   // records the chunk in hand in the resume file, ends the speech and the encoders.
//
// Every chunk is spoken by a speech pool: with the program's pool up to `jobs` chunks are
// spoken at once, each by a worker process of its own (one job: one worker); without one
// given, the loop's engine speaks them one at a time (EngineSpeechPool). Meanwhile up to
// `jobs` encoders turn the spoken ones into MP3s; chunks then end in any order. A worker
// that dies fails only its chunk. When the encoders lag, speaking waits: chunks being spoken and
// WAVs waiting for an encoder are at most `jobs`. The resume file's first line is always the lowest
// chunk not finished yet (or the last one finished when none is open), so continue never skips a
// chunk.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_observer.h"
#include "conversion/conversion_state.h"
#include "conversion/engine_speech_pool.h"
#include "conversion/job_parameters.h"
#include "conversion/process_runner.h"
#include "conversion/resume_file.h"
#include "conversion/shutdown.h"
#include "conversion/speech_engine.h"
#include "conversion/speech_pool.h"
#include "conversion/voicing.h"

namespace vocarta::conversion {

// Why a chunk did not become an MP3.
enum class FailureReason {
    TextMissing,  // no text file and no MP3: nothing to voice it from
    NotVoiced,    // speaking or encoding it failed; its text is kept
};

struct FailedChunk {
    int chunk = 0;
    std::string message;  // Russian
    FailureReason reason = FailureReason::NotVoiced;
};

// The book's MP3s as a run leaves them: every chunk of the book that is an MP3 which plays,
// those of earlier runs too, without the chunks that failed in this one.
struct RunSummary {
    struct Mp3 {
        int chunk = 0;
        double seconds = 0;
    };
    std::vector<Mp3> mp3s;  // in chunk order
    double seconds = 0;     // all of them together
};

struct VoicedChunk {
    int chunk = 0;
    std::string mp3;
    double audioSeconds = -1;  // from the WAV; negative when the chunk was done before
};

struct ChunkLoopResult {
    bool stopped = false;
    int start = 0;
    int lastChunk = 0;
    std::string bookFolder;
    std::vector<VoicedChunk> voiced;  // became MP3s in this run, in chunk order
    std::vector<int> alreadyDone;     // text gone but the MP3 there: nothing to do
    std::vector<int> kept;  // among them: MP3s made before from the same text and settings
    std::vector<FailedChunk> failed;  // in chunk order
    int resumeStart = 0;              // line 1 of the resume file as last written
    double speakSeconds = 0;
    double encodeSeconds = 0;  // summed over the encoder processes
    double wallSeconds = 0;
    std::string shutdownRefused;  // why a requested shutdown did not happen
    RunSummary summary;           // the book's MP3s once the run ended (not stopped)
};

// The summary of `r`'s book folder as it stands: what both faces report at a run's end.
RunSummary summariseRun(const ChunkLoopResult& r);

// "0001, 0002–0007, 0009": consecutive chunks as one range.
std::string chunkList(const std::vector<int>& chunks);

// The failed chunks and what can be done about them, as their files now stand: the ones
// whose text is still there can be voiced again by `retry` (the window's button or the
// CLI command), the others only by preparing the book again. Russian.
std::string failedChunksAdvice(const std::vector<FailedChunk>& failed,
                               const std::string& bookFolder, const std::string& retry);

// Why `engine` cannot speak with `voice` (0-based, as the settings hold it): the number is
// not in its list of voices. Empty when it can, or when no voice was chosen. Russian.
std::string voiceProblem(const SpeechEngine& engine, const std::optional<int>& voice);
// The same for a run's parameters: every role's voice id must be in knownVoices(), and the
// voice number must be in the engine's list while a role has no id of its own.
std::string voiceProblem(const SpeechEngine& engine, const JobParameters& p);

class ChunkLoop {
  public:
    using SettingsSource = std::function<std::vector<std::string>(JobParameters&)>;
    using SettingsSink = std::function<void(const JobParameters&)>;

    // `observer` and `shutdown` may be null (no display, no shutdown).
    ChunkLoop(SpeechEngine& engine, ProcessRunner& runner, ConversionObserver* observer,
              Shutdown* shutdown);

    // Called at the start of every run; problems (Russian) stop the run before any chunk.
    void setSettingsSource(SettingsSource s) { m_source = std::move(s); }
    // Called by a stop.
    void setSettingsSink(SettingsSink s) { m_sink = std::move(s); }
    void setResumePath(const std::string& path) { m_resumePath = path; }
    // Continues the book of this folder from its own resume point instead of the one the
    // resume file names (which the run then names this book in). Empty: the resume file's.
    void setBookFolder(const std::string& folder) { m_bookFolder = folder; }
    // The parameters a run starts from, before the settings source has its say.
    void setParameters(const JobParameters& p) { m_params = p; }
    const JobParameters& parameters() const { return m_params; }
    // The speaking workers; null: the loop's engine speaks every chunk, one at a time.
    void setSpeechPool(SpeechPool* pool) { m_pool = pool; }

    // Runs the loop. Throws vocarta::Error (nothing voiced, nothing written) when the
    // settings do not load, their voice is not in the engine's list, the resume file is missing or
    // unreadable, the book folder is gone, no encoder is found, or a run is already in progress.
    ChunkLoopResult run();

    // The stop button. During a run the loop stops at its next pump; before any run only
    // the settings are saved (an existing resume file is left alone).
    void stop();
    // Only sets the flag (safe from a signal handler through stopFlag()).
    void requestStop() { m_stop.store(true); }
    std::atomic<bool>& stopFlag() { return m_stop; }
    bool running() const { return m_running; }

    const ConversionState& state() const { return m_state; }

  private:
    struct Run;
    void voiceWithWorkers(Run& r);
    SpeechPool& speechPool() { return m_pool ? *m_pool : m_enginePool; }
    bool beginChunk(Run& r, int k);  // false: nothing to voice for k
    void recordChapterTimes(int k, double audioSeconds, const std::string& mp3);
    void pollEncoders(Run& r);
    void showProgress(Run& r);  // the counts and the book bar, through the observer
    void chunkEnded(Run& r, int k, const ChunkOutcome& o, const std::string& mp3,
                    FailureReason reason = FailureReason::NotVoiced);
    void keepVoicedChunk(Run& r, int k);
    void saveVoicedRecord(Run& r);
    void tellMissing(Run& r);
    void writeResume(Run& r);
    void stopRun(Run& r);
    void endEncoders(Run& r);  // every running encoder, together

    SpeechEngine& m_engine;
    ProcessRunner& m_runner;
    ConversionObserver* m_observer;
    Shutdown* m_shutdown;
    SpeechPool* m_pool = nullptr;
    EngineSpeechPool m_enginePool;  // speaks when no pool is given
    double m_poolSpeakSeconds = 0;  // summed over the workers' chunks
    SettingsSource m_source;
    SettingsSink m_sink;
    std::string m_resumePath = kResumeFileName;
    std::string m_bookFolder;
    JobParameters m_params;
    ConversionState m_state;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
};

}  // namespace vocarta::conversion
