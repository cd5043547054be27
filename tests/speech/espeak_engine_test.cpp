// The eSpeak NG engine: voices, tags, pauses, pitch and rate, the queue and WAV output.
#include "speech/espeak_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "conversion/speech_marks.h"
#include "support/audio_analysis.h"
#include "support/test_support.h"
#include "text/cp1251.h"
#include "text/error.h"

namespace vocarta {
namespace {

using namespace std::chrono_literals;
using testing::cp;
using testing::readWav;
using testing::TempDir;
using testing::WavData;

class EspeakEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_engine = std::make_unique<speech::EspeakEngine>(); }
    static void TearDownTestSuite() { s_engine.reset(); }
    void SetUp() override {
        engine().stop();
        engine().selectEngine(1);
        while (!engine().takeError().empty()) {
        }
    }

    static speech::EspeakEngine& engine() { return *s_engine; }

    // Polls like the chunk voicing does, with a generous limit so nothing hangs.
    static bool waitDone(std::chrono::seconds limit = 60s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (engine().pending() > 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    WavData say(const std::string& utf8Text) {
        std::string path = m_dir.file("s" + std::to_string(m_count++) + ".wav");
        engine().setOutputFile(path);
        engine().speak(cp(utf8Text));
        EXPECT_TRUE(waitDone());
        EXPECT_EQ(engine().takeError(), "");
        return readWav(path);
    }

    static std::string longText(int times) {
        std::string one = testing::readFile(testing::fixture("engine-long-text.txt"));
        while (!one.empty() && (one.back() == '\n' || one.back() == '\r')) one.pop_back();
        std::string all;
        for (int i = 0; i < times; ++i) all += one + " ";
        return all;
    }

    TempDir m_dir;
    int m_count = 0;
    static std::unique_ptr<speech::EspeakEngine> s_engine;
};
std::unique_ptr<speech::EspeakEngine> EspeakEngineTest::s_engine;

// The engine with the voice calibration measured, not taken from the cache: what these
// tests check is the measuring itself. (The curves live for the process: under CTest each
// test is a process of its own.)
class EspeakEngineMeasuringTest : public EspeakEngineTest {
  protected:
    static void SetUpTestSuite() {
        setenv("VOCARTA_NO_CALIBRATION_CACHE", "1", 1);
        EspeakEngineTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        EspeakEngineTest::TearDownTestSuite();
        unsetenv("VOCARTA_NO_CALIBRATION_CACHE");
    }
};

TEST_F(EspeakEngineTest, ListsRussianVoicesWithTheStandardOneFirst) {
    ASSERT_GE(engine().engineCount(), 3);
    EXPECT_EQ(engine().voiceName(1), "ru");
    EXPECT_NE(engine().engineName(1).find("стандартный"), std::string::npos);
    bool male = false, female = false;
    for (int n = 1; n <= engine().engineCount(); ++n) {
        std::string name = engine().engineName(n);
        EXPECT_EQ(name.rfind("Русский", 0), 0u) << name;
        male = male || name.find("мужской") != std::string::npos;
        female = female || name.find("женский") != std::string::npos;
        for (int k = 1; k < n; ++k) EXPECT_NE(engine().engineName(k), name);
    }
    EXPECT_TRUE(male && female);
    EXPECT_EQ(engine().engineName(0), "");
    EXPECT_EQ(engine().engineName(engine().engineCount() + 1), "");
    engine().selectEngine(2);
    engine().selectEngine(engine().engineCount() + 1);  // ignored
    engine().selectEngine(0);                           // ignored
    EXPECT_EQ(engine().selectedEngine(), 2);
}

TEST_F(EspeakEngineTest, TagsAndTheirFullStopsAreNeverSpoken) {
    struct Case {
        const char* tagged;
        const char* plain;
    } cases[] = {
        {R"(.\pit=100\.\Spd=136\.\pau=500\ Глава первая .\pau=500\ .)", "Глава первая"},
        {R"(.\pit=100\.\Spd=136\.\pau=500\ Был тёплый вечер ; солнце садилось за реку , и в доме зажигались огни  . \pau=500\. .)",
         "Был тёплый вечер ; солнце садилось за реку , и в доме зажигались огни"},
        {R"(.\pit=100\.\Spd=136\.\pau=500\ Он сказал .)", "Он сказал ."},
        {R"(блок   4. \pit=100\.\Spd=136\)", "блок 4."},
        {R"(.\pit=130\.\Spd=150\.\pau=500\ - Привет , .  \pit=90\.\Spd=136\ - сказал он . \pit=130\.\Spd=150\ - Как дела ?)",
         "- Привет , - сказал он . - Как дела ?"},
        {R"(.\pit=130\.\Spd=150\.\pau=500\ - Ну , .  \pit=90\.\Spd=136\ - сказал он , .  \pit=130\.\Spd=150\ - пошли ,.  \pit=90\.\Spd=136\ - и махнул рукой .)",
         "- Ну , - сказал он , - пошли , - и махнул рукой ."},
        {R"(.\pit=130\.\Spd=150\.\pau=500\ -Да , .  \pit=90\.\Spd=136\ - сказал он .)",
         "-Да , - сказал он ."},
        {R"(\pit=100\.\Spd=150\.\pau=0\. По<сле того<, как бы<ли сде<ланы все необходи<мые измене<ния решено< было прове<рить результа<т.)",
         "По<сле того<, как бы<ли сде<ланы все необходи<мые измене<ния решено< было прове<рить "
         "результа<т."},
        {R"(.\pau=500\. конец произведения.)", "конец произведения."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tagged = engine().phonemes(cp(c.tagged));
        EXPECT_FALSE(tagged.empty()) << c.tagged;
        EXPECT_EQ(tagged, engine().phonemes(cp(c.plain))) << c.tagged;
    }
    // And in the sound: a tag run in front adds no speech.
    double plain = testing::speechSpanMs(say("Он сказал."));
    double tagged = testing::speechSpanMs(say(R"(.\pit=100\.\Spd=175\.\pau=0\ Он сказал .)"));
    EXPECT_NEAR(tagged, plain, 40);
}

TEST_F(EspeakEngineTest, PauseTagIsExactSilence) {
    double base = say("а б").durationMs();
    EXPECT_NEAR(say(R"(а \pau=1000\ б)").durationMs() - base, 1000, 20);
    EXPECT_NEAR(say(R"(а \pau=0\ б)").durationMs() - base, 0, 20);
    // Against the same text split at a tag, a pause tag adds exactly its own length.
    const double split = say(R"(а \pau=0\ б)").durationMs();
    for (int n : {100, 2000})
        EXPECT_NEAR(say("а \\pau=" + std::to_string(n) + "\\ б").durationMs() - split, n, 10) << n;
    // A text of nothing but a pause is that much silence.
    WavData pause = say(R"(\pau=250\)");
    EXPECT_NEAR(pause.durationMs(), 250, 1);
}

// The longest silence between the first and the last sound, in ms: 5 ms frames whose RMS
// is under -55 dBFS count as silent.
double longestGapMs(const WavData& w) {
    const std::size_t frame = static_cast<std::size_t>(w.sampleRate / 200);
    std::vector<bool> loud;
    for (std::size_t i = 0; frame > 0 && i + frame <= w.samples.size(); i += frame) {
        double e = 0;
        for (std::size_t k = i; k < i + frame; ++k) e += double(w.samples[k]) * w.samples[k];
        loud.push_back(e / frame > 58.0 * 58.0);
    }
    std::size_t best = 0, run = 0;
    bool begun = false;
    for (bool l : loud) {
        if (l) {
            if (begun) best = std::max(best, run);
            begun = true;
            run = 0;
        } else if (begun) {
            ++run;
        }
    }
    return 5.0 * static_cast<double>(best);
}

TEST_F(EspeakEngineTest, SentencePauseSurvivesAPauseTag) {
    // About 300-315 ms: eSpeak's pause varies a little with what it spoke before.
    const double sentence = longestGapMs(say("Раз два три. Четыре пять."));
    EXPECT_GT(sentence, 250);
    for (int n : {0, 100, 2000}) {
        SCOPED_TRACE(n);
        const std::string tag = "\\pau=" + std::to_string(n) + "\\ ";
        EXPECT_NEAR(longestGapMs(say("Раз два три. " + tag + "Четыре пять.")), sentence + n, 40);
        // Without a mark before it the tag makes its own pause only (and the few ms of
        // silence eSpeak puts at the edges of what it speaks).
        const double alone = longestGapMs(say("Раз два три " + tag + "четыре пять."));
        EXPECT_GE(alone, n);
        EXPECT_LE(alone, n + 80);
    }
}

// The dictionary's respellings are lower case; the sentence before one still ends with its
// pause (an ellipsis before a lower-case word is left to eSpeak).
TEST_F(EspeakEngineTest, SentencePauseBeforeALowerCaseRespelling) {
    const double capital = longestGapMs(say("Раз два три . Четыре пять ."));
    EXPECT_GT(capital, 250);
    for (const char* t : {"Раз два три . четыре пять .", "Раз два три . четы<ре пять ."}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(longestGapMs(say(t)), capital, 40);
    }
}

TEST_F(EspeakEngineTest, VoiceSwitchKeepsThePauseOfTheMarkBeforeIt) {
    struct Case {
        const char* marked;  // as the dialog markup writes it
        const char* plain;   // the same words in one voice
        double atLeast, atMost;
    } cases[] = {
        {R"(.\pit=130\.\Spd=150\.\pau=0\ - Стой ! \pit=90\.\Spd=136\ - крикнул часовой .)",
         R"(\Spd=150\ - Стой ! - крикнул часовой .)", 300, 700},
        {R"(.\pit=130\.\Spd=150\.\pau=0\ - Ну . \pit=90\.\Spd=136\ - сказал он .)",
         R"(\Spd=150\ - Ну . - сказал он .)", 300, 700},
        {R"(.\pit=130\.\Spd=150\.\pau=0\ - Привет , .  \pit=90\.\Spd=136\ - сказал он .)",
         R"(\Spd=150\ - Привет , - сказал он .)", 120, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        const double marked = longestGapMs(say(c.marked));
        EXPECT_NEAR(marked, longestGapMs(say(c.plain)), 60);
        EXPECT_GE(marked, c.atLeast);
        EXPECT_LE(marked, c.atMost);
    }
}

TEST_F(EspeakEngineTest, PitchTagIsHonouredInHertzOnTheStandardVoice) {
    for (int hz : {80, 100, 130, 160, 190}) {
        WavData w = say("\\pit=" + std::to_string(hz) +
                        "\\ Мы шли домой по длинной дороге и говорили о лете.");
        double f0 = testing::medianF0Hz(w);
        EXPECT_NEAR(f0, hz, hz * 0.10) << hz << " Hz asked";
    }
}

TEST_F(EspeakEngineMeasuringTest, EveryVoiceReachesEveryPitchOfTheSliders) {
    for (int n = 1; n <= engine().engineCount(); ++n) {
        engine().selectEngine(n);
        for (int hz : {70, 190}) {  // the ends of the sliders; between them: above
            double f0 =
                testing::medianF0Hz(say("\\pit=" + std::to_string(hz) +
                                        "\\ Мы шли домой по длинной дороге и говорили о лете."));
            EXPECT_NEAR(f0, hz, hz * 0.10) << engine().engineName(n) << ", " << hz << " Hz asked";
        }
    }
}

TEST_F(EspeakEngineTest, PitchTagWorksOnAFemaleVoiceWithinItsRange) {
    int female = 0;
    for (int n = 1; n <= engine().engineCount() && !female; ++n)
        if (engine().engineName(n).find("женский") != std::string::npos) female = n;
    ASSERT_GT(female, 0);
    engine().selectEngine(female);
    double low = testing::medianF0Hz(say("\\pit=150\\ Мы шли домой по длинной дороге."));
    double high = testing::medianF0Hz(say("\\pit=220\\ Мы шли домой по длинной дороге."));
    EXPECT_NEAR(low, 150, 15);
    EXPECT_NEAR(high, 220, 22);
}

TEST_F(EspeakEngineTest, RateTagChangesTheSpeakingRate) {
    const std::string prose =
        "Был тёплый вечер. Солнце садилось за реку, и в доме зажигались огни. "
        "По дороге медленно шла телега, и старый возница напевал что-то себе под нос.";
    double slow = say("\\Spd=135\\" + prose).durationMs();
    double fast = say("\\Spd=190\\" + prose).durationMs();
    EXPECT_GT(slow / fast, 1.25);
    EXPECT_LT(slow / fast, 1.45);
}

// Words per minute over a long passage of novels (rate-passage.txt: about 200 words of
// narration from each of Chekhov's «Драма на охоте», Pushkin's «Пиковая дама» and
// Sologub's «Тяжёлые сны»), pauses included, as a listener counts them.
TEST_F(EspeakEngineMeasuringTest, SpeedTagGivesTheAskedWordsPerMinuteOnEveryVoice) {
    std::string passage = testing::readFile(testing::fixture("rate-passage.txt"));
    while (!passage.empty() && (passage.back() == '\n' || passage.back() == '\r'))
        passage.pop_back();
    // Words are what holds a letter: a dash between words is none.
    int words = 0;
    bool counted = false;  // the current word
    for (char c : cp(passage)) {
        if (c == ' ') {
            counted = false;
        } else if (!counted && text::isLetter(c)) {
            ++words;
            counted = true;
        }
    }
    ASSERT_GT(words, 500);
    auto wpm = [&](const std::string& tags) {
        return words / (say(tags + " " + passage).durationMs() / 60000.0);
    };
    const int last = engine().engineCount();
    for (int n : {1, 9, last}) {
        engine().selectEngine(n);
        for (int speed : {135, 190})
            EXPECT_NEAR(wpm("\\Spd=" + std::to_string(speed) + "\\"), speed, speed * 0.03)
                << engine().engineName(n) << ", " << speed << " wpm asked";
    }
    // Above about 165 Hz the standard voice speaks through its raised variant: at the
    // same speed.
    engine().selectEngine(1);
    EXPECT_NEAR(wpm("\\pit=185\\.\\Spd=150\\"), wpm("\\pit=100\\.\\Spd=150\\"), 150 * 0.02);
}

TEST_F(EspeakEngineTest, WavFileIsCompleteWhenPendingReachesZero) {
    std::string path = m_dir.file("chunk.wav");
    engine().setOutputFile(path);
    const std::string text = cp("Проверка записи в файл.");
    engine().speak(text);
    // A short text may already be done by the next call on a fast machine, so
    // only the end state is checked here (pending while speaking: below).
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(engine().position(), 2 * static_cast<std::int64_t>(text.size()));
    WavData w = readWav(path);
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bitsPerSample, 16);
    EXPECT_GT(w.durationMs(), 500);
    // Header and data agree: the file was closed before pending() fell to 0.
    EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * w.samples.size());
    // Nothing else is left beside it but the words' marks (speech_marks.h).
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path()))
        if (e.path().string() != vocarta::conversion::speechMarksPathFor(path)) {
            EXPECT_EQ(e.path().extension(), ".wav") << e.path();
        }
    EXPECT_TRUE(vocarta::conversion::readSpeechMarks(path));
}

TEST_F(EspeakEngineTest, PositionRisesToTwiceTheLengthAndPendingFalls) {
    const std::string text = cp(longText(6));
    engine().setOutputFile(m_dir.file("long.wav"));
    engine().speak(text);
    std::vector<std::int64_t> positions;
    std::int64_t lastPending = engine().pending();
    EXPECT_GT(lastPending, 0);
    bool pendingNeverRose = true;
    auto end = std::chrono::steady_clock::now() + 60s;
    while (engine().pending() > 0 && std::chrono::steady_clock::now() < end) {
        std::int64_t p = engine().position();
        if (positions.empty() || p != positions.back()) positions.push_back(p);
        std::int64_t pending = engine().pending();
        pendingNeverRose = pendingNeverRose && pending <= lastPending;
        lastPending = pending;
        std::this_thread::yield();
    }
    EXPECT_EQ(engine().pending(), 0);
    EXPECT_TRUE(pendingNeverRose);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.size(), 3u) << "position did not move while speaking";
    EXPECT_EQ(engine().position(), 2 * static_cast<std::int64_t>(text.size()));
}

TEST_F(EspeakEngineTest, StopEndsALongTextAtOnceAndTheNextSpeakWorks) {
    std::string longPath = m_dir.file("long.wav");
    engine().setOutputFile(longPath);
    engine().speak(cp(longText(30)));
    engine().speak(cp("Этот текст ждёт в очереди."));
    auto end = std::chrono::steady_clock::now() + 30s;
    while (engine().position() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(engine().pending(), 0) << "finished before it could be stopped";
    engine().stop();
    EXPECT_EQ(engine().pending(), 0);
    EXPECT_FALSE(std::filesystem::exists(longPath)) << "a stopped text leaves no WAV file";
    EXPECT_EQ(engine().takeError(), "");

    WavData next = say("А теперь снова.");
    EXPECT_GT(next.durationMs(), 500);
}

TEST_F(EspeakEngineTest, QueuedTextsAreSpokenInOrderEachToItsOwnFile) {
    std::string first = m_dir.file("first.wav"), second = m_dir.file("second.wav");
    engine().setOutputFile(first);
    engine().speak(cp(longText(4)));
    engine().setOutputFile(second);
    engine().speak(cp("Коротко."));
    EXPECT_GT(engine().pending(), static_cast<std::int64_t>(cp("Коротко.").size()));
    // While the first is spoken the second has not begun.
    bool secondBeforeFirst = false;
    while (engine().pending() > 0) {
        if (std::filesystem::exists(second) && !std::filesystem::exists(first))
            secondBeforeFirst = true;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(secondBeforeFirst);
    EXPECT_LE(std::filesystem::last_write_time(first), std::filesystem::last_write_time(second));
    EXPECT_GT(readWav(first).durationMs(), 10 * readWav(second).durationMs());
}

TEST_F(EspeakEngineTest, UnwritableWavFileIsReportedAndTheEngineGoesOn) {
    engine().setOutputFile(m_dir.file("no/such/folder/x.wav"));
    engine().speak(cp("Текст."));
    ASSERT_TRUE(waitDone());
    std::string error = engine().takeError();
    EXPECT_NE(error.find("WAV"), std::string::npos) << error;
    EXPECT_NE(error.find("no/such/folder/x.wav"), std::string::npos) << error;
    EXPECT_EQ(engine().takeError(), "");  // handed out once
    EXPECT_GT(say("Дальше.").durationMs(), 200);
}

TEST_F(EspeakEngineTest, TextBracketsNeverSwitchToPhonemeInput) {
    std::vector<std::string> got = engine().phonemes(cp("мама [[z|'A]] папа"));
    std::string all;
    for (const std::string& c : got) all += c + " ";
    EXPECT_EQ(all.find("z|'A"), std::string::npos) << all;
}

TEST_F(EspeakEngineTest, ANulByteDoesNotCutTheTextShort) {
    std::string text = cp("мама") + std::string(1, '\0') + cp(" папа");
    std::vector<std::string> got = engine().phonemes(text);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], engine().phonemes(cp("мама папа"))[0]);
}

TEST(EspeakEngineOwnership, OnlyOneEngineAtATime) {
    speech::EspeakEngine first;
    EXPECT_THROW(speech::EspeakEngine second, Error);
}

}  // namespace
}  // namespace vocarta
