#pragma once
// RunController: a run of the window from its beginning to its end -- start (the text side,
// then the voicing), continue (the voicing from the resume file), stop and close. It holds
// the run's state (in progress, stop pending, the job or loop to stop) and makes the core
// calls; the window wires its buttons to it and answers its signals with widgets.
//
// Usage (MainWindow):
//   RunController run(engine, runner, shutdown, dictionary, observer, hooks);
//   connect(startButton, &QPushButton::clicked, &run, &RunController::start);
//   connect(&run, &RunController::quitRequested, ...);
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversion/chunk_loop.h"
#include "conversion/job_parameters.h"
#include "conversion/process_runner.h"
#include "conversion/resume_file.h"
#include "conversion/speech_engine.h"
#include "conversion/speech_pool.h"
#include "dictionary/dictionary.h"
#include "settings/settings_file.h"

namespace vocarta::conversion {
class ChunkLoop;
class ConversionJob;
}  // namespace vocarta::conversion

namespace vocarta::window {

class WindowObserver;

// What a run needs from the window around it.
struct RunHooks {
    // The job parameters as the widgets hold them now.
    std::function<conversion::JobParameters()> parameters;
    // Loads the settings file into the widgets (the dictionary is left alone); its problems.
    std::function<std::vector<std::string>()> reloadSettings;
    // Writes the settings file quietly; false (with a message shown) when it failed.
    std::function<bool()> saveSettings;
    // A line in the status box.
    std::function<void(const QString&)> status;
    // A yes/no question to the user; true for yes.
    std::function<bool(const QString&)> confirm;
    // True when the user picked the encoder `path` in the window's list (not a settings file).
    std::function<bool(const std::string& path)> encoderPickedHere;
    // The code page the user pressed for the book `path`, read without a guess; or nothing.
    std::function<std::optional<int>(const std::string& path)> chosenCodePage;
};

class RunController : public QObject {
    Q_OBJECT
  public:
    // `engine`, `runner` and `shutdown` may be null (no voicing, no shutdown).
    RunController(conversion::SpeechEngine* engine, conversion::ProcessRunner* runner,
                  conversion::Shutdown* shutdown, dictionary::Dictionary& dictionary,
                  WindowObserver& observer, RunHooks hooks, QObject* parent = nullptr);

    bool running() const { return m_running; }
    // The speaking workers every run speaks through, with one job as with more; null: the
    // run speaks through the window's engine, one chunk at a time per job.
    void setSpeechPool(conversion::SpeechPool* pool) { m_pool = pool; }

    // The settings file the run loads and saves, and the resume file it writes and continues.
    void setPlaces(const std::string& settingsFile, const std::string& resumeFile) {
        m_settingsFile = settingsFile;
        m_resumeFile = resumeFile;
    }

    // Closing the window (Ctrl+Q too): false while a run is in progress, which then, when the
    // user agrees, stops and ends the program (nothing may be left half done); true when the
    // window may close.
    bool mayClose();

    // The run the resume file holds when it is not finished: its chunk `start` still has its
    // text in the book folder. Nothing when there is no such file or its run is done.
    static std::optional<conversion::ResumePoint> unfinishedRun(const std::string& resumeFile);

  public slots:
    void start();        // the text side, then the voicing when the job asks for it
    void continueRun();  // the voicing from the resume file
    // End the program (asked first); a run in progress is stopped before, resumable.
    void stop();
    // During a run: stop it where it stands (the resume file records the place) and keep the
    // window. Nothing otherwise.
    void stopRun();

  signals:
    // A run begins and ends.
    void runBegins();
    void runEnds();
    // The voicing of a run begins (the text side, if any, is done).
    void voicingBegins();
    // The voicing ran to its end and left its MP3 files in `bookFolder`: `mp3s` of them
    // (those of the book's chunks that play) lasting `seconds` together.
    void bookVoiced(const QString& bookFolder, int mp3s, double seconds);
    // The settings are saved and the engine stopped: end the program.
    void quitRequested();
    // A run was stopped by stopRun(): the window stays, the run can be continued.
    void runStopped();

  private:
    bool begin();  // false while another run is in progress or a stop is pending
    void end();
    // Where the window sets the chunk loop going.
    void runChunkLoop(bool rightAfterStart);
    void buildM4b(const conversion::ChunkLoopResult& r);
    void requestStop(bool quit);
    bool confirmStopAndQuit();
    void finishStop();
    // The encoder the run is to use instead of `configured`: a settings file's own encoder is
    // asked about once (conversion::checkEncoder decides which); vocarta::Error when the user
    // turned it down and there is nothing else to run.
    std::string consentedEncoder(const std::string& configured);
    void checkEncoderOptions(const conversion::JobParameters& p);

    conversion::SpeechEngine* m_engine;
    conversion::ProcessRunner* m_runner;
    conversion::Shutdown* m_shutdown;
    conversion::SpeechPool* m_pool = nullptr;
    dictionary::Dictionary& m_dictionary;
    WindowObserver& m_observer;
    RunHooks m_hooks;
    std::string m_settingsFile = settings::kSettingsFileName;
    std::string m_resumeFile = conversion::kResumeFileName;

    bool m_running = false;                        // a start or continue is in progress
    std::atomic<bool>* m_m4bStop = nullptr;        // while the M4B is built
    bool m_m4bStopped = false;                     // a stop that ended the M4B step
    bool m_stopPending = false;                    // stop pressed (or window closed) during a run
    bool m_quitAfterStop = false;                  // the pending stop ends the program
    conversion::ConversionJob* m_job = nullptr;    // the text side in progress, if any
    conversion::ChunkLoop* m_loop = nullptr;       // the chunk loop in progress, if any
    bool m_loopStopped = false;                    // the loop saved the settings on its stop
    std::map<std::string, bool> m_encoderAnswers;  // a settings file's encoder: run it?
};

}  // namespace vocarta::window
