#include "window/run_controller.h"

#include <atomic>

#include <QDir>
#include <QFileInfo>

#include "conversion/chunk_loop.h"
#include "conversion/conversion_job.h"
#include "conversion/conversion_state.h"
#include "conversion/encoder_command.h"
#include "conversion/m4b_book.h"
#include "conversion/resume_file.h"
#include "conversion/voicing.h"
#include "import/book_preparation.h"
#include "import/book_reading.h"
#include "settings/places.h"
#include "settings/settings_file.h"
#include "text/error.h"
#include "window/widget_helpers.h"
#include "window/window_observer.h"

namespace vocarta::window {

RunController::RunController(conversion::SpeechEngine* engine, conversion::ProcessRunner* runner,
                             conversion::Shutdown* shutdown, dictionary::Dictionary& dictionary,
                             WindowObserver& observer, RunHooks hooks, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_runner(runner),
      m_shutdown(shutdown),
      m_dictionary(dictionary),
      m_observer(observer),
      m_hooks(std::move(hooks)) {}

bool RunController::begin() {
    if (m_running || m_stopPending) return false;
    m_running = true;
    m_observer.setRunActive(true);
    emit runBegins();
    // A test phrase still being spoken would hold up the first chunk, and its loudspeaker
    // failure would be taken for the chunk's.
    if (m_engine && m_engine->pending() > 0) {
        m_engine->stop();
        conversion::discardErrors(*m_engine);
    }
    return true;
}

void RunController::end() {
    m_running = false;
    m_observer.setRunActive(false);
    emit runEnds();
    if (m_stopPending) finishStop();
}

void RunController::start() {
    if (!begin()) return;
    conversion::ConversionJob job(m_hooks.parameters(), &m_dictionary, &m_observer);
    job.setResumePath(m_resumeFile);
    m_job = &job;
    try {
        // The resume file's folder (the user's state folder) may not exist yet.
        settings::makeFolderFor(m_resumeFile);
        // A voice the engine does not list is refused before the book is cut, as voicing
        // would refuse it after.
        if (m_engine)
            if (std::string why = conversion::voiceProblem(*m_engine, job.parameters().voice);
                !why.empty())
                throw Error(why + "; книга не подготовлена");
        // An e-book, Unicode text or a book in another code page goes in through its
        // imported text in the book folder; what cannot be voiced is refused before that.
        const std::string& book = job.parameters().bookPath;
        const import::BookReading reading =
            book.empty()
                ? import::BookReading{}
                : import::planBookReading(
                      book, m_hooks.chosenCodePage ? m_hooks.chosenCodePage(book) : std::nullopt);
        if (reading.unclear)
            throw Error(reading.unclearMessage +
                        ". Книга не подготовлена: если она не в Windows-1251, перекодируйте её: "
                        "нажмите кнопку её кодировки («DOS», «KOI» или «ISO») и начните снова");
        const conversion::PrepareResult r = import::prepareBook(job, reading);
        m_job = nullptr;
        if (r.voicingFollows && !m_stopPending) runChunkLoop(true);
    } catch (const Error& e) {
        m_hooks.status(q(e.what()));
    }
    m_job = nullptr;
    end();
}

void RunController::continueRun() {
    if (m_running || m_stopPending) return;
    // Without the resume file there is nothing to continue, whatever the settings say.
    const QFileInfo resume(q(m_resumeFile));
    if (!resume.isFile()) {
        m_hooks.status(
            QStringLiteral("Продолжать нечего: в папке «%1» нет файла продолжения «%2» "
                           "(он появляется, когда озвучка остановлена кнопкой "
                           "«Остановить» или «Закончить сеанс»)")
                .arg(QDir::toNativeSeparators(resume.absolutePath()), resume.fileName()));
        return;
    }
    if (!begin()) return;
    m_observer.continueButtonVisible(false);
    runChunkLoop(false);
    end();
}

void RunController::runChunkLoop(bool rightAfterStart) {
    if (!m_engine || !m_runner) {
        m_hooks.status(QStringLiteral("Нет голосового движка: озвучивать нечем"));
        return;
    }
    conversion::ChunkLoop loop(*m_engine, *m_runner, &m_observer, m_shutdown);
    loop.setSpeechPool(m_pool);
    loop.setResumePath(m_resumeFile);
    loop.setParameters(m_hooks.parameters());
    // Voicing runs with the saved settings. The dictionary is not reloaded here: voicing
    // does not use it, and a reload would drop unsaved edits of the dictionary tab.
    loop.setSettingsSource([this, rightAfterStart](conversion::JobParameters& p) {
        if (settings::voicesWithoutSettingsFile(rightAfterStart, m_settingsFile)) {
            m_hooks.status(QStringLiteral("Файл настроек «%1» ещё не сохранён: озвучка идёт с "
                                          "настройками окна")
                               .arg(q(m_settingsFile)));
            p = m_hooks.parameters();
            p.encoderPath = consentedEncoder(p.encoderPath);
            checkEncoderOptions(p);
            return std::vector<std::string>{};
        }
        auto problems = m_hooks.reloadSettings();
        p = m_hooks.parameters();
        if (problems.empty()) {
            p.encoderPath = consentedEncoder(p.encoderPath);
            checkEncoderOptions(p);
        }
        return problems;
    });
    loop.setSettingsSink([this](const conversion::JobParameters&) {
        m_hooks.saveSettings();
        m_loopStopped = true;
    });
    m_loop = &loop;
    QString title;
    try {
        title = q(conversion::readResumeFile(m_resumeFile).bookName);
    } catch (const Error&) {
        // The loop itself says what is wrong with the resume file.
    }
    emit voicingBegins();
    m_observer.beginVoicing(title);
    try {
        const conversion::ChunkLoopResult r = loop.run();
        m_observer.endVoicing();
        // The loop has ended: a stop from here on is the M4B's alone.
        m_loop = nullptr;
        if (!r.stopped) {
            if (m_hooks.parameters().buildM4b) buildM4b(r);
            emit bookVoiced(q(r.bookFolder), static_cast<int>(r.summary.mp3s.size()),
                            r.summary.seconds);
        }
    } catch (const Error& e) {
        m_observer.endVoicing();
        m_hooks.status(q(e.what()));
        // The loop did not run to its end: give the user the panels and the continue
        // button back rather than a window that can only be stopped.
        m_observer.panelsVisible(true);
        m_observer.continueButtonVisible(true);
        m_observer.stopButtonVisible(true);
    }
    m_loop = nullptr;
}

// The one M4B file of a book whose every chunk is voiced; a stop leaves the folder as it was.
void RunController::buildM4b(const conversion::ChunkLoopResult& r) {
    if (!r.failed.empty()) {
        m_hooks.status(QStringLiteral("M4B не собран: не все фрагменты озвучены"));
        return;
    }
    m_hooks.status(QStringLiteral("Сборка M4B…"));
    std::atomic<bool> stop{false};
    m_m4bStop = &stop;
    try {
        const conversion::M4bResult m =
            conversion::buildM4b(r.bookFolder, *m_runner, stop, [this] { m_observer.pump(true); });
        for (const std::string& w : m.warnings) m_hooks.status(q("Внимание: " + w));
        m_hooks.status(m.stopped ? QStringLiteral("Сборка M4B прервана; папка осталась как была")
                                 : QStringLiteral("Файл M4B: %1 (глав: %2)")
                                       .arg(q(m.plan.output))
                                       .arg(m.plan.chapters.size()));
    } catch (const Error& e) {
        m_hooks.status(q(e.what()));
    }
    m_m4bStop = nullptr;
}

// Options the encoder refuses are found now, as the command line finds them, not once the
// first chunk is spoken. vocarta::Error when the encoder refused them, or there is none.
void RunController::checkEncoderOptions(const conversion::JobParameters& p) {
    conversion::JobParameters trial = p;
    trial.encoderPath = conversion::resolveEncoder(p.encoderPath);
    const std::atomic<bool> stop{false};
    conversion::checkEncoderOnTrial(*m_runner, trial, stop,
                                    "«Параметры командной строки Lame» на вкладке «Параметры»");
}

std::string RunController::consentedEncoder(const std::string& configured) {
    using conversion::EncoderSource;
    // The encoder list shows what the user picked or what a settings file named.
    const EncoderSource source =
        configured.empty() ? EncoderSource::None
        : m_hooks.encoderPickedHere && m_hooks.encoderPickedHere(configured)
            ? EncoderSource::User
            : EncoderSource::SettingsFile;
    const conversion::EncoderCheck c = conversion::checkEncoder(configured, source);
    if (!c.needsConsent) return configured;
    auto answer = m_encoderAnswers.find(c.program);
    if (answer == m_encoderAnswers.end())
        answer = m_encoderAnswers
                     .emplace(c.program, m_hooks.confirm(q(conversion::encoderConsentQuestion(c))))
                     .first;
    if (answer->second) return c.program;
    const conversion::DeclinedEncoder declined = conversion::declineEncoder(c);
    m_hooks.status(q(declined.message));
    return declined.program;
}

void RunController::stop() {
    if (m_running) {
        if (confirmStopAndQuit()) requestStop(true);
        return;
    }
    // Nothing runs: the button ends the program, which is asked about first.
    if (!m_hooks.confirm(QStringLiteral("Закончить сеанс и закрыть программу? Настройки будут "
                                        "сохранены в «%1».")
                             .arg(q(m_settingsFile))))
        return;
    m_quitAfterStop = true;
    finishStop();
}

void RunController::stopRun() {
    if (m_running) requestStop(false);
}

bool RunController::mayClose() {
    if (!m_running) return true;
    // A second close while the stop is under way needs no second question.
    if (m_quitAfterStop || confirmStopAndQuit()) requestStop(true);
    return false;
}

// The run would be cut short and the program ended: asked first.
bool RunController::confirmStopAndQuit() {
    return m_hooks.confirm(QStringLiteral("Идёт озвучка. Остановить её и закрыть программу? "
                                          "Место, где она остановилась, будет записано в "
                                          "«%1», продолжить можно потом.")
                               .arg(q(m_resumeFile)));
}

// The run records where it stands and returns; the rest happens in finishStop().
void RunController::requestStop(bool quit) {
    m_quitAfterStop = m_quitAfterStop || quit;
    if (m_stopPending) return;
    m_stopPending = true;
    if (m_job) m_job->requestStop();
    if (m_loop) m_loop->stop();  // saves the settings, records the chunk, ends encoders
    if (m_m4bStop) {
        *m_m4bStop = true;  // the book is voiced: only its M4B is given up
        m_m4bStopped = true;
    }
}

void RunController::finishStop() {
    m_stopPending = false;
    if (!m_loopStopped) m_hooks.saveSettings();
    m_loopStopped = false;
    if (m_engine) m_engine->stop();
    if (m_quitAfterStop) {
        m_quitAfterStop = false;
        emit quitRequested();
        return;
    }
    if (m_m4bStopped) {
        // Nothing to continue: the M4B step has said that it stopped.
        m_m4bStopped = false;
        emit runStopped();
        return;
    }
    // The window stays: the panels, the continue and the stop buttons come back.
    m_observer.panelsVisible(true);
    m_observer.continueButtonVisible(true);
    m_observer.stopButtonVisible(true);
    m_hooks.status(
        QStringLiteral("Озвучка остановлена: продолжить можно кнопкой «Продолжить "
                       "сеанс»"));
    emit runStopped();
}

std::optional<conversion::ResumePoint> RunController::unfinishedRun(const std::string& resumeFile) {
    if (!QFileInfo(q(resumeFile)).isFile()) return std::nullopt;
    conversion::ResumePoint rp;
    try {
        rp = conversion::readResumeFile(resumeFile);
    } catch (const Error&) {
        return std::nullopt;  // continue itself says what is wrong with it
    }
    if (rp.lastChunk < 1 || rp.start < 1 || rp.start > rp.lastChunk) return std::nullopt;
    // A finished chunk's text is gone; the chunk to voice next still has it.
    const std::string text = conversion::destFromWorkFolder(rp.Dest) + rp.bookName + "/" +
                             conversion::chunkName(rp.start) + ".txt";
    if (!QFileInfo(QString::fromStdString(text)).isFile()) return std::nullopt;
    return rp;
}

}  // namespace vocarta::window
