#pragma once
// Voicing: turns one chunk into audio, in two stages. The speech engine speaks the chunk's
// text into its WAV file; the encoder, a separate hidden process, turns the WAV file into
// the MP3 file. Both waits poll and pump (pump(true): the observer sleeps briefly) and
// check the stop flag after every pump.
//
// Usage for one chunk in order (what the chunk loop does with one encoder):
//   Voicing v(engine, runner, observer, stopFlag);
//   ChunkOutcome o = v.voiceChunk(state, params);   // then the loop rewrites the resume file
// The chunk loop with several encoders calls the stages itself: speak(), startEncoder(),
// and finishEncoding() once the encoder's process has ended.
//
// Failures are detected, never taken for success: no WAV or an empty one after speech, an
// encoder that cannot start, exits non-zero or leaves no MP3. A chunk that failed keeps
// its text and WAV files. The text file is deleted (if asked) only once the MP3 is there.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_observer.h"
#include "conversion/conversion_state.h"
#include "conversion/job_parameters.h"
#include "conversion/process_runner.h"
#include "conversion/speech_engine.h"

namespace vocarta::conversion {

// The status texts of the two stages.
inline constexpr const char* kStatusSpeaking = "запись аудиофайла";
inline constexpr const char* kStatusEncoding = "Запись MP3-файла";

struct ChunkOutcome {
    enum class Kind { Done, Failed, Stopped };
    Kind kind = Kind::Done;
    std::string message;       // why it failed (Russian)
    double audioSeconds = -1;  // length of the spoken audio, from the WAV, when known
};

// An encoder process working on one chunk.
struct RunningEncoder {
    int chunk = 0;
    int pid = 0;
    std::string w, wav, mp3;  // the chunk's files
    std::string line;         // `Lame`, as shown
    std::string log;          // the encoder's output, read when it fails
    double audioSeconds = -1;
    std::chrono::steady_clock::time_point started;
    bool slowTold = false;  // "runs unusually long" was shown
};

// How long an encoder may take before it is said to run unusually long: ten times what
// encoding `audioSeconds` of speech normally takes.
double unusualEncoderSeconds(double audioSeconds);

class Voicing {
  public:
    Voicing(SpeechEngine& engine, ProcessRunner& runner, ConversionObserver* observer,
            const std::atomic<bool>& stop);

    // The whole chunk: speak, encode, wait, check, delete as asked. `params.encoderPath` must
    // name the program to run (see resolveEncoder).
    ChunkOutcome voiceChunk(const ConversionState& s, const JobParameters& params);

    // Stage 1: shows the stop button and "запись аудиофайла", hands the chunk text (its
    // lines joined with nothing between them) to the engine and waits until it is spoken.
    ChunkOutcome speak(const ConversionState& s);

    // Stage 2 start: runs the encoder hidden on the chunk's WAV. Throws vocarta::Error when
    // it cannot start.
    RunningEncoder startEncoder(const ConversionState& s, const JobParameters& params,
                                double audioSeconds);

    // Stage 2 end, once the encoder's process ended with `exitCode`: checks the MP3 and
    // deletes the text and WAV files as asked. Only after a success.
    ChunkOutcome finishEncoding(const RunningEncoder& e, int exitCode, const JobParameters& params);

    // Waits for the process to end, pumping; its exit code, or nothing when a stop was
    // requested first (the process is then still running).
    std::optional<int> waitProcess(int pid);

    // Called while an encoder runs: says once when it runs unusually long (and offers the
    // stop button); past `params.encoderTimeoutMs` ends it and returns the failed outcome.
    std::optional<ChunkOutcome> watchEncoder(RunningEncoder& e, const JobParameters& params);

    // Called on every poll of both waits (the chunk loop checks its other encoders there).
    void setDuringWait(std::function<void()> f) { m_duringWait = std::move(f); }

    // Time spent waiting for speech, and encoder run time summed over the processes.
    double speakSeconds() const { return m_speakSeconds; }
    double encodeSeconds() const { return m_encodeSeconds; }

    // The chunk text as the engine gets it: the lines joined with nothing between them.
    static std::string readChunkText(const std::string& path);

  private:
    void waitTick();
    void endEncoder(int pid);
    bool stopped() const { return m_stop.load(); }

    SpeechEngine& m_engine;
    ProcessRunner& m_runner;
    ConversionObserver* m_observer;
    const std::atomic<bool>& m_stop;
    std::function<void()> m_duringWait;
    double m_speakSeconds = 0;
    double m_encodeSeconds = 0;
};

// Makes this process's private folder for encoder logs now (startEncoder would on the first
// encoder), removing those of earlier runs that were killed. Throws vocarta::Error.
void makeEncoderLogFolder();

// Encodes a fifth of a second of silence with the run's encoder and options, in this
// process's private folder, so that options the encoder refuses are found before a whole
// chunk is spoken. Returns why it failed (the encoder's exit code and last message, or why
// it could not start), empty when it worked. An encoder that takes longer than
// `params.encoderTimeoutMs` (or five seconds) is ended and passes: its run watches it again.
// When `stop` is set meanwhile the encoder is ended and `stopped` says so.
// `params.encoderPath` must name the program to run (see resolveEncoder).
struct TrialEncode {
    std::string problem;
    bool stopped = false;
};
TrialEncode trialEncode(ProcessRunner& runner, const JobParameters& params,
                        const std::atomic<bool>& stop);

// Every face's check before a voicing: the trial encode with the run's encoder and options.
// Throws vocarta::Error "Озвучка не начата: ..." naming the options and `optionsWhere`, where
// the user sets them ("--encoder-options", a tab of the window), when the encoder refused;
// false when `stop` ended the trial, true when the run may begin.
bool checkEncoderOnTrial(ProcessRunner& runner, const JobParameters& params,
                         const std::atomic<bool>& stop, const std::string& optionsWhere);

// True when `path` is a regular file with something in it.
bool nonEmptyFile(const std::string& path);

// Removes a file if it is there; false (with errno kept) when it exists and cannot go. A
// file that is not there is absent whatever the removal said (a read-only file system says
// so of files it does not hold).
bool removeFileIfPresent(const std::string& path);

// Why `path` ("старый аудиофайл", say, for `what`) was not removed, right after
// removeFileIfPresent failed: the file itself, or the way to it. Russian.
std::string leftoverNotRemoved(const std::string& what, const std::string& path);

}  // namespace vocarta::conversion
