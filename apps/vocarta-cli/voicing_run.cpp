#include "voicing_run.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "conversion/audio_duration.h"
#include "conversion/chunk_loop.h"
#include "conversion/clock.h"
#include "conversion/encoder_command.h"
#include "conversion/normalising_engine.h"
#include "conversion/resume_file.h"
#include "platform/espeak_engine.h"
#include "platform/process_runner_posix.h"
#include "platform/system_shutdown.h"
#include "progress_display.h"
#include "run_guards.h"
#include "text/error.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;
namespace fs = std::filesystem;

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
    conv::SteadyClock clock;
    ProgressDisplay display(err, terminal, clock);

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
    out << "Время: всего " << formatDuration(r.wallSeconds) << ", речь "
        << formatDuration(r.speakSeconds) << ", кодирование " << formatDuration(r.encodeSeconds)
        << " (кодировщиков одновременно: " << p.jobs << ")\n";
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
