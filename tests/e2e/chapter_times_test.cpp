// Where each chapter is heard: a converted book's chapter list holds, for every heading,
// the time the speech engine reported for its first word, which is where the heading's
// sound begins after the pause before it; the engine's word marks are gone afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/audio_analysis.h"
#include "support/test_support.h"
#include "tagging/chapter_list.h"

namespace fs = std::filesystem;
using namespace vocarta::testing;

namespace {

// The mean absolute sample between two times, in seconds.
double level(const WavData& w, double from, double to) {
    const auto a = static_cast<std::size_t>(std::max(0.0, from) * w.sampleRate);
    const auto b = std::min(w.samples.size(), static_cast<std::size_t>(to * w.sampleRate));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += std::abs(static_cast<double>(w.samples[i]));
    return b > a ? sum / static_cast<double>(b - a) : 0;
}

}  // namespace

TEST(ChapterTimes, EachHeadingIsHeardWhereTheListSays) {
    TempDir d;
    std::vector<std::string> lines;
    const char* paragraph =
        "Он шёл по длинной дороге, и ветер гнал по ней сухие листья, а над полем "
        "кружились птицы.";
    for (const char* heading : {"ГЛАВА ПЕРВАЯ", "ГЛАВА ВТОРАЯ", "ГЛАВА ТРЕТЬЯ"}) {
        lines.push_back(heading);
        for (int k = 0; k < 12; ++k) lines.push_back(paragraph);
    }
    writeCp1251Lines(d.file("Дорога.txt"), lines);
    auto r = runCommand(
        {cliPath(), "convert", d.file("Дорога.txt"), "--no-dict", "--minutes", "1", "--keep-wav"},
        d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path folder = d.path() / "Дорога";
    const auto list = vocarta::tagging::readChapterList(folder.string());
    ASSERT_EQ(list.size(), 3u);
    for (const auto& c : list) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(c.seconds);
        EXPECT_EQ(c.timeSource, vocarta::tagging::kTimeFromSpeech);
        char name[16];
        std::snprintf(name, sizeof name, "%04d.wav", c.chunk);
        const WavData w = readWav((folder / name).string());
        const double t = *c.seconds;
        // The pause before the heading, then its first word.
        if (t > 0.3) {
            EXPECT_LT(level(w, t - 0.3, t - 0.02), 20) << t;
        }
        EXPECT_GT(level(w, t, t + 0.3), 300) << t;
    }
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().extension(), ".marks") << e.path();
}
