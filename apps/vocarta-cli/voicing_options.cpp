/*
 * Carries the voicing options from the command line into job parameters and back out to a settings
 * file. The option names are registered first; parameters then start from defaults, are overlaid
 * by the settings file, and last by the command line, so the later source wins. Saving takes the
 * resulting parameters. Role voices are handled by functions of their own, which the general ones
 * call, so a command can take them without the rest.
 */
#include "voicing_options.h"

#include <filesystem>
#include <ostream>

#include "conversion/encoder_command.h"
#include "conversion/sound_presets.h"
#include "conversion/voice_id.h"
#include "text/error.h"

namespace vocarta::cli {

namespace conv = vocarta::conversion;
namespace fs = std::filesystem;

// A new option needs its name here as well as the code that reads it. Not all are read by
// applyVoicingOptions: --settings, --save-settings and --m4b are looked up by other functions
// below.
void addVoicingOptions(std::set<std::string>& valueOptions, std::set<std::string>& flags) {
    valueOptions.insert({"--encoder", "--encoder-options", "--jobs", "--settings",
                         "--save-settings", "--encoder-timeout", "--quality", "--voices-dir",
                         "--voice"});
    addRoleVoiceOptions(valueOptions);
    flags.insert({"--keep-wav", "--keep-txt", "--no-normalise", "--m4b"});
}

void addRoleVoiceOptions(std::set<std::string>& valueOptions) {
    valueOptions.insert({"--narration-voice", "--character-voice", "--author-voice"});
}

// The --voice remark ends the last line of the text, so each form closes with exactly one newline.
std::string roleVoiceOptionsUsage(bool withVoiceOption) {
    return std::string(
               "  --narration-voice ID, --character-voice ID, --author-voice ID\n"
               "                    голос повествования, персонажа (прямая речь),\n"
               "                    слов автора внутри прямой речи") +
           (withVoiceOption ? "; поверх --voice\n" : "\n");
}

std::string voicingOptionsUsage() {
    return std::string(
               "  --voice ID        голос всех ролей: его id из «vocarta-cli voices»\n"
               "                    (espeak:ru, piper:ru_RU-irina-medium) или номер\n"
               "                    голоса eSpeak NG по тому же списку (по умолчанию 1)\n") +
           roleVoiceOptionsUsage(true) +
           "  --voices-dir DIR  папка нейросетевых голосов (по умолчанию\n"
           "                    ~/.local/share/vocarta/voices)\n"
           "  --encoder PATH    MP3-кодировщик (по умолчанию lame из PATH)\n"
           "  --encoder-options TEXT  параметры кодировщика как есть (по умолчанию\n"
           "                    \"" +
           std::string(conv::kDefaultEncoderOptions) +
           "\")\n"
           "  --quality Q       звук: compact (компактно, как по умолчанию), standard\n"
           "                    (стандартно: 64 кбит/с, 22 кГц, для естественных голосов)\n"
           "                    или high (высокое: 96 кбит/с); вместо --encoder-options\n"
           "  --keep-wav        не удалять WAV-файлы после кодирования\n"
           "  --keep-txt        не удалять текстовые фрагменты после кодирования\n"
           "  --m4b             когда все фрагменты готовы, собрать книгу в один файл M4B\n"
           "                    с главами (как vocarta-cli m4b)\n"
           "  --no-normalise    читать числа, римские цифры и сокращения как написано\n"
           "  --jobs N          сколько фрагментов озвучивается и кодируется\n"
           "                    одновременно, " +
           std::to_string(conv::kJobsRange.min) + "–" + std::to_string(conv::kJobsRange.max) +
           " (по умолчанию число ядер)\n"
           "  --encoder-timeout S  остановить кодировщик, работающий дольше S секунд\n"
           "                    (или Nms — N миллисекунд); его фрагмент не готов\n"
           "                    (повторить: continue)\n"
           "  --settings FILE   взять параметры из файла настроек (Vocarta.ini);\n"
           "                    параметры командной строки действуют поверх него\n"
           "  --save-settings FILE  записать итоговые параметры в файл настроек\n"
           "  Ctrl-C останавливает работу: место записывается в Vocarta.tmp,\n"
           "  продолжить — «vocarta-cli continue».\n";
}

settings::Settings startingSettings(const Args& a) {
    settings::Settings s = settings::defaultSettings();
    // Set before the file is loaded, so that a job count in the file can replace it.
    s.job.jobs = conv::defaultEncoderJobs();
    if (auto file = a.value("--settings")) {
        auto problems = settings::loadSettings(*file, s);
        // All problems are gathered into one message, one to a line, and the half-filled settings
        // are dropped with the throw.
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
        // A bare name such as "lame" is kept for a PATH lookup. One with a slash, such as
        // "./bin/lame", is made absolute against the current directory, so it means the same
        // program if the directory changes or the value is saved.
        p.encoderPath = e->find('/') == std::string::npos ? *e : fs::absolute(*e).string();
    }
    if (auto o = a.value("--encoder-options")) p.encoderOptions = *o;
    if (auto q = a.value("--quality")) {
        // Both options write encoderOptions, so accepting the two would let the preset silently
        // replace the text given by hand.
        if (a.has("--encoder-options"))
            throw UsageError("--quality и --encoder-options вместе не задаются: выберите одно");
        const conv::SoundPreset* preset = conv::soundPresetByKey(*q);
        if (!preset) {
            // The accepted keys are listed from the preset table itself, so the message follows
            // when presets are added or removed.
            std::string keys;
            for (const auto& s : conv::soundPresets())
                keys += (keys.empty() ? "" : ", ") + std::string(s.key);
            throw UsageError("--quality: ожидается одно из " + keys + ", получено «" + *q + "»");
        }
        p.encoderOptions = preset->options;
    }
    // These switches work one way: their absence leaves whatever the settings file or the defaults
    // chose, and no option here turns deletion or normalising back on.
    if (a.flag("--keep-wav")) p.deleteWav = false;
    if (a.flag("--keep-txt")) p.deleteTxt = false;
    if (a.flag("--no-normalise")) p.normalise = false;
    // The current value serves as the default, so without --jobs the count from the starting
    // settings stays.
    p.jobs = a.intValue("--jobs", p.jobs, conv::kJobsRange.min, conv::kJobsRange.max);
    if (auto t = a.value("--encoder-timeout")) {
        // Whole seconds, or milliseconds with "ms" (for tests that cannot wait seconds).
        constexpr int kWeek = 7 * 24 * 3600;
        // "1500ms" gives 1500 and "90" gives 90000. The upper bound is a week in either unit,
        // 604800 s or 604800000 ms, and the larger still fits a 32-bit int. A lone "ms" fails the
        // size test and is parsed as seconds.
        if (t->size() > 2 && t->compare(t->size() - 2, 2, "ms") == 0)
            p.encoderTimeoutMs =
                parseIntInRange("--encoder-timeout", t->substr(0, t->size() - 2), 1, kWeek * 1000);
        else
            p.encoderTimeoutMs =
                std::int64_t{1000} * parseIntInRange("--encoder-timeout", *t, 1, kWeek);
    }
    applyRoleVoiceOptions(a, p);
    if (auto d = a.value("--voices-dir")) {
        if (d->empty()) throw UsageError("--voices-dir: не указана папка");
        p.voicesDir = fs::absolute(*d).string();
    }
}

void applyRoleVoiceOptions(const Args& a, conv::JobParameters& p) {
    // Parsing serves only to check the id and obtain the reason for a refusal; the text itself is
    // what gets stored.
    auto voiceId = [](const char* option, const std::string& text) {
        std::string why;
        if (!conv::parseVoiceId(text, &why)) throw UsageError(std::string(option) + ": " + why);
        return text;
    };
    if (auto v = a.value("--voice")) {
        // Digits alone mean a list number, while anything else, the empty string included, goes to
        // the id parser.
        if (!v->empty() && v->find_first_not_of("0123456789") == std::string::npos) {
            // A number of the eSpeak list, as before voices had ids: every role speaks it.
            p.voice =
                parseIntInRange("--voice", *v, conv::kVoiceRange.min, conv::kVoiceRange.max) - 1;
            // Role ids left from the settings file are emptied so that they do not stand beside
            // the number just chosen.
            p.narrationVoice.clear();
            p.characterVoice.clear();
            p.authorVoice.clear();
        } else {
            p.narrationVoice = p.characterVoice = p.authorVoice = voiceId("--voice", *v);
        }
    }
    // Applied after --voice whatever the order on the command line, so a role's own option
    // replaces the common voice: --voice piper:ru_RU-irina-medium with --character-voice espeak:ru
    // changes only the character.
    if (auto v = a.value("--narration-voice")) p.narrationVoice = voiceId("--narration-voice", *v);
    if (auto v = a.value("--character-voice")) p.characterVoice = voiceId("--character-voice", *v);
    if (auto v = a.value("--author-voice")) p.authorVoice = voiceId("--author-voice", *v);
}

void tellSettingsEncoder(const Args& a, const conv::JobParameters& p, std::ostream& err) {
    // An encoder given on the command line replaced the file's, and without --settings no file
    // named one, so both cases end here.
    if (p.encoderPath.empty() || a.has("--encoder") || !a.has("--settings")) return;
    const conv::EncoderCheck c =
        conv::checkEncoder(p.encoderPath, conv::EncoderSource::SettingsFile);
    if (c.needsConsent) err << conv::settingsEncoderNotice(c) << "\n";
}

// `s` is a copy, so the changes made for saving do not reach the caller's settings. `p` replaces
// the whole job part, which makes the file hold the values after the command line was applied.
void saveSettingsOption(const Args& a, settings::Settings s, const conv::JobParameters& p) {
    auto file = a.value("--save-settings");
    if (!file) return;
    s.job = p;
    // The saved choice of an M4B book is what this command line asked for.
    s.job.buildM4b = a.flag("--m4b");
    s.encoderFolder.clear();
    s.encoderFile.clear();
    settings::saveSettings(*file, s);
}

}  // namespace vocarta::cli
