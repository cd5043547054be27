#include "speech/voice_calibration.h"

#include <algorithm>

#include "speech/audio_pitch.h"

namespace vocarta::speech {
namespace {

// Ordinary narrative prose with sentences and clauses: what the rate is measured on.
// About 2.2 vowels a word, a sentence every 8 and a comma every 11 words, as in novels.
const char* const kRatePassage =
    "Утром над рекой стоял густой туман. Лодки у берега казались серыми тенями. Старый "
    "рыбак медленно спустился к воде, поправил сети и долго смотрел на течение. Где-то за "
    "лесом кричали птицы. В деревне уже топили печи, и над крышами поднимался дым. Когда "
    "солнце поднялось выше, туман начал таять. Открылись широкий луг и дальние холмы. Рыбак "
    "оттолкнул лодку и поплыл вдоль берега. Вода блестела, как стекло. Он думал о том, что "
    "зима в этом году придёт рано. Надо было успеть убрать сено, починить сарай и привезти "
    "дрова из соседнего имения. На противоположном берегу показалась белая церковь. За ней "
    "потянулись огороды, низкие избы и старая мельница. Хозяйка мельницы, высокая "
    "молчаливая женщина, стояла у ворот. Она внимательно смотрела на реку. Говорили, что она "
    "когда-то служила гувернанткой в богатом семействе и прекрасно знала французский язык.";

int wordsIn(const std::string& utf8) {
    int words = 0;
    bool inWord = false;
    for (char c : utf8) {
        bool space = c == ' ';
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

// A short voiced phrase for the pitch.
const char* const kPitchPhrase =
    "Мама мыла раму, а новая лодка плыла по реке. Вечером мы долго шли домой и говорили о "
    "лете.";

// The level speech is brought to before the encoder: the user's default encoder options
// multiply by 3 (+9.5 dB), and the decoded MP3 should sit at audiobook levels, RMS about
// -21 dBFS with peaks at most -3 dBFS. Level of voiced speech, full scale 32767.
constexpr double kSpeechLevel = 32767 * 0.0484;  // -26.3 dBFS voiced, about -29.5 overall

}  // namespace

const double kPeakCeiling = 32767 * 0.1884;  // -14.5 dBFS: -5 dBFS after the encoder

PitchCurve measurePitchCurve(const SpeakAt& speakAtPitch, int sampleRate) {
    PitchCurve curve;
    for (int p : kPitchSettings) {
        std::vector<short> buf = speakAtPitch(p, kPitchPhrase);
        double hz = medianF0(buf.data(), buf.size(), sampleRate);
        double level = voicedLevel(buf.data(), buf.size(), sampleRate);
        if (hz > 0 && level > 0 && (curve.points.empty() || hz > curve.points.back().hz))
            curve.points.push_back({p, hz, level});
    }
    return curve;
}

RateCurve measureRateCurve(const SpeakAt& speakAtRate, int sampleRate) {
    RateCurve curve;
    const int words = wordsIn(kRatePassage);
    for (int r : kRateSettings) {
        std::vector<short> buf = speakAtRate(r, kRatePassage);
        const double minutes = static_cast<double>(buf.size()) / sampleRate / 60.0;
        const double measured = minutes > 0 ? words / minutes : 0;
        if (curve.points.empty() || measured > curve.points.back().second)
            curve.points.emplace_back(r, measured);
    }
    return curve;
}

double gainAt(const PitchCurve& curve, int setting) {
    double level = curve.levelAt(setting);
    return level > 0 ? std::clamp(kSpeechLevel / level, 0.05, 4.0) : 0.3;
}

}  // namespace vocarta::speech
