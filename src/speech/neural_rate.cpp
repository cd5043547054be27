/*
 * Turns a wanted number of words per minute into the length scale at which one neural voice
 * reaches it. cachedNeuralRate() builds a key from the voice's files, looks for a curve stored
 * under it, and otherwise calls the measuring function it was given. measureNeuralRate() speaks a
 * fixed passage at several scales through a callback and notes the rate of each. lengthScaleFor()
 * takes the sentence pauses out of the wanted time and interpolates on that curve. The stored text
 * begins with the key itself, so serialiseNeuralRate() and parseNeuralRate() must change together.
 */
#include "speech/neural_rate.h"

#include <espeak-ng/speak_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "speech/calibration_cache.h"
#include "text/error.h"
#include "text/fnv_hash.h"
#include "text/line_writer.h"

namespace vocarta::speech {
namespace {

// Narrative prose with sentences and clauses, as in novels.
const std::string kRussianPassage =
    "Вечером в усадьбе зажгли лампы. Старый доктор сидел у окна и читал газету, изредка "
    "поглядывая на дорогу. Дождь шёл с утра, и по стёклам бежали мутные струйки. В соседней "
    "комнате дети играли в карты, спорили и смеялись. Хозяйка дома, полная добрая женщина, "
    "принесла самовар и поставила его на стол. Никто не ждал гостей в такую погоду. Однако "
    "около девяти часов за воротами залаяли собаки, и во двор въехала тяжёлая коляска. Из "
    "неё вышел высокий человек в мокром плаще. Он снял шляпу, поклонился и попросил "
    "позволения переночевать. Доктор отложил газету и внимательно посмотрел на незнакомца. "
    "Лицо его показалось знакомым, хотя вспомнить, где они встречались, доктор не мог. "
    "Гостя усадили к огню, налили ему чаю и подали хлеба. Он говорил мало, отвечал "
    "коротко и всё время смотрел на часы. Утром дождь перестал. Незнакомец поблагодарил "
    "хозяев, расплатился с кучером и пошёл пешком к городу, неся в руке небольшой кожаный "
    "саквояж. Доктор долго смотрел ему вслед с крыльца, пока тот не скрылся за берёзами. "
    "Потом он вернулся в кабинет, сел за стол и открыл ящик, которого не открывал много лет. "
    "Там лежала пачка писем, перевязанная выцветшей лентой, фотография молодой женщины и "
    "серебряные часы, остановившиеся в четверть пятого. Он долго смотрел на фотографию. За "
    "окном дети бегали по мокрой траве, кричали и звали собак. Старая кухарка кого-то "
    "бранила на кухне, а по дороге к мельнице медленно скрипела телега. Всё было как "
    "всегда, и всё же доктору казалось, что что-то переменилось. Он не мог бы сказать, что "
    "именно, но это чувство не оставляло его весь день, как напев, который слышал однажды "
    "и забыл.";

// The cache key holds neither the passage nor its word count, so an edit to either passage needs a
// higher kNeuralRateFormat, or curves of the old text stay in use. A passage must fit
// Windows-1251, hold no speech tags, and keep between 50 and 5000 words, or parseNeuralRate()
// refuses its curve.
const std::string kEnglishPassage =
    "In the evening the lamps were lit in the old house. The doctor sat by the window and "
    "read his paper, glancing now and then at the road. It had been raining since the "
    "morning, and muddy streams ran down the glass. In the next room the children played "
    "cards, argued and laughed. The lady of the house, a stout and kindly woman, brought in "
    "the tea and set it on the table. Nobody expected guests in such weather. But at about "
    "nine o'clock the dogs began to bark beyond the gate, and a heavy carriage drove into "
    "the yard. A tall man in a wet cloak stepped out of it. He took off his hat, bowed, and "
    "asked if he might stay the night. The doctor put his paper aside and looked at the "
    "stranger with care. His face seemed familiar, though the doctor could not remember "
    "where they had met. The guest was seated by the fire and given tea and bread. He said "
    "little, answered briefly, and kept looking at the clock."
    " In the morning the rain had stopped. The stranger thanked his hosts, paid the coachman "
    "and set off on foot towards the town, carrying a small leather bag. The doctor watched "
    "him from the porch until he disappeared behind the birches. Then he went back to his "
    "study, sat down at the desk and opened a drawer that he had not opened for many years. "
    "Inside lay a bundle of letters tied with a faded ribbon, a photograph of a young woman "
    "and a silver watch that had stopped at a quarter past four. He looked at the photograph "
    "for a long time. Outside, the children were running across the wet grass, shouting and "
    "calling the dogs. The old cook was scolding someone in the kitchen, and a cart creaked "
    "slowly along the road to the mill. Everything was as it had always been, and yet the "
    "doctor felt that something had changed. He could not have said what it was, but it "
    "stayed with him all day, like the memory of a tune that he had heard once and forgotten.";

// Size and modification time, to the nanosecond, stand for the content of a file that is not read
// here. A file that cannot be examined gives an empty string, which neuralRateKey() takes as "no
// key".
std::string fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
           std::to_string(st.st_mtim.tv_nsec);
}

// What any voice measures, with room to spare: a file outside holds figures no measuring
// gave.
constexpr double kMinScale = 0.1, kMaxScale = 5.0;
// The scale bounds also clamp what lengthScaleFor() returns; these rate bounds only filter stored
// points.
constexpr double kMinWpm = 20, kMaxWpm = 800;

}  // namespace

double sentencePauseMs(double wpm) {
    // Measured on eSpeak's Russian voice: the silence after each full stop of a passage.
    static const std::pair<double, double> kMeasured[] = {{80, 900},  {100, 720}, {140, 420},
                                                          {170, 300}, {200, 205}, {250, 105},
                                                          {300, 65},  {370, 50}};
    // Rates below the table keep its first pause. This also catches zero and negative rates before
    // they reach the logarithm.
    if (wpm <= kMeasured[0].first) return kMeasured[0].second;
    for (std::size_t i = 1; i < std::size(kMeasured); ++i) {
        const auto [w0, p0] = kMeasured[i - 1];
        const auto [w1, p1] = kMeasured[i];
        if (wpm <= w1) {
            // Interpolated on logarithms of both rate and pause. For 120 wpm, between 100 (720 ms)
            // and 140 (420 ms), t is about 0.54 and the pause about 538 ms, where a straight line
            // would give 570.
            const double t = std::log(wpm / w0) / std::log(w1 / w0);
            return std::exp(std::log(p0) + t * std::log(p1 / p0));
        }
    }
    return std::end(kMeasured)[-1].second;
}

double NeuralRateCurve::lengthScaleFor(double wpm, double fallback) const {
    // Two points are the least that give a slope, and the word count is divided by the time below.
    if (points.size() < 2 || wpm <= 0 || words <= 0) return fallback;
    // The minutes the passage may take at `wpm`, less its pauses: what the speech may take.
    const double minutes = words / wpm - sentences * sentencePauseMs(wpm) / 60000.0;
    // The pauses alone fill the time at this rate, so the speech gets the shortest scale allowed.
    if (minutes <= 0) return kMinScale;
    // With 340 words in 24 sentences at 170 wpm, the passage has 2 minutes, the pauses of 300 ms
    // take 0.12 of them, and the speech itself must run at about 181 wpm.
    const double speechWpm = words / minutes;
    // log wpm against log scale, piecewise linear, the end pieces extended.
    std::size_t i = 1;
    while (i + 1 < points.size() && speechWpm < points[i].second) ++i;
    // Scales rise and rates fall along the points, so the loop stops at the first piece whose
    // slower end is not above the wanted rate. Anything faster than the first point uses the first
    // piece, anything slower than the last point the last one.
    const auto [s0, w0] = points[i - 1];
    const auto [s1, w1] = points[i];
    // Equal rates would make the divisor below log(1), which is zero.
    if (w1 == w0) return fallback;
    const double t = std::log(speechWpm / w0) / std::log(w1 / w0);
    // With 200 wpm at scale 1.0 and 160 at 1.25, a speech rate of 181 gives t of about 0.45 and a
    // scale of about 1.11.
    const double scale = std::exp(std::log(s0) + t * std::log(s1 / s0));
    return std::clamp(scale, kMinScale, kMaxScale);
}

const std::string& neuralRatePassage(const std::string& language) {
    return language.rfind("ru", 0) == 0 ? kRussianPassage : kEnglishPassage;
}

// Counts the steps from space to non-space, so runs of spaces count once and a dash standing alone
// is a word. Going byte by byte works for UTF-8, since no byte of a multi-byte character equals an
// ASCII space.
int wordCount(const std::string& utf8) {
    int words = 0;
    bool inWord = false;
    for (char c : utf8) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// The rates are those of the speech alone only if `speak` adds no sentence pauses, because
// lengthScaleFor() subtracts the pauses itself. The scales come out rising because
// kNeuralRateFactors rises.
NeuralRateCurve measureNeuralRate(const SpeakAtLength& speak, double ownScale, int sampleRate,
                                  const std::string& language) {
    const std::string& passage = neuralRatePassage(language);
    const int words = wordCount(passage);
    NeuralRateCurve curve;
    curve.words = words;
    for (double factor : kNeuralRateFactors) {
        const double scale = ownScale * factor;
        // Each run overwrites the sentence count, so the curve keeps that of the last one.
        const std::vector<short> samples = speak(scale, passage, curve.sentences);
        // 2,646,000 samples at 22,050 Hz are 2 minutes, so 340 words give 170 wpm.
        const double minutes = static_cast<double>(samples.size()) / sampleRate / 60.0;
        if (minutes <= 0) continue;
        const double wpm = words / minutes;
        // A run that came out no slower than the point before it is dropped: the search in
        // lengthScaleFor() and the check in parseNeuralRate() both need strictly falling rates.
        if (curve.points.empty() || wpm < curve.points.back().second)
            curve.points.emplace_back(scale, wpm);
    }
    return curve;
}

// The key is several lines of text that later open the stored file. The settings file enters by
// size and hash of its content, so moving or touching it keeps the key, while the model enters by
// path and stamp.
std::string neuralRateKey(const std::string& modelPath, const std::string& configPath) {
    const std::string model = fileStamp(modelPath);
    std::ifstream in(configPath, std::ios::binary);
    if (model.empty() || !in) return {};
    const std::string config{std::istreambuf_iterator<char>(in), {}};
    // A line break in the path would blur the lines of the key, so such a model gets none.
    for (const std::string* s : {&modelPath})
        if (s->find('\n') != std::string::npos) return {};
    const char* version = espeak_Info(nullptr);
    // A path without a slash works too: npos + 1 wraps to 0 and the whole path is the name.
    std::string name = modelPath.substr(modelPath.find_last_of('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".onnx") == 0)
        name.resize(name.size() - 5);
    std::string key = "vocarta neural voice calibration\n";
    key += "format " + std::to_string(kNeuralRateFormat) + "\n";
    key += "kind rate\n";
    key += "espeak " + std::string(version ? version : "") + "\n";
    key += "voice piper-" + name + "\n";
    key += "model " + modelPath + " " + model + "\n";
    key += "config " + std::to_string(config.size()) + " " + text::fnv1aHex(config) + "\n";
    return key;
}

std::string serialiseNeuralRate(const std::string& key, const NeuralRateCurve& curve) {
    std::string out = key + "passage " + std::to_string(curve.words) + " " +
                      std::to_string(curve.sentences) + "\n";
    out += "points " + std::to_string(curve.points.size()) + "\n";
    for (const auto& [scale, wpm] : curve.points)
        out += calibrationNumber(scale) + " " + calibrationNumber(wpm) + "\n";
    out += "end\n";
    // The checksum covers all text before it, the key included.
    return out + "checksum " + text::fnv1aHex(out) + "\n";
}

std::optional<NeuralRateCurve> parseNeuralRate(const std::string& text, const std::string& key) {
    constexpr std::size_t kLine = 9 + 16 + 1;  // "checksum " + 16 hex digits + "\n"
    // The length test also guarantees that the body cut out below is at least as long as the key,
    // which the later substr() needs.
    if (key.empty() || text.size() < key.size() + kLine || text.compare(0, key.size(), key) != 0)
        return std::nullopt;
    const std::string body = text.substr(0, text.size() - kLine);
    if (text.compare(body.size(), kLine, "checksum " + text::fnv1aHex(body) + "\n") != 0)
        return std::nullopt;
    std::istringstream in(body.substr(key.size()));
    std::string word, line;
    int count = 0;
    NeuralRateCurve curve;
    // The stream is tested before the values, so figures that did not parse are not used.
    if (!(in >> word >> curve.words >> curve.sentences) || word != "passage" || curve.words < 50 ||
        curve.words > 5000 || curve.sentences < 1 || curve.sentences > curve.words)
        return std::nullopt;
    if (!(in >> word >> count) || word != "points" || count < 2 || count > 16) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        std::string a, b;
        double scale = 0, wpm = 0;
        if (!(in >> a >> b) || !readCalibrationNumber(a, scale) || !readCalibrationNumber(b, wpm))
            return std::nullopt;
        // Range and order are checked point by point, so an accepted curve has at least two points
        // with rising scales and falling rates, as lengthScaleFor() needs.
        if (scale < kMinScale || scale > kMaxScale || wpm < kMinWpm || wpm > kMaxWpm)
            return std::nullopt;
        if (!curve.points.empty() &&
            (scale <= curve.points.back().first || wpm >= curve.points.back().second))
            return std::nullopt;
        curve.points.emplace_back(scale, wpm);
    }
    // Nothing but white space may follow "end".
    if (!(in >> word) || word != "end" || (in >> word)) return std::nullopt;
    return curve;
}

NeuralRateCurve cachedNeuralRate(const std::string& modelPath, const std::string& configPath,
                                 const std::function<NeuralRateCurve()>& measure) {
    const CalibrationCache cache = CalibrationCache::fromEnvironment();
    // Without a cache folder the voice's files are not even looked at.
    const std::string key = cache.folder().empty() ? "" : neuralRateKey(modelPath, configPath);
    const std::string file = cache.fileFor("rate", key);
    if (file.empty()) return measure();
    {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        if (in) {
            char buf[4096];
            // The last read is usually short and sets the stream's fail state, so the loop goes by
            // gcount() rather than by the stream. Reading stops soon after 64 KiB, however large
            // the file is.
            while (text.size() <= 65536 && in.read(buf, sizeof buf).gcount() > 0)
                text.append(buf, static_cast<std::size_t>(in.gcount()));
        }
        // A missing file leaves the text empty, which is refused here like a damaged one, and the
        // voice is measured.
        if (auto cached = parseNeuralRate(text, key)) return *cached;
    }
    NeuralRateCurve curve = measure();
    const std::string text = serialiseNeuralRate(key, curve);
    // Only text that would be accepted on reading is stored. A curve with a single point, for
    // instance, is returned to the caller but not kept.
    if (parseNeuralRate(text, key)) {
        try {
            std::error_code ec;
            // The error code keeps this call from throwing on a failure.
            std::filesystem::create_directories(cache.folder(), ec);
            text::LineWriter w(file, text::LineWriter::Mode::Atomic);
            w.write(text);
            w.commit();
        } catch (const Error&) {
            // the cache is only a saving: a voice not stored is measured again next time
        }
    }
    return curve;
}

}  // namespace vocarta::speech
