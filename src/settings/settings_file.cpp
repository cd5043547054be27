/*
 * Reads and writes the settings file, a cp1251 text with one "key =value" line per setting. The
 * table in rows() ties each line number and key to an accessor for its field, and defaults,
 * loading and saving all walk that table. Loading goes by a line's position: readSettings first
 * refuses a file that is unreadable, too large or shifted, leaving the settings as they were, and
 * then takes the lines one by one, reporting the bad ones. saveSettings works on a copy and builds
 * every line before it writes, so a refused value leaves the old file untouched.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <charconv>
#include <filesystem>

#include "conversion/voice_id.h"
#include "library/picker.h"
#include "text/cp1251.h"
#include "text/error.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/plural.h"
#include "text/shown_text.h"

namespace fs = std::filesystem;

namespace vocarta::settings {

using conversion::IntRange;
using conversion::JobParameters;
using Kind = SettingsLine::Kind;

namespace {

// A table row with the field it reads and writes. Exactly one accessor is set.
struct Row {
    SettingsLine meta;
    // The kind decides which accessor the switches below call, with no null check: Number uses
    // number, Check uses check, Voice uses voice, and the remaining kinds use text. A row whose
    // kind and accessor disagree would call a null pointer.
    std::string& (*text)(Settings&) = nullptr;
    int& (*number)(Settings&) = nullptr;
    bool& (*check)(Settings&) = nullptr;
    std::optional<int>& (*voice)(Settings&) = nullptr;
};

// For kinds whose range is not consulted. The voice number is one of them: it is tested against
// conversion::kVoiceRange instead.
constexpr IntRange kNoRange{0, 0};
// readSettings also accepts 2 for a check box, before it looks at this range.
constexpr IntRange kCheckRange{0, 1};

// The rows must stay in line order without gaps: readSettings looks for a row's text at index line
// - 1, displacedLine pairs rows and lines by index, and saveSettings writes in table order. A new
// setting therefore goes at the end, since a row put in the middle would change the meaning of
// every later line in files already saved.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {{1, "Рабочий дисковод =", Kind::Drive, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.workDrive; }},
        {{2, "Рабочий каталог =", Kind::Folder, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.job.workFolder; }},
        {{3, "Дисковод словаря =", Kind::Drive, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.dictionaryDrive; }},
        {{4, "Каталог словаря =", Kind::Folder, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.dictionaryFolder; }},
        {{5, "Словарь =", Kind::FileName, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.dictionaryFile; }},
        {{6, "Дисковод Lame =", Kind::Drive, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.encoderDrive; }},
        {{7, "Каталог Lame =", Kind::Folder, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.encoderFolder; }},
        {{8, "Lame.exe =", Kind::FileName, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.encoderFile; }},
        {{9, "Параметры Lame =", Kind::Text, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.job.encoderOptions; }},
        {{10, "Дисковод библиотеки =", Kind::Drive, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.libraryDrive; }},
        {{11, "Каталог библиотеки =", Kind::Folder, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.libraryFolder; }},
        {{12, "Размер кусочков =", Kind::Number, 15, conversion::kChunkMinutesRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.chunkMinutes; }},
        {{13, "Скорость речи повествования =", Kind::Number, 136, conversion::kSpeedRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.narrationSpeed; }},
        {{14, "Скорость речи персонажа =", Kind::Number, 150, conversion::kSpeedRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.speechSpeed; }},
        {{15, "Скорость речи от автора =", Kind::Number, 136, conversion::kSpeedRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.authorSpeed; }},
        {{16, "Высота речи повествования =", Kind::Number, 100, conversion::kPitchRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.narrationPitch; }},
        {{17, "Высота речи персонажа =", Kind::Number, 130, conversion::kPitchRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.speechPitch; }},
        {{18, "Высота речи от автора =", Kind::Number, 90, conversion::kPitchRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.authorPitch; }},
        {{19, "Пауза в конце абзаца =", Kind::Number, 500, conversion::kPauseRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.paragraphPause; }},
        {{20, "Обрезать хвосты =", Kind::Check, 1, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.trimTails; }},
        // One blank between the words here, three in the check box caption.
        {{21, "Единым файлом =", Kind::Check, 0, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.textOnly; }},
        {{22, "Номер голоса =", Kind::Voice, 0, kNoRange},
         nullptr,
         nullptr,
         nullptr,
         [](Settings& s) -> std::optional<int>& { return s.job.voice; }},
        {{23, "Сворачивать при работе =", Kind::Check, 0, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.minimise; }},
        {{24, "Выключать =", Kind::Check, 0, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.shutDown; }},
        {{25, "Удалять WAV =", Kind::Check, 1, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.deleteWav; }},
        {{26, "Удалять TXT =", Kind::Check, 1, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.deleteTxt; }},
        // Ours only, optional: a 26-line file lacks it and the value is kept.
        {{27, "Потоков кодировщика =", Kind::Number, 1, conversion::kJobsRange},
         nullptr,
         [](Settings& s) -> int& { return s.job.jobs; }},
        {{28, "Читать числа и сокращения =", Kind::Check, 1, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.normalise; }},
        {{29, "Объявлять фрагменты =", Kind::Check, 1, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.announceChunks; }},
        // The voice of each role by its id; blank: the voice number of line 22 speaks.
        {{30, "Голос повествования =", Kind::VoiceId, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.job.narrationVoice; }},
        {{31, "Голос персонажа =", Kind::VoiceId, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.job.characterVoice; }},
        {{32, "Голос от автора =", Kind::VoiceId, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.job.authorVoice; }},
        {{33, "Папка голосов =", Kind::VoicesFolder, 0, kNoRange},
         [](Settings& s) -> std::string& { return s.job.voicesDir; }},
        {{34, "Собирать M4B =", Kind::Check, 0, kCheckRange},
         nullptr,
         nullptr,
         [](Settings& s) -> bool& { return s.job.buildM4b; }},
    };
    return table;
}

// A value without the blanks around it.
std::string trimmedValue(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    // Something other than a blank exists here, so the second search succeeds too: for "  ab " b
    // is 2, the last is 3, and the length is 3 - 2 + 1 = 2.
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// Plain decimal whole number; blanks around it are tolerated as a number box would.
bool parseNumber(const std::string& text, int& out) {
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars skips no blanks and takes no plus sign, and it reports a number too big for int
    // as an error. " 15 " gives 15. "12x" stops at the x, so p is not last and the text is
    // refused, though out already holds 12: use out only after true.
    auto [p, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && p == last;
}

std::string lineName(int line, const char* key) {
    std::string k = key;
    if (k.size() >= 2 && k.compare(k.size() - 2, 2, " =") == 0) k.resize(k.size() - 2);
    return "строка " + std::to_string(line) + " («" + k + "»)";
}

// Whether `raw` begins with `key` (UTF-8, ending with " ="): the text before its first
// "=" is the key's, blanks aside.
bool carriesKey(const std::string& raw, std::size_t eq, const char* key) {
    // eq is the place of the first "=" in raw, found by the caller; a line without one carries no
    // key.
    if (eq == std::string::npos) return false;
    auto trimmed = [](std::string t) {
        const std::size_t b = t.find_first_not_of(' ');
        if (b == std::string::npos) return std::string();
        return t.substr(b, t.find_last_not_of(' ') - b + 1);
    };
    // The table's keys are UTF-8 and raw is cp1251, so the key is converted before the bytes are
    // compared. Its "=" is dropped because the part of raw compared stops before that sign.
    std::string k = text::cp(key);
    if (!k.empty() && k.back() == '=') k.pop_back();
    return trimmed(raw.substr(0, eq)) == trimmed(k);
}

// The key of a settings line, blanks aside: the text before its first "=" (cp1251).
std::string keyOf(const std::string& raw) {
    // A line without "=" and one with only spaces before it both give an empty key, which
    // displacedLine takes for no key at all. Table keys can be passed too once converted, because
    // they end with "=".
    const std::size_t eq = raw.find('=');
    if (eq == std::string::npos) return {};
    const std::string k = raw.substr(0, eq);
    const std::size_t b = k.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return k.substr(b, k.find_last_not_of(' ') - b + 1);
}

// The first line that carries the key of another line, as every line after a deleted,
// doubled or inserted one does: its value is meant for another control, and so may be
// every other value of the file. A key the table does not know (renamed by hand, or
// none at all) is no sign of that: such a line loads by its position.
std::string displacedLine(const std::vector<std::string>& lines, const std::string& path) {
    const auto& table = rows();
    for (std::size_t i = 0; i < lines.size() && i < table.size(); ++i) {
        const std::string key = keyOf(lines[i]);
        if (key.empty()) continue;
        for (const auto& other : table) {
            // A line that carries its own key is in its place, so its own row is left out of the
            // comparison.
            if (other.meta.line == table[i].meta.line) continue;
            if (keyOf(text::cp(other.meta.key)) != key) continue;
            return "Файл настроек «" + path +
                   "» повреждён, ничего из него не загружено: " + "в строке " +
                   std::to_string(i + 1) + " стоит «" + text::cp1251ToUtf8(key) +
                   " =» — ключ строки " + std::to_string(other.meta.line) +
                   ", а на этом месте должен быть «" + table[i].meta.key +
                   "» (строка пропущена, повторена или вставлена лишняя, " +
                   "и значения сдвинулись)";
        }
    }
    return {};
}

std::string encoderFolderOf(const Settings& s) {
    if (s.job.encoderPath.empty()) return s.encoderFolder;
    fs::path p(s.job.encoderPath);
    return p.has_parent_path() ? p.parent_path().string() : s.encoderFolder;
}

std::string encoderFileOf(const Settings& s) {
    if (s.job.encoderPath.empty()) return s.encoderFile;
    return fs::path(s.job.encoderPath).filename().string();
}

std::string joinPath(const std::string& folder, const std::string& file) {
    // Without a file name there is no path, even when a folder is set: the folder alone must not
    // pass for a chosen file.
    if (file.empty()) return {};
    if (folder.empty()) return file;
    return (fs::path(folder) / file).string();
}

}  // namespace

// The table without its accessors, for callers that need only the lines. It is copied once on
// first use, so the reference stays valid and does not change.
const std::vector<SettingsLine>& settingsTable() {
    static const std::vector<SettingsLine> meta = [] {
        std::vector<SettingsLine> v;
        for (const auto& r : rows()) v.push_back(r.meta);
        return v;
    }();
    return meta;
}

std::string Settings::dictionaryPath() const {
    return joinPath(dictionaryFolder, dictionaryFile);
}

Settings defaultSettings(const std::string& currentDir) {
    std::error_code ec;
    // The error_code form yields an empty path when the current folder cannot be read, instead of
    // throwing.
    std::string dir = currentDir.empty() ? fs::current_path(ec).string() : currentDir;
    std::string drive = library::driveOf(dir);
    Settings s;
    for (const auto& r : rows()) {
        switch (r.meta.kind) {
            case Kind::Drive:
                r.text(s) = drive;
                break;
            case Kind::Folder:
                r.text(s) = dir;
                break;
            case Kind::FileName:
                r.text(s).clear();
                break;
            case Kind::Text:
                r.text(s) = conversion::kDefaultEncoderOptions;
                break;
            case Kind::Voice:
                // The default is voice number 0, which is not the same as no number: an empty
                // value in the file loads as nullopt.
                r.voice(s) = 0;
                break;
            case Kind::VoiceId:
            case Kind::VoicesFolder:
                r.text(s).clear();
                break;
            case Kind::Number:
                r.number(s) = r.meta.defaultValue;
                break;
            case Kind::Check:
                r.check(s) = r.meta.defaultValue != 0;
                break;
        }
    }
    // encoderPath has no row, so the loop does not reach it. It is emptied to agree with the
    // encoder's file name, which the loop has cleared.
    s.job.encoderPath.clear();
    return s;
}

// The same load for callers that need only the messages; the applied flag is dropped. Warnings are
// added after those already in the vector, and a null pointer discards them.
std::vector<std::string> loadSettings(const std::string& path, Settings& s,
                                      std::vector<std::string>* warnings) {
    SettingsLoad load = readSettings(path, s);
    if (warnings) warnings->insert(warnings->end(), load.warnings.begin(), load.warnings.end());
    return std::move(load.problems);
}

// Until load.applied is set, every return leaves s as it was. After that each line stands alone: a
// bad value is reported and the following lines still load, so applied can be true while problems
// is not empty.
SettingsLoad readSettings(const std::string& path, Settings& s) {
    SettingsLoad load;
    std::vector<std::string>& problems = load.problems;
    std::vector<std::string> ignored;
    std::error_code ec;
    // Anything but a regular file is refused before it is opened, since reading a pipe or a device
    // might block or never end.
    if (!fs::is_regular_file(path, ec)) {
        problems.push_back(
            fs::is_directory(path, ec) ? "«" + path + "» — это папка, а не файл настроек"
            : fs::exists(path, ec)
                ? "«" + path +
                      "» — не обычный файл (устройство, канал или сокет), а не файл настроек"
                : "Файл настроек «" + path + "» не найден");
        return load;
    }
    std::vector<std::string> lines;
    try {
        // Sized up before a byte is read: a huge file (or one long line) held in memory
        // would take the program down instead of being refused.
        const std::uint64_t size = text::fileSize(path);
        if (size > kMaxSettingsFileBytes) {
            problems.push_back(
                "Файл настроек «" + path + "» не загружен: в нём " +
                text::countRu(static_cast<std::int64_t>(size), "байт", "байта", "байт") +
                ", а файл настроек занимает несколько килобайт (не больше " +
                std::to_string(kMaxSettingsFileBytes / 1024 / 1024) + " МБ)");
            return load;
        }
        text::LineReader reader(path);
        std::string line;
        // Reading stops after as many lines as the table has; whatever follows them is neither
        // loaded nor checked.
        const std::size_t wanted = rows().size();
        while (lines.size() < wanted && reader.next(line)) {
            if (line.size() > kMaxSettingsLineBytes) {
                problems.push_back("Файл настроек «" + path + "» не загружен: строка " +
                                   std::to_string(lines.size() + 1) + " длиннее " +
                                   text::countRu(static_cast<std::int64_t>(kMaxSettingsLineBytes),
                                                 "байта", "байт", "байт") +
                                   " — в файле настроек таких строк не бывает");
                return load;
            }
            lines.push_back(line);
        }
    } catch (const Error& e) {
        problems.push_back(std::string("Не удалось прочитать файл настроек: ") + e.what());
        return load;
    }
    // This has to come before the first change to s. In a shifted file many values would still
    // look valid in the wrong field, so checking them one by one would not reveal the damage.
    if (std::string damage = displacedLine(lines, path); !damage.empty()) {
        problems.push_back(damage);
        return load;
    }
    load.applied = true;
    // A role without its voice line (an older file) or with a blank one speaks with the
    // voice number of line 22, whatever voice was chosen before this load.
    for (const auto& r : rows())
        if (r.meta.kind == Kind::VoiceId) r.text(s).clear();
    // A short file is reported but still applied: the lines it has are loaded, and the fields of
    // the absent ones keep their values, apart from the voice ids cleared above.
    if (static_cast<int>(lines.size()) < kSettingsLines)
        problems.push_back(
            "В файле настроек «" + path + "» " +
            text::countRu(static_cast<std::int64_t>(lines.size()), "строка", "строки", "строк") +
            " вместо " + std::to_string(kSettingsLines) + "; строки с " +
            std::to_string(lines.size() + 1) + " по " + std::to_string(kSettingsLines) +
            " не загружены");

    for (const auto& r : rows()) {
        // Line numbers count from 1 and the vector from 0. The rows are in line order, so the
        // first one past the end means that the rest are absent too.
        std::size_t index = static_cast<std::size_t>(r.meta.line - 1);
        if (index >= lines.size()) break;
        const std::string& raw = lines[index];
        std::size_t eq = raw.find('=');
        // Only the first "=" separates, so «Параметры Lame =--a=b» gives "--a=b". Spaces are kept,
        // and a line without "=" is taken whole as the value of its position.
        std::string value = eq == std::string::npos ? raw : raw.substr(eq + 1);
        std::string where = lineName(r.meta.line, r.meta.key);
        // Lines past the required ones are additions other files may lack or hold
        // something else in (a comment, a blank): their value stays, at most a warning.
        // A line with its own key is ours, and a bad value there is as wrong as anywhere.
        const bool optional = r.meta.line > kSettingsLines;
        std::vector<std::string>& sink =
            optional && !carriesKey(raw, eq, r.meta.key) ? ignored : problems;
        // A blank optional line leaves its field alone. For a voice id that is the empty value set
        // before the loop.
        if (optional && value.find_first_not_of(" \t") == std::string::npos) continue;
        switch (r.meta.kind) {
            case Kind::Drive:
            case Kind::Folder:
            case Kind::FileName:
            case Kind::Text:
                r.text(s) = text::cp1251ToUtf8(value);
                break;
            case Kind::VoicesFolder:
                r.text(s) = text::cp1251ToUtf8(value);
                break;
            case Kind::VoiceId: {
                const std::string id = trimmedValue(text::cp1251ToUtf8(value));
                std::string why;
                if (conversion::parseVoiceId(id, &why))
                    r.text(s) = id;
                else
                    sink.push_back("Файл настроек, " + where + ": " + why);
                break;
            }
            case Kind::Voice: {
                // Only a truly empty value means no number: one made of spaces fails parseNumber
                // and is reported. The range's upper end is excluded, which is why the message
                // shows max - 1.
                int n = 0;
                // Parsed once, here: a number the voice list could never reach is as bad
                // as no number.
                if (value.empty())
                    r.voice(s) = std::nullopt;
                else if (parseNumber(value, n) && n >= 0 && n < conversion::kVoiceRange.max)
                    r.voice(s) = n;
                else
                    sink.push_back("Файл настроек, " + where + ": номер голоса «" +
                                   text::shownText(value) + "» — не номер голоса 0–" +
                                   std::to_string(conversion::kVoiceRange.max - 1));
                break;
            }
            case Kind::Number:
            case Kind::Check: {
                int n = 0;
                // The order of the tests matters. A check box value of 2 is picked out before the
                // range test, which ends at 1 and would refuse it; 3 is then refused, and 0 and 1
                // reach the assignment. A refused value leaves the field unchanged.
                const IntRange range = r.meta.range;
                if (!parseNumber(value, n)) {
                    sink.push_back("Файл настроек, " + where + ": «" + text::shownText(value) +
                                   "» не является числом" +
                                   (r.meta.kind == Kind::Number
                                        ? " (допустимо " + std::to_string(range.min) + "–" +
                                              std::to_string(range.max) + ")"
                                        : std::string()));
                } else if (r.meta.kind == Kind::Check && n == 2) {
                    r.check(s) = true;  // the grey state of a check box counts as on
                } else if (n < range.min || n > range.max) {
                    sink.push_back("Файл настроек, " + where + ": значение " + std::to_string(n) +
                                   " вне допустимого диапазона " + std::to_string(range.min) + "–" +
                                   std::to_string(range.max));
                } else if (r.meta.kind == Kind::Check) {
                    r.check(s) = n != 0;
                } else {
                    r.number(s) = n;
                }
                break;
            }
        }
    }
    if (lines.size() >= 8) s.job.encoderPath = joinPath(s.encoderFolder, s.encoderFile);
    for (auto& w : ignored) load.warnings.push_back(w + "; оставлено прежнее значение");
    return load;
}

// Loads the whole file but hands back only the job part. The caller's values are put over the
// defaults first, so a refused file or an absent line leaves them in p, voice ids excepted once
// the file is applied.
std::vector<std::string> loadJobParameters(const std::string& path, JobParameters& p) {
    Settings s = defaultSettings();
    s.job = p;
    auto problems = loadSettings(path, s);
    p = s.job;
    return problems;
}

// Anything at that path counts as existing, a folder included. A path that cannot be examined
// counts as absent, because exists returns false on an error.
bool voicesWithoutSettingsFile(bool rightAfterStart, const std::string& path) {
    std::error_code ec;
    return rightAfterStart && !fs::exists(path, ec);
}

void saveSettings(const std::string& path, const Settings& given) {
    Settings s = given;
    // Both calls read the original, so a set encoderPath wins over the separate folder and name,
    // which may be older.
    s.encoderFolder = encoderFolderOf(given);
    s.encoderFile = encoderFileOf(given);
    // Fill empty drives from their folders, as the drive lists would show them.
    const std::pair<std::string*, const std::string*> drives[] = {
        {&s.workDrive, &s.job.workFolder},
        {&s.dictionaryDrive, &s.dictionaryFolder},
        {&s.encoderDrive, &s.encoderFolder},
        {&s.libraryDrive, &s.libraryFolder}};
    // The pointers lead into the copy s, so the caller's settings stay unchanged. A drive that is
    // already set is not touched, even if its folder is on another one.
    for (auto& [drive, folder] : drives)
        if (drive->empty() && !folder->empty()) *drive = library::driveOf(*folder);

    std::vector<std::string> out;
    for (const auto& r : rows()) {
        std::string where = lineName(r.meta.line, r.meta.key);
        std::string value;
        switch (r.meta.kind) {
            case Kind::Drive:
            case Kind::Folder:
            case Kind::FileName:
            case Kind::Text:
                value = text::utf8ToCp1251Strict(r.text(s), "Настройки не сохранены, " + where);
                break;
            case Kind::Voice:
                // No voice number is written as an empty value, which readSettings turns back into
                // nullopt, so both states survive a save and a load.
                value = r.voice(s) ? std::to_string(*r.voice(s)) : std::string();
                break;
            case Kind::VoiceId:
                value = r.text(s);  // ASCII, checked when it was parsed
                break;
            case Kind::VoicesFolder:
                value = text::utf8ToCp1251Strict(r.text(s), "Настройки не сохранены, " + where);
                break;
            case Kind::Number:
                value = std::to_string(r.number(s));
                break;
            case Kind::Check:
                // One digit is enough, as a check box is only on or off here: a 2 that was loaded
                // as on is saved as 1.
                value.assign(1, r.check(s) ? '1' : '0');
                break;
        }
        // The kinds whose value is free text. The others were made from numbers just above and
        // cannot contain a line break.
        if (r.meta.kind == Kind::Drive || r.meta.kind == Kind::Folder ||
            r.meta.kind == Kind::FileName || r.meta.kind == Kind::Text ||
            r.meta.kind == Kind::VoicesFolder || r.meta.kind == Kind::VoiceId) {
            // A line break inside a value would shift every later line.
            if (value.find_first_of("\r\n") != std::string::npos)
                throw Error("Настройки не сохранены: " + where + " содержит перевод строки");
        }
        // The key already ends with "=" and the value follows it directly, as in «Обрезать хвосты
        // =1»; a space added here would become part of a folder or file name at the next load.
        out.push_back(text::cp(r.meta.key) + value);
    }
    try {
        text::writeLinesAtomically(path, out);
    } catch (const Error& e) {
        // Thrown again with the same opening words as the refusals above, so the user sees that
        // the save failed, whatever the cause.
        throw Error(std::string("Настройки не сохранены: ") + e.what());
    }
}

}  // namespace vocarta::settings
