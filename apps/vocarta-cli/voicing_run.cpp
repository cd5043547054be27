#include "voicing_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/chunk_loop.h"
#include "conversion/encoder_command.h"
#include "conversion/normalising_engine.h"
#include "conversion/resume_file.h"
#include "job_options.h"
#include "platform/espeak_engine.h"
#include "platform/process_runner_posix.h"
#include "platform/system_shutdown.h"
#include "text/error.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string formatDuration(double seconds) {
    long s = seconds < 0 ? 0 : std::lround(seconds);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

void addVoicingOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags) {
    valueOptions.insert({"--voice", "--encoder", "--encoder-options", "--jobs", "--settings",
                         "--save-settings", "--encoder-timeout"});
    flags.insert({"--keep-wav", "--keep-txt", "--no-normalise"});
}

std::string voicingOptionsUsage() {
    return "  --voice N         голос по списку «vocarta-cli voices» (по умолчанию 1)\n"
           "  --encoder PATH    MP3-кодировщик (по умолчанию lame из PATH)\n"
           "  --encoder-options TEXT  параметры кодировщика как есть (по умолчанию\n"
           "                    \"" +
           std::string(conv::kDefaultEncoderOptions) +
           "\")\n"
           "  --keep-wav        не удалять WAV-файлы после кодирования\n"
           "  --keep-txt        не удалять текстовые фрагменты после кодирования\n"
           "  --no-normalise    читать числа, римские цифры и сокращения как написано\n"
           "  --jobs N          сколько кодировщиков работает одновременно, " +
           std::to_string(conv::kJobsRange.min) + "–" + std::to_string(conv::kJobsRange.max) +
           " (по умолчанию число ядер)\n"
           "  --encoder-timeout S  остановить кодировщик, работающий дольше S секунд;\n"
           "                    его фрагмент не готов (повторить: continue)\n"
           "  --settings FILE   взять параметры из файла настроек (Vocarta.ini);\n"
           "                    параметры командной строки действуют поверх него\n"
           "  --save-settings FILE  записать итоговые параметры в файл настроек\n"
           "  Ctrl-C останавливает работу: место записывается в Vocarta.tmp,\n"
           "  продолжить — «vocarta-cli continue».\n";
}

settings::Settings startingSettings(const Args& a) {
    settings::Settings s = settings::defaultSettings();
    s.job.jobs = conv::defaultEncoderJobs();
    if (auto file = a.value("--settings")) {
        auto problems = settings::loadSettings(*file, s);
        if (!problems.empty()) {
            std::string msg = "файл настроек «" + *file + "» не загружен:";
            for (auto& p : problems) msg += "\n  " + p;
            throw Error(msg);
        }
    }
    return s;
}

void applyVoicingOptions(const Args& a, conv::JobParameters& p) {
    if (auto e = a.value("--encoder")) {
        if (e->empty()) throw UsageError("--encoder: не указана программа");
        p.encoderPath = e->find('/') == std::string::npos ? *e : fs::absolute(*e).string();
    }
    if (auto o = a.value("--encoder-options")) p.encoderOptions = *o;
    if (a.flag("--keep-wav")) p.deleteWav = false;
    if (a.flag("--keep-txt")) p.deleteTxt = false;
    if (a.flag("--no-normalise")) p.normalise = false;
    p.jobs = a.intValue("--jobs", p.jobs, conv::kJobsRange.min, conv::kJobsRange.max);
    p.encoderTimeout = a.intValue("--encoder-timeout", p.encoderTimeout, 1, 7 * 24 * 3600);
    if (auto v = a.value("--voice"))
        p.voice = parseIntInRange("--voice", *v, conv::kVoiceRange.min, conv::kVoiceRange.max) - 1;
}

void saveSettingsOption(const Args& a, settings::Settings s, const conv::JobParameters& p) {
    auto file = a.value("--save-settings");
    if (!file) return;
    s.job = p;
    s.encoderFolder.clear();
    s.encoderFile.clear();
    settings::saveSettings(*file, s);
}

namespace {

// Progress of the chunk loop: one redrawn line on a terminal, plain lines otherwise.
class ProgressDisplay : public conv::ConversionObserver {
  public:
    ProgressDisplay(std::ostream& err, bool terminal) : m_err(err), m_terminal(terminal) {}

    void bookProgressMaximum(std::int64_t max) override { m_last = max; }
    void bookProgress(std::int64_t k) override {
        if (k == 0) return;
        if (m_first == 0) m_first = k;
        m_done = k;
        if (!m_terminal) {
            m_err << line() << "\n";
            m_err.flush();
        }
    }
    void chunkNumber(const std::string& n) override { m_chunk = n; }
    void status(const std::string& t) override { m_status = t; }
    void finished(const conv::ChunkLoopResult&) override { m_finished = true; }
    void warning(const std::string& t) override {
        // The loop's closing words (failed chunks, a refused shutdown) are for the window's
        // status box; the command prints its own summary of them.
        if (m_finished) return;
        clearLine();
        m_err << t << "\n";
        m_err.flush();
    }
    void pump(bool waiting) override {
        if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (!m_terminal) return;
        auto now = Clock::now();
        if (now - m_drawn < std::chrono::milliseconds(200)) return;
        m_drawn = now;
        std::string l = line();
        m_err << "\r" << l;
        if (l.size() < m_width) m_err << std::string(m_width - l.size(), ' ');
        m_width = l.size();
        m_err.flush();
    }
    void clearLine() {
        if (m_terminal && m_width) m_err << "\r" << std::string(m_width, ' ') << "\r";
        m_width = 0;
    }

  private:
    std::string line() const {
        double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        int k = m_chunk.empty() ? static_cast<int>(m_done) : std::stoi(m_chunk);
        long pct =
            m_last > 0
                ? std::lround(100.0 * static_cast<double>(m_done) / static_cast<double>(m_last))
                : 0;
        // Both the chunks finished and the one in work: after Ctrl-C the run resumes at the
        // first one not finished, which is the one shown in work.
        std::string s = "Готово " + std::to_string(m_done) + " из " + std::to_string(m_last) +
                        "  " + std::to_string(pct) + "%";
        if (!m_chunk.empty() && k > m_done) s += "  в работе " + m_chunk;
        s += "  прошло " + formatDuration(elapsed);
        if (m_first > 0 && m_done >= m_first) {
            double per = elapsed / static_cast<double>(m_done - m_first + 1);
            s += "  осталось ~" + formatDuration(per * static_cast<double>(m_last - m_done));
        }
        if (m_terminal && !m_status.empty()) s += "  (" + m_status + ")";
        return s;
    }

    std::ostream& m_err;
    bool m_terminal;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_drawn{};
    std::int64_t m_last = 0, m_first = 0, m_done = 0;
    std::string m_chunk, m_status;
    std::size_t m_width = 0;
    bool m_finished = false;
};

}  // namespace

int runVoicing(const Args& a, const settings::Settings& s, conv::JobParameters p, std::ostream& out,
               std::ostream& err, const std::function<int()>& prepare) {
    // Fail early on a missing encoder, before eSpeak starts.
    p.encoderPath = conv::resolveEncoder(p.encoderPath);

    platform::EspeakEngine espeak;
    conv::NormalisingEngine engine(espeak);
    engine.setNormalising(p.normalise);
    engine.initialise();
    if (p.voice && *p.voice + 1 > engine.engineCount()) {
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
    ProgressDisplay display(err, terminal);

    conv::ChunkLoop loop(engine, runner, &display, &shutdown);
    loop.setParameters(p);
    // The CLI's "settings load" is the parameters it was given: no file is needed.
    loop.setSettingsSource([](conv::JobParameters&) { return std::vector<std::string>{}; });
    loop.setSettingsSink([&](const conv::JobParameters& now) { saveSettingsOption(a, s, now); });

    conv::ChunkLoopResult r;
    {
        InterruptGuard guard(loop.stopFlag());
        r = loop.run();
    }
    display.clearLine();

    if (r.stopped) {
        err << "Остановлено. Место записано в " << conv::kResumeFileName << ": с фрагмента "
            << conv::chunkName(r.resumeStart) << " из " << conv::chunkName(r.lastNomer)
            << ". Продолжить: vocarta-cli continue\n";
        return kExitInterrupted;
    }

    out << "Папка книги: " << r.bookFolder << "\n";
    double total = 0;
    int count = 0;
    for (int k = 1; k <= r.lastNomer; ++k) {  // the whole book, also chunks done before
        std::string mp3 = r.bookFolder + "/" + conv::chunkName(k) + ".mp3";
        bool failed = false;
        for (auto& f : r.failed) failed = failed || f.chunk == k;
        if (failed) continue;
        double sec = conv::mp3Seconds(mp3);
        if (sec < 0) continue;
        total += sec;
        ++count;
        out << "  " << conv::chunkName(k) << ".mp3  " << formatDuration(sec) << "\n";
    }
    out << "MP3-файлов: " << count << ", общая длительность " << formatDuration(total) << "\n";
    // Wall time first; the encoders' time is a sum over processes that ran side by side and
    // may well exceed it.
    out << "Время работы: " << formatDuration(r.wallSeconds) << ", из него озвучка "
        << formatDuration(r.speakSeconds) << "\n";
    out << "Кодировщики: в сумме " << formatDuration(r.encodeSeconds) << " (работали до " << p.jobs
        << " одновременно, поэтому сумма может быть больше времени работы)\n";
    if (!r.shutdownRefused.empty()) err << r.shutdownRefused << "\n";
    if (!r.failed.empty()) {
        err << "Не превратились в MP3 фрагменты (" << r.failed.size() << "):\n";
        // Chunks that only lack their text are one line however many there are.
        std::vector<int> missing;
        auto flushMissing = [&] {
            if (!missing.empty())
                err << "  " << conv::chunkList(missing) << ": нет текстового файла\n";
            missing.clear();
        };
        for (auto& f : r.failed) {
            if (f.message.rfind("нет текстового файла", 0) == 0) {
                if (!missing.empty() && missing.back() != f.chunk - 1) flushMissing();
                missing.push_back(f.chunk);
                continue;
            }
            flushMissing();
            err << "  " << conv::chunkName(f.chunk) << ": " << f.message << "\n";
        }
        flushMissing();
        err << conv::failedChunksAdvice(r.failed, r.bookFolder, "vocarta-cli continue") << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace vocarta::cli
