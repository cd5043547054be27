// The in-process speech pool: chunks spoken by engines of this process, as the chunk loop
// hands them to the worker processes.
#include "conversion/engine_speech_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/audio_duration.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"

namespace vocarta::conversion {
namespace {

using testing::FakeSpeechEngine;

// Polls until some reply comes (a fake engine ends a text within a few polls).
std::vector<SpeechReply> pollForReplies(SpeechPool& pool) {
    for (int i = 0; i < 1000; ++i)
        if (auto replies = pool.poll(); !replies.empty()) return replies;
    return {};
}

SpeakerSettings withEngine(int n) {
    SpeakerSettings s;
    s.engine = n;
    return s;
}

TEST(EngineSpeechPool, SpeaksAChunkThroughItsEngineAndTellsHowFarItIs) {
    testing::TempDir d;
    const std::string text = d.file("0001.txt"), wav = d.file("0001.wav");
    testing::writeCp1251Lines(text, {"Фрагмент номер 1.", " Вторая строка."});
    FakeSpeechEngine engine;
    engine.pollsPerText = 6;
    EngineSpeechPool pool(engine);
    pool.open(3, withEngine(2));
    EXPECT_EQ(engine.selectedEngine(), 2);
    EXPECT_EQ(pool.idle(), 1);  // one engine speaks one chunk at a time
    ASSERT_TRUE(pool.submit(1, text, wav));
    EXPECT_EQ(pool.idle(), 0);
    EXPECT_FALSE(pool.submit(2, text, d.file("0002.wav")));

    const auto total = static_cast<std::int64_t>(2 * std::filesystem::file_size(text));
    std::vector<std::int64_t> seen;
    std::vector<SpeechReply> replies;
    while (replies.empty() && seen.size() < 100) {
        replies = pool.poll();
        if (auto at = pool.progress(1)) {
            EXPECT_EQ(at->total, total);
            seen.push_back(at->done);
        }
        EXPECT_FALSE(pool.progress(2));
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].chunk, 1);
    EXPECT_TRUE(replies[0].ok) << replies[0].message;
    EXPECT_FALSE(pool.progress(1));  // no longer being spoken
    EXPECT_EQ(pool.idle(), 1);
    // The bar moves within the chunk, forward only, never past its end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), seen.front());
    EXPECT_LE(seen.back(), total);
    // The lines joined with nothing between them, into the chunk's WAV.
    ASSERT_EQ(engine.spoken.size(), 1u);
    EXPECT_EQ(testing::utf8(engine.spoken[0].text), "Фрагмент номер 1. Вторая строка.");
    EXPECT_EQ(engine.spoken[0].wav, wav);
    WavInfo info;
    EXPECT_TRUE(readWavInfo(wav, info));
}

TEST(EngineSpeechPool, AFailedChunkCarriesTheEnginesWordsAndAnEarlierFailureIsNotItsOwn) {
    struct Case {
        std::string name;
        std::vector<std::string> lines;  // none: no text file
        std::string earlierFailure;      // the engine's, from speech before the chunk
        std::string expect;              // the reply's message; empty: spoken
    };
    const std::vector<Case> cases = {
        {"spoken", {"Текст."}, "", ""},
        {"engine error",
         {"Текст ENGINE-ERROR"},
         "",
         "речь не записана: сбой движка речи (нарочно)"},
        {"an earlier failure", {"Текст."}, "звуковой сервер недоступен", ""},
        {"no text", {}, "", "текст фрагмента не прочитан: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir d;
        const std::string text = d.file("0004.txt");
        if (!c.lines.empty()) testing::writeCp1251Lines(text, c.lines);
        FakeSpeechEngine engine;
        if (!c.earlierFailure.empty()) engine.failInBackground(c.earlierFailure);
        EngineSpeechPool pool(engine);
        pool.open(1, withEngine(1));
        ASSERT_TRUE(pool.submit(4, text, d.file("0004.wav")));
        const auto replies = pollForReplies(pool);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].chunk, 4);
        EXPECT_EQ(replies[0].ok, c.expect.empty());
        EXPECT_EQ(replies[0].message.substr(0, c.expect.size()), c.expect) << replies[0].message;
        EXPECT_EQ(pool.idle(), 1);
        EXPECT_TRUE(pool.poll().empty());  // one reply a chunk
    }
}

TEST(EngineSpeechPool, SeveralEnginesSpeakAtOnceAndCloseStopsOnlyTheSpeakingOnes) {
    testing::TempDir d;
    const std::string text = d.file("0001.txt");
    testing::writeCp1251Lines(text, {"Текст."});
    FakeSpeechEngine a, b, c;
    for (FakeSpeechEngine* e : {&a, &b, &c}) e->pollsPerText = 5;
    EngineSpeechPool pool({&a, &b, &c});
    pool.open(5, withEngine(1));
    EXPECT_EQ(pool.idle(), 3);  // no more workers than engines
    pool.open(2, withEngine(1));
    EXPECT_EQ(pool.idle(), 2);
    ASSERT_TRUE(pool.submit(1, text, d.file("0001.wav")));
    ASSERT_TRUE(pool.submit(2, text, d.file("0002.wav")));
    EXPECT_FALSE(pool.submit(3, text, d.file("0003.wav")));
    EXPECT_TRUE(pool.progress(1) && pool.progress(2));
    EXPECT_EQ(a.spoken.size() + b.spoken.size(), 2u);
    EXPECT_TRUE(c.spoken.empty());
    std::vector<int> ended;
    while (ended.size() < 2) {
        const auto replies = pollForReplies(pool);
        ASSERT_FALSE(replies.empty());
        for (const SpeechReply& r : replies) {
            EXPECT_TRUE(r.ok) << r.message;
            ended.push_back(r.chunk);
        }
    }
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));

    // One chunk in hand: a close stops its engine alone, once; it gets no reply.
    a.pollsPerText = b.pollsPerText = 1 << 30;
    ASSERT_TRUE(pool.submit(3, text, d.file("0003.wav")));
    pool.poll();
    const int stopsBefore = a.stops + b.stops;
    pool.close();
    pool.close();
    EXPECT_EQ(a.stops + b.stops, stopsBefore + 1);
    EXPECT_EQ(c.stops, 0);
    EXPECT_TRUE(pool.poll().empty());
    EXPECT_FALSE(pool.progress(3));
}

}  // namespace
}  // namespace vocarta::conversion
