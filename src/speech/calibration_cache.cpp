/*
 * Keeps measured pitch and rate curves of eSpeak voices on disk, so that a voice is measured again
 * only when no valid file answers for it. A text key describes what the measurement depends on:
 * engine version, data files, voice, variant and sample rate. The key's hash goes into the file
 * name and the key itself opens the file, followed by the points and a checksum. Loading accepts a
 * file only when the key, the checksum, the layout and the plausibility of the figures all hold.
 * Every failure, in reading or writing, ends in measuring and not in an error.
 */
#include "speech/calibration_cache.h"

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>

#include "text/fnv_hash.h"

namespace fs = std::filesystem;

namespace vocarta::speech {
namespace {

constexpr std::size_t kMaxFileSize = 64 * 1024;  // a file is well under 2 KB

// The whole file when it is a regular file of at most kMaxFileSize bytes. The size is
// looked at before anything is read: a huge file (a damaged cache) costs nothing.
bool readSmallFile(const fs::path& path, std::string& out) {
    out.clear();
    std::error_code ec;
    // Checked before opening, so that a pipe or a device is not opened at all. Should the path
    // change in between, O_NONBLOCK keeps the open from waiting on a pipe, and fstat below judges
    // the file really opened.
    if (!fs::is_regular_file(path, ec)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize;
    // Never more than the limit, even when the file grows while it is read.
    char buf[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file and a success; a negative count is a read error, and the
        // part already read is then discarded below.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
        // Tested after each block, so a growing file can exceed the limit by at most one buffer
        // before it is refused.
        ok = out.size() <= kMaxFileSize;
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

// "size mtime-in-nanoseconds" of a data file (links followed), or "none".
std::string stamp(const fs::path& path) {
    struct stat st {};
    // A missing file gives "none" instead of an error, so a file that appears later changes the
    // key just as a modified one does.
    if (::stat(path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
           std::to_string(st.st_mtim.tv_nsec);
}

// "length hash" of a small file's content, or "none".
std::string contentHash(const fs::path& path) {
    std::string body;
    if (!readSmallFile(path, body)) return "none";
    return std::to_string(body.size()) + " " + text::fnv1aHex(body);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// eSpeak's file of the language voice `name` ("ru" -> lang/zle/ru, "ru-lv" -> ru-LV).
fs::path voiceFile(const fs::path& data, const std::string& name) {
    // Names are compared without case, since the voice is asked for as "ru-lv" while the file is
    // "ru-LV". The first match wins, "lang" before "voices"; an empty path means not found, and
    // calibrationKey then gives no key.
    const std::string wanted = lower(name);
    std::error_code ec;
    for (const char* folder : {"lang", "voices"}) {
        fs::recursive_directory_iterator it(data / folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (it->path().filename().string().size() != wanted.size()) continue;
            if (lower(it->path().filename().string()) != wanted) continue;
            std::error_code fileEc;
            if (it->is_regular_file(fileEc)) return it->path();
        }
        // An unreadable or absent first folder must not end the search: the loop above runs only
        // while ec is clear.
        ec.clear();
    }
    return {};
}

// The dictionary a voice file names ("dictionary ru"), else its language without region.
std::string dictionaryOf(const std::string& voiceText, const std::string& language) {
    std::istringstream in(voiceText);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, value;
        if (words >> word >> value && word == "dictionary") return value;
    }
    // "ru-lv" becomes "ru"; a name without a hyphen stays whole, because find then returns npos.
    return language.substr(0, language.find('-'));
}

bool readInt(const std::string& s, int& v) {
    // The whole string must be the number: "12a", " 12" and an empty string are refused, as
    // from_chars neither skips blanks nor has to reach the end by itself.
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

// The last line of every file: a checksum of all the bytes before it, so that a file edited
// by hand (or damaged in the middle) is told from one this program wrote.
std::string checksumLine(const std::string& body) {
    return "checksum " + text::fnv1aHex(body) + "\n";
}

// The file without its checksum line; nothing when that line is missing or wrong.
std::optional<std::string> verifiedBody(const std::string& text) {
    constexpr std::size_t kLine = 9 + 16 + 1;  // "checksum " + 16 hex digits + "\n"
    // The checksum line has a fixed length of 26 bytes, so the body is found by cutting from the
    // end, without searching. A shorter text, such as the empty one of a failed load, stops here.
    if (text.size() < kLine) return std::nullopt;
    std::string body = text.substr(0, text.size() - kLine);
    if (text.compare(body.size(), kLine, checksumLine(body)) != 0) return std::nullopt;
    return body;
}

// The point lines of a file written for `key`: "points N", N lines, "end". Empty when
// anything differs.
std::optional<std::vector<std::vector<std::string>>> pointLines(const std::string& text,
                                                                const std::string& key,
                                                                std::size_t fields) {
    const std::optional<std::string> body = verifiedBody(text);
    // The full key is compared, not just its hash in the file name, so two keys with the same hash
    // cannot take each other's figures. The body must be longer than the key, as the points follow
    // it.
    if (key.empty() || !body || body->size() <= key.size() ||
        body->compare(0, key.size(), key) != 0)
        return std::nullopt;
    std::istringstream in(body->substr(key.size()));
    std::string line, word;
    int count = 0;
    if (!std::getline(in, line)) return std::nullopt;
    {
        std::istringstream head(line);
        std::string n, extra;
        // Reading one more word has to fail: "points 5" passes, "points 5 x" does not.
        if (!(head >> word >> n) || word != "points" || (head >> extra) || !readInt(n, count))
            return std::nullopt;
    }
    // A single point has no slope to check against a neighbour, and the upper bound limits the
    // rows read for a wrong count.
    if (count < 2 || count > 64) return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < count; ++i) {
        if (!std::getline(in, line) || in.eof()) return std::nullopt;  // each line ends
        std::istringstream row(line);
        std::vector<std::string> values;
        while (row >> word) values.push_back(word);
        if (values.size() != fields) return std::nullopt;
        rows.push_back(std::move(values));
    }
    // getline sets eof when the text stops before a line break, so "end" counts only as a complete
    // line; the peek below then refuses anything after it.
    if (!std::getline(in, line) || line != "end" || in.eof()) return std::nullopt;
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return rows;
}

// A setting is one of those measured, each later than the one before.
template <std::size_t N>
bool nextSetting(const int (&settings)[N], int setting, int& last) {
    // Settings may be left out but not invented, repeated or put out of order. `last` moves only
    // on success; the parsers start it at -1, so that a setting of 0 can come first.
    if (std::find(std::begin(settings), std::end(settings), setting) == std::end(settings))
        return false;
    if (setting <= last) return false;
    last = setting;
    return true;
}

// What eSpeak's voices can measure. Every Russian voice with every variant (eSpeak's and
// ours) measures 65-355 Hz, a level of 1950-6230, a pitch that rises 1.05-1.13 times and a
// level 1.01-1.13 times per ten pitch settings, 0.83-1.02 words a minute per unit of rate
// and 0.69-0.94 more per unit more: a file outside these bounds, with room to spare, holds
// figures no measurement gave (edited with a new checksum, or written by a broken run).
constexpr double kMinHz = 45, kMaxHz = 500;
constexpr double kMinLevel = 800, kMaxLevel = 16000;
constexpr double kMinPitchRise = 1.015, kMaxPitchRise = 1.3;  // per ten settings
constexpr double kMinLevelRise = 0.8, kMaxLevelRise = 1.3;    // per ten settings
constexpr double kMinWpmPerRate = 0.6, kMaxWpmPerRate = 1.4;
constexpr double kMinRateSlope = 0.4, kMaxRateSlope = 1.4;

bool plausiblePitch(const PitchCurve::Point& p, const PitchCurve::Point* before) {
    if (p.hz < kMinHz || p.hz > kMaxHz || p.level < kMinLevel || p.level > kMaxLevel) return false;
    if (!before) return true;
    // Points need not be ten settings apart, so the rise is brought to that step by a root. From
    // 100 Hz at 40 to 121 Hz at 60, tens is 2 and the rise is 1.21 to the power 1/2 = 1.1, which
    // is accepted. The parser has already made sure that the setting grew and that the earlier
    // figures are above zero, so neither division fails.
    const double tens = (p.setting - before->setting) / 10.0;
    const double rise = std::pow(p.hz / before->hz, 1 / tens);
    const double levelRise = std::pow(p.level / before->level, 1 / tens);
    return rise >= kMinPitchRise && rise <= kMaxPitchRise && levelRise >= kMinLevelRise &&
           levelRise <= kMaxLevelRise;
}

bool plausibleRate(int rate, double wpm, const std::pair<int, double>* before) {
    // At rate 200 the speed must lie within 120 and 280 words a minute. After a point of 90 at
    // rate 100, a speed of 170 gives a slope of 80 / 100 = 0.8 and passes.
    if (wpm < kMinWpmPerRate * rate || wpm > kMaxWpmPerRate * rate) return false;
    if (!before) return true;
    const double slope = (wpm - before->second) / (rate - before->first);
    return slope >= kMinRateSlope && slope <= kMaxRateSlope;
}

// Writes a temporary file beside the target and renames it over, so a reader meets the old file or
// the complete new one. Failures are silent: the caller already has its curve and loses only the
// saving of time.
void storeText(const std::string& folder, const std::string& file, const std::string& text) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return;
    // The process id separates running programs, and the atomic counter separates threads and
    // successive writes within one.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = file + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A name already taken, perhaps left by an ended process with the same id, is worth
        // another try with the next number; any other error would come back.
        if (fd < 0 && errno != EEXIST) return;
    }
    if (fd < 0) return;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write may take fewer bytes than asked, so `done` advances by what was written. Zero
        // counts as failure, otherwise the loop could repeat forever.
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. The calls stand before `&& ok` so that the descriptor is closed even after
    // a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) ::unlink(temp.c_str());
}

std::string loadText(const std::string& file) {
    std::string text;
    if (file.empty() || !readSmallFile(file, text)) return {};
    return text;
}

CalibrationSource espeakSource(const std::string& voice, int sampleRate) {
    const char* data = nullptr;
    const char* version = espeak_Info(&data);
    // Null answers become empty strings; with an empty data folder calibrationKey returns no key,
    // and nothing is cached.
    return {version ? version : "", data ? data : "", voice, sampleRate};
}

}  // namespace

std::string calibrationNumber(double v) {
    // to_chars writes the shortest text that reads back as the same double and ignores the locale,
    // so a decimal comma cannot get into the file. 64 bytes hold any double in that form.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool readCalibrationNumber(const std::string& s, double& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    // from_chars also accepts "nan" and "inf". NaN has to be stopped here, because it would slip
    // through the range checks: every < and > with it is false.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// Builds the text that decides whether a stored curve still applies. An empty result means the
// voice cannot be described with certainty, and it makes both loading and storing do nothing.
std::string calibrationKey(const CalibrationSource& source, const std::string& kind) {
    if (source.dataFolder.empty() || source.voice.empty()) return {};
    // A line break in a name would make the key's lines ambiguous.
    for (const std::string* s : {&source.engineVersion, &source.dataFolder, &source.voice, &kind})
        if (s->find('\n') != std::string::npos) return {};
    const fs::path data = source.dataFolder;
    std::error_code ec;
    // Our private data folder links to the system's: the key names where the data is.
    fs::path real = fs::canonical(data / "phondata", ec);
    if (ec) return {};
    // "ru+f2" splits into the language "ru" and the variant "f2"; without a plus, find returns
    // npos, the language is the whole name and the variant is empty.
    const std::string language = source.voice.substr(0, source.voice.find('+'));
    const std::string variant =
        source.voice.size() > language.size() ? source.voice.substr(language.size() + 1) : "";
    const fs::path voicePath = voiceFile(data, language);
    std::string voiceText;
    if (voicePath.empty() || !readSmallFile(voicePath, voiceText)) return {};

    // Each line ends with a line break and the order is fixed, as the key is compared byte for
    // byte. Any change of wording here makes all stored files miss.
    std::string key = "vocarta voice calibration\n";
    key += "format " + std::to_string(kCalibrationFormat) + "\n";
    key += "kind " + kind + "\n";
    key += "espeak " + source.engineVersion + "\n";
    key += "data " + real.parent_path().string() + "\n";
    for (const char* f : {"phondata", "phontab", "phonindex", "intonations"})
        key += std::string(f) + " " + stamp(data / f) + "\n";
    const std::string dict = dictionaryOf(voiceText, language) + "_dict";
    key += "dictionary " + dict + " " + stamp(data / dict) + "\n";
    key += "voice " + source.voice + "\n";
    // The voice and variant files are small and go in by content, so a new date alone does not
    // force a measurement; the phoneme and dictionary files above go in by size and time, without
    // being read.
    key += "voice-file " + voicePath.lexically_relative(data).string() + " " +
           std::to_string(voiceText.size()) + " " + text::fnv1aHex(voiceText) + "\n";
    if (!variant.empty())
        key += "variant-file " + contentHash(data / "voices" / "!v" / variant) + "\n";
    key += "sample-rate " + std::to_string(source.sampleRate) + "\n";
    return key;
}

// The key ends with a line break, so "points" starts a line of its own. The checksum is taken
// last, over key, points and "end" together; pointLines reads exactly this layout, so the two must
// change together.
std::string serialiseCalibration(const std::string& key, const PitchCurve& curve) {
    std::string out = key + "points " + std::to_string(curve.points.size()) + "\n";
    for (const PitchCurve::Point& p : curve.points)
        out += std::to_string(p.setting) + " " + calibrationNumber(p.hz) + " " +
               calibrationNumber(p.level) + "\n";
    out += "end\n";
    return out + checksumLine(out);
}

std::string serialiseCalibration(const std::string& key, const RateCurve& curve) {
    std::string out = key + "points " + std::to_string(curve.points.size()) + "\n";
    for (const auto& [rate, wpm] : curve.points)
        out += std::to_string(rate) + " " + calibrationNumber(wpm) + "\n";
    out += "end\n";
    return out + checksumLine(out);
}

std::optional<PitchCurve> parsePitchCalibration(const std::string& text, const std::string& key) {
    auto rows = pointLines(text, key, 3);
    if (!rows) return std::nullopt;
    PitchCurve curve;
    int last = -1;
    for (const auto& r : *rows) {
        PitchCurve::Point p{};
        if (!readInt(r[0], p.setting) || !nextSetting(kPitchSettings, p.setting, last) ||
            !readCalibrationNumber(r[1], p.hz) || !readCalibrationNumber(r[2], p.level))
            return std::nullopt;
        // Each point is judged against the one accepted before it, the first by its own bounds
        // alone. One bad row rejects the whole file, as a curve with a gap would pass for a
        // measured one.
        if (!plausiblePitch(p, curve.points.empty() ? nullptr : &curve.points.back()))
            return std::nullopt;
        curve.points.push_back(p);
    }
    return curve;
}

std::optional<RateCurve> parseRateCalibration(const std::string& text, const std::string& key) {
    auto rows = pointLines(text, key, 2);
    if (!rows) return std::nullopt;
    RateCurve curve;
    int last = -1;
    for (const auto& r : *rows) {
        int rate = 0;
        double wpm = 0;
        // The same order of checks as for pitch: plausibleRate divides by the difference of the
        // rates, which nextSetting has made positive.
        if (!readInt(r[0], rate) || !nextSetting(kRateSettings, rate, last) ||
            !readCalibrationNumber(r[1], wpm))
            return std::nullopt;
        if (!plausibleRate(rate, wpm, curve.points.empty() ? nullptr : &curve.points.back()))
            return std::nullopt;
        curve.points.emplace_back(rate, wpm);
    }
    return curve;
}

// An empty folder is the sign for "no cache". The switch is on for any value not beginning with 0,
// so "1" and "no" both turn caching off, while "0" or an empty value leaves it on. Relative paths
// are passed over, since the cache would otherwise depend on the current directory.
CalibrationCache CalibrationCache::fromEnvironment() {
    if (const char* off = std::getenv("VOCARTA_NO_CALIBRATION_CACHE"); off && *off && *off != '0')
        return CalibrationCache("");
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return CalibrationCache(std::string(xdg) + "/vocarta");
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return CalibrationCache(std::string(home) + "/.cache/vocarta");
    return CalibrationCache("");
}

std::string CalibrationCache::fileFor(const std::string& kind, const std::string& key) const {
    if (m_folder.empty() || key.empty()) return {};
    std::string voice;
    // The blank in the marker keeps "voice-file" from matching. The search for the end starts at
    // `at` + 1 to step over the marker's own line break: with `at` = 100 and "ru+f2", the name
    // starts at 107, the break is at 112, and the length is 112 - 100 - 7 = 5.
    const std::string marker = "\nvoice ";
    if (std::size_t at = key.find(marker); at != std::string::npos)
        voice = key.substr(at + marker.size(), key.find('\n', at + 1) - at - marker.size());
    // "ru+f2" becomes "ru_f2", and a slash cannot lead into another folder. Names that become
    // equal this way still get different files through the hash of the key.
    for (char& c : voice)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    return m_folder + "/" + kind + "-" + voice + "-" + text::fnv1aHex(key) + ".txt";
}

std::optional<PitchCurve> CalibrationCache::loadPitch(const std::string& key) const {
    // An empty key needs no test of its own: it gives an empty file name, then an empty text,
    // which the parser refuses.
    return parsePitchCalibration(loadText(fileFor("pitch", key)), key);
}

std::optional<RateCurve> CalibrationCache::loadRate(const std::string& key) const {
    return parseRateCalibration(loadText(fileFor("rate", key)), key);
}

void CalibrationCache::store(const std::string& key, const PitchCurve& curve) const {
    std::string file = fileFor("pitch", key);
    std::string text = serialiseCalibration(key, curve);
    // The text goes through the loader's own parser first, so a curve that loading would refuse is
    // not written. pitchCurve still returns such a curve, and it is measured again the next time.
    if (!file.empty() && parsePitchCalibration(text, key)) storeText(m_folder, file, text);
}

void CalibrationCache::store(const std::string& key, const RateCurve& curve) const {
    std::string file = fileFor("rate", key);
    std::string text = serialiseCalibration(key, curve);
    if (!file.empty() && parseRateCalibration(text, key)) storeText(m_folder, file, text);
}

PitchCurve CalibrationCache::pitchCurve(const std::string& key,
                                        const std::function<PitchCurve()>& measure) const {
    // No lock is held: two programs missing the same file both measure, and the later rename wins.
    // If `measure` throws, nothing is stored.
    if (auto cached = loadPitch(key)) return *cached;
    PitchCurve curve = measure();
    store(key, curve);
    return curve;
}

RateCurve CalibrationCache::rateCurve(const std::string& key,
                                      const std::function<RateCurve()>& measure) const {
    if (auto cached = loadRate(key)) return *cached;
    RateCurve curve = measure();
    store(key, curve);
    return curve;
}

PitchCurve cachedPitchCurve(const std::string& voice, int sampleRate,
                            const std::function<PitchCurve()>& measure) {
    const CalibrationCache cache = CalibrationCache::fromEnvironment();
    // Without a cache folder the key is not built, which spares the walk through eSpeak's data
    // folders.
    if (cache.folder().empty()) return measure();
    return cache.pitchCurve(calibrationKey(espeakSource(voice, sampleRate), "pitch"), measure);
}

RateCurve cachedRateCurve(const std::string& voice, int sampleRate,
                          const std::function<RateCurve()>& measure) {
    const CalibrationCache cache = CalibrationCache::fromEnvironment();
    if (cache.folder().empty()) return measure();
    // "rate" is part of the key as well as of the file name, so a pitch file cannot answer for a
    // rate curve of the same voice.
    return cache.rateCurve(calibrationKey(espeakSource(voice, sampleRate), "rate"), measure);
}

}  // namespace vocarta::speech
