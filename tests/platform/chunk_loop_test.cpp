#include "conversion/chunk_loop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/audio_duration.h"
#include "conversion/encoder_command.h"
#include "conversion/resume_file.h"
#include "conversion/voiced_record.h"
#include "platform/process_runner_posix.h"
#include "support/fake_speech_engine.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::conversion {
namespace {

namespace fs = std::filesystem;
using testing::FakeShutdown;
using testing::FakeSpeechEngine;
using testing::RecordingObserver;
using testing::TempDir;

#define REQUIRE_LAME()                               \
    do {                                             \
        try {                                        \
            resolveEncoder("");                      \
        } catch (const Error&) {                     \
            GTEST_SKIP() << "lame is not installed"; \
        }                                            \
    } while (0)

// A prepared book: chunk files 0001.txt.. in <tmp>/Книга, and the resume file.
struct Book {
    TempDir dir;
    std::string folder;
    std::string resume;
    int chunks;

    explicit Book(int n, const std::string& title = "Книга") : chunks(n) {
        folder = dir.str() + "/" + title;
        fs::create_directories(folder);
        resume = dir.file("Vocarta.tmp");
        for (int k = 1; k <= n; ++k)
            testing::writeCp1251Lines(
                file(k, "txt"), {"Фрагмент номер " + std::to_string(k) + ".", " Вторая строка."});
        writeResumeFile({1, n, dir.str() + "/", title}, resume);
    }
    std::string file(int k, const std::string& ext) const {
        return folder + "/" + chunkName(k) + "." + ext;
    }
    bool has(int k, const std::string& ext) const { return fs::exists(file(k, ext)); }
    ResumePoint point() const { return readResumeFile(resume); }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// An encoder wrapper script: does `body`, then runs lame on the last two arguments.
std::string writeScript(const std::string& dir, const std::string& name, const std::string& body) {
    std::string path = dir + "/" + name;
    testing::writeFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

struct Rig {
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    RecordingObserver observer;
    FakeShutdown shutdown;
    ChunkLoop loop{engine, runner, &observer, &shutdown};
    int sinkCalls = 0;

    explicit Rig(const Book& b, JobParameters p = {}) {
        loop.setResumePath(b.resume);
        loop.setParameters(p);
        loop.setSettingsSink([this](const JobParameters&) { ++sinkCalls; });
    }
    bool saw(const std::string& event) const {
        return std::find(observer.events.begin(), observer.events.end(), event) !=
               observer.events.end();
    }
};

TEST(ChunkLoop, VoicesEveryChunkAndLeavesOnlyMp3s) {
    REQUIRE_LAME();
    Book b(3);
    JobParameters p;
    p.voice = 2;
    Rig rig(b, p);
    auto r = rig.loop.run();

    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.failed.empty());
    ASSERT_EQ(r.voiced.size(), 3u);
    EXPECT_EQ(b.names(), (std::vector<std::string>{kVoicedRecordName, "0001.mp3", "0002.mp3",
                                                   "0003.mp3", "Книга.m3u8"}));
    for (int k = 1; k <= 3; ++k) {
        double s = mp3Seconds(b.file(k, "mp3"));
        EXPECT_NEAR(s, r.voiced[k - 1].audioSeconds, 0.2) << k;
    }
    // The chunk's lines reach the engine joined with nothing between them.
    ASSERT_EQ(rig.engine.spoken.size(), 3u);
    EXPECT_EQ(testing::utf8(rig.engine.spoken[1].text), "Фрагмент номер 2. Вторая строка.");
    EXPECT_EQ(rig.engine.spoken[1].wav, b.file(2, "wav"));
    EXPECT_EQ(rig.engine.selectedEngine(), 3);  // voice 2 is engine 3

    // After a normal end the resume file holds the last chunk twice.
    EXPECT_EQ(b.point().start, 3);
    EXPECT_EQ(b.point().lastChunk, 3);

    EXPECT_TRUE(rig.saw("status: запись аудиофайла"));
    EXPECT_TRUE(rig.saw("status: Запись MP3-файла"));
    EXPECT_EQ(rig.observer.events.back(), "panels: 1");
    EXPECT_TRUE(rig.saw("status: Работа завершена"));
    EXPECT_TRUE(rig.saw("continue: 0"));
    EXPECT_EQ(rig.observer.bookMax, 3);
    EXPECT_EQ(rig.observer.book, 3);
    EXPECT_GT(rig.observer.waitingPumps, 0);  // the waits pump (and the pump sleeps)
    EXPECT_EQ(rig.shutdown.calls, 0);
}

TEST(ChunkLoop, KeepsAllThreeKindsWhenDeletingIsOffAndShutsDownWhenAsked) {
    REQUIRE_LAME();
    Book b(2);
    JobParameters p;
    p.deleteTxt = false;
    p.deleteWav = false;
    p.shutDown = true;
    Rig rig(b, p);
    rig.loop.run();
    EXPECT_EQ(b.names(),
              (std::vector<std::string>{kVoicedRecordName, "0001.mp3", "0001.txt", "0001.wav",
                                        "0002.mp3", "0002.txt", "0002.wav", "Книга.m3u8"}));
    EXPECT_EQ(rig.shutdown.calls, 1);
}

// Every way a chunk can fail is reported; the run goes on; the chunk keeps its files.
TEST(ChunkLoop, FailedChunksAreReportedAndKeepTheirFiles) {
    REQUIRE_LAME();
    TempDir scripts;
    struct Case {
        std::string name;
        int badChunk;         // 0: every chunk fails
        std::string marker;   // engine failure put into the chunk's text
        std::string encoder;  // empty: lame
        std::string expect;   // in the message
        int jobs = 1;
        bool oldWav = false;  // a WAV of an earlier run is there: it must not pass for this one
    };
    const std::vector<Case> cases = {
        {"no wav", 2, "NO-WAV", "", "не создан"},
        {"no wav, an old one there", 2, "NO-WAV", "", "не создан", 1, true},
        {"no wav while other chunks encode", 2, "NO-WAV", "", "не создан", 3, true},
        {"engine error while other chunks encode", 2, "ENGINE-ERROR", "", "сбой движка", 3},
        {"empty wav", 2, "EMPTY-WAV", "", "пуст"},
        {"engine error", 2, "ENGINE-ERROR", "", "сбой движка"},
        {"encoder exits 1", 0, "", testing::writeFailingEncoder(scripts.str()), "кодом 1"},
        {"encoder makes no mp3", 0, "", writeScript(scripts.str(), "silent.sh", "exit 0"),
         "не создал MP3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Book b(3);
        if (!c.marker.empty())
            testing::writeCp1251Lines(b.file(c.badChunk, "txt"), {"Текст " + c.marker});
        if (c.oldWav) testing::writeTestWav(b.file(c.badChunk, "wav"), 22050);
        JobParameters p;
        p.encoderPath = c.encoder;
        p.jobs = c.jobs;
        Rig rig(b, p);
        auto r = rig.loop.run();
        std::vector<int> bad =
            c.badChunk ? std::vector<int>{c.badChunk} : std::vector<int>{1, 2, 3};
        ASSERT_EQ(r.failed.size(), bad.size());
        for (std::size_t i = 0; i < bad.size(); ++i) {
            EXPECT_EQ(r.failed[i].chunk, bad[i]);
            EXPECT_NE(r.failed[i].message.find(c.expect), std::string::npos) << r.failed[i].message;
            EXPECT_TRUE(b.has(bad[i], "txt"));
            EXPECT_FALSE(b.has(bad[i], "mp3"));
        }
        if (c.marker.empty()) {
            for (int k : bad) EXPECT_TRUE(b.has(k, "wav"));  // the spoken audio is kept
        } else {
            EXPECT_TRUE(b.has(1, "mp3"));
            EXPECT_TRUE(b.has(3, "mp3"));
        }
        EXPECT_EQ(b.point().start, bad.front());  // continue redoes the first failed chunk
        // One each + the summary; on a loaded machine an encoder may also be told to run
        // unusually long, which is no failure.
        std::size_t failures = 0;
        for (const std::string& w : rig.observer.warnings)
            failures += w.find("работает необычно долго") == std::string::npos;
        EXPECT_EQ(failures, bad.size() + 1);
        EXPECT_TRUE(rig.saw("status: Работа завершена"));
    }
}

// A shutdown that the system refuses: the run is still done, and the reason is told.
TEST(ChunkLoop, RefusedShutdownIsToldAndTheRunStillCounts) {
    REQUIRE_LAME();
    struct Refusing : conversion::Shutdown {
        bool request(std::string& why) override {
            why = "выключение запрещено";
            return false;
        }
    } refusing;
    Book b(1);
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    RecordingObserver observer;
    ChunkLoop loop(engine, runner, &observer, &refusing);
    loop.setResumePath(b.resume);
    JobParameters p;
    p.shutDown = true;
    loop.setParameters(p);
    auto r = loop.run();
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(r.shutdownRefused, "выключение запрещено");
    EXPECT_EQ(observer.warnings, std::vector<std::string>{"выключение запрещено"});
    EXPECT_TRUE(b.has(1, "mp3"));
}

// Stop during the speech of chunk 2 of 4, then continue: nothing lost, nothing skipped.
// The stop comes as chunk 2's speech begins, or once chunk 1 is finished while chunk 2 is
// still being spoken.
TEST(ChunkLoop, StopRecordsTheChunkBeingSpokenAndContinueFinishes) {
    REQUIRE_LAME();
    for (bool afterChunk1 : {false, true})
        for (int jobs : {1, 3}) {
            SCOPED_TRACE(std::to_string(jobs) +
                         (afterChunk1 ? " jobs, once chunk 1 is finished" : " jobs"));
            Book b(4);
            JobParameters p;
            p.jobs = jobs;
            Rig rig(b, p);
            bool speakingChunk2 = false;
            rig.engine.onSpeak = [&](const FakeSpeechEngine::Spoken& s) {
                speakingChunk2 = s.wav == b.file(2, "wav");
                if (!afterChunk1) {
                    if (speakingChunk2) rig.loop.requestStop();
                    return;
                }
                // The texts after chunk 1 are spoken until the stop ends them.
                if (s.wav == b.file(1, "wav")) rig.engine.pollsPerText = 1 << 30;
            };
            // A finished chunk's text goes once its MP3 is accepted.
            rig.observer.onPump = [&] {
                if (afterChunk1 && speakingChunk2 && !b.has(1, "txt")) rig.loop.requestStop();
            };
            auto r = rig.loop.run();
            EXPECT_TRUE(r.stopped);
            // Chunk 1 may still have been encoding while chunk 2 was spoken: then it is the one
            // recorded.
            if (afterChunk1) {
                EXPECT_EQ(b.point().start, 2);
                EXPECT_TRUE(b.has(1, "mp3"));
            }
            EXPECT_LE(b.point().start, 2);
            EXPECT_TRUE(b.has(1, "mp3") || (b.point().start == 1 && b.has(1, "txt")));
            EXPECT_EQ(b.point().lastChunk, 4);
            EXPECT_EQ(rig.sinkCalls, 1);
            EXPECT_EQ(rig.engine.stops, 1);
            EXPECT_TRUE(b.has(2, "txt"));
            EXPECT_FALSE(b.has(2, "mp3"));
            EXPECT_FALSE(rig.saw("status: Работа завершена"));
            EXPECT_TRUE(rig.runner.running().empty());

            rig.engine.onSpeak = nullptr;
            rig.observer.onPump = nullptr;
            rig.engine.pollsPerText = 3;
            auto again = rig.loop.run();
            EXPECT_FALSE(again.stopped);
            EXPECT_TRUE(again.failed.empty());
            EXPECT_EQ(b.names(),
                      (std::vector<std::string>{kVoicedRecordName, "0001.mp3", "0002.mp3",
                                                "0003.mp3", "0004.mp3", "Книга.m3u8"}));
        }
}

// A stop while chunk 1 is being encoded ends the encoder; the chunk keeps its text.
TEST(ChunkLoop, StopDuringEncodingEndsTheEncoder) {
    REQUIRE_LAME();
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        Book b(3);
        TempDir t;
        std::string pids = t.file("pids");
        JobParameters p;
        p.jobs = jobs;
        p.encoderPath = writeScript(t.str(), "slow.sh", "echo $$ >> " + pids + "\nexec sleep 30");
        Rig rig(b, p);
        rig.observer.onPump = [&] {
            if (!rig.runner.running().empty() &&
                rig.engine.spoken.size() >= static_cast<std::size_t>(jobs))
                rig.loop.requestStop();
        };
        auto r = rig.loop.run();
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(b.point().start, 1);
        EXPECT_TRUE(b.has(1, "txt"));
        EXPECT_FALSE(b.has(1, "mp3"));
        EXPECT_TRUE(rig.runner.running().empty());
        std::ifstream in(pids);
        int pid;
        while (in >> pid) EXPECT_NE(::kill(pid, 0), 0) << "encoder " << pid << " still runs";
    }
}

// A stop that comes before the loop starts (a Ctrl-C right after the handler was installed)
// stops the run before its first chunk; the next run is not stopped by it.
TEST(ChunkLoop, StopRequestedBeforeTheRunStartsStopsIt) {
    REQUIRE_LAME();
    Book b(2);
    Rig rig(b);
    rig.loop.requestStop();
    auto r = rig.loop.run();
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(rig.engine.spoken.empty());
    EXPECT_EQ(b.point().start, 1);
    r = rig.loop.run();
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.voiced.size(), 2u);
}

// Encoders that ended just before a stop made finished chunks: the stop keeps their MP3s.
TEST(ChunkLoop, StopKeepsTheMp3sOfEncodersThatHaveEnded) {
    REQUIRE_LAME();
    Book b(3);
    TempDir t;
    const std::string go = t.file("go");
    JobParameters p;
    p.jobs = 3;
    // No encoder ends before all three run and the test lets them.
    p.encoderPath = writeScript(
        t.str(), "held.sh", "while [ ! -e '" + go + "' ]; do sleep 0.01; done\nexec lame \"$@\"");
    Rig rig(b, p);
    rig.observer.onPump = [&] {
        if (rig.observer.m_lastStatus != kStatusEncoding || rig.runner.running().size() < 3) return;
        testing::writeFile(go, "");
        for (int pid : rig.runner.running()) {  // ended, not yet reaped by the loop
            siginfo_t info{};
            ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        }
        rig.loop.requestStop();
    };
    auto r = rig.loop.run();
    EXPECT_TRUE(r.stopped);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(b.has(k, "mp3")) << k;
    EXPECT_EQ(r.voiced.size(), 3u);
    EXPECT_EQ(b.point().start, 3);
}

// With several encoders: never more than `jobs` at once, and every chunk done.
TEST(ChunkLoop, ParallelEncodingKeepsToJobs) {
    REQUIRE_LAME();
    Book b(6);
    TempDir t;
    fs::create_directories(t.file("running"));
    std::string lame = resolveEncoder("");
    std::string script =
        writeScript(t.str(), "counting.sh",
                    "touch " + t.file("running") +
                        "/$$\n"
                        "ls " +
                        t.file("running") + " | wc -l >> " + t.file("counts") +
                        "\n"
                        "sleep 0.3\n"
                        "\"" +
                        lame + "\" \"$@\"\nrc=$?\nrm " + t.file("running") + "/$$\nexit $rc");
    JobParameters p;
    p.jobs = 3;
    p.encoderPath = script;
    Rig rig(b, p);
    std::vector<int> resumeStarts;
    rig.observer.onPump = [&] { resumeStarts.push_back(b.point().start); };
    auto r = rig.loop.run();
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(r.voiced.size(), 6u);
    EXPECT_EQ(b.names().size(), 8u);  // the MP3s, the playlist and the voiced record
    std::ifstream in(t.file("counts"));
    int n, most = 0;
    while (in >> n) most = std::max(most, n);
    EXPECT_LE(most, 3);
    EXPECT_GE(most, 2);  // the speech of later chunks did overlap with encoding
    // The resume file never ran ahead of an unfinished chunk, and it only moves forward.
    EXPECT_TRUE(std::is_sorted(resumeStarts.begin(), resumeStarts.end()));
    EXPECT_EQ(b.point().start, 6);
}

TEST(ChunkLoop, RefusesToStartWithoutWhatItNeeds) {
    struct Case {
        std::string name;
        std::function<void(Book&, Rig&)> setUp;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"no resume file", [](Book& b, Rig&) { fs::remove(b.resume); }, "Нет файла продолжения"},
        {"resume line 2 no number",
         [](Book& b, Rig&) {
             testing::writeCp1251Lines(b.resume, {"1", "", "/x/", "Книга"});
         },
         "строке 2"},
        {"resume with no chunks",
         [](Book& b, Rig&) {
             writeResumeFile({0, 0, b.dir.str() + "/", "Книга"}, b.resume);
         },
         "ни одного фрагмента"},
        {"settings do not load",
         [](Book&, Rig& r) {
             r.loop.setSettingsSource([](JobParameters&) {
                 return std::vector<std::string>{"Файл настроек «Vocarta.ini» не найден"};
             });
         },
         "Vocarta.ini"},
        {"no encoder",
         [](Book& b, Rig& r) {
             JobParameters p;
             p.encoderPath = b.dir.file("нет-кодировщика");
             r.loop.setParameters(p);
         },
         "MP3-кодировщик"},
        {"book folder gone", [](Book& b, Rig&) { fs::remove_all(b.folder); }, "Папки книги"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Book b(2);
        Rig rig(b);
        c.setUp(b, rig);
        std::string before = testing::readFile(b.resume);
        try {
            rig.loop.run();
            ADD_FAILURE() << "ran anyway";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
        EXPECT_TRUE(rig.engine.spoken.empty());
        EXPECT_EQ(testing::readFile(b.resume), before);
        EXPECT_FALSE(rig.loop.running());
    }
}

TEST(ChunkLoop, MissingChunkTextIsReportedAndSkipped) {
    REQUIRE_LAME();
    Book b(4);
    fs::remove(b.file(2, "txt"));                                               // lost
    fs::remove(b.file(3, "txt"));                                               // done before:
    testing::writeFile(b.file(3, "mp3"), testing::readFile(b.file(1, "txt")));  // MP3 there
    Rig rig(b);
    auto r = rig.loop.run();
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].chunk, 2);
    EXPECT_EQ(r.alreadyDone, std::vector<int>{3});
    EXPECT_EQ(r.voiced.size(), 2u);
    EXPECT_EQ(rig.engine.spoken.size(), 2u);
    EXPECT_EQ(b.point().start, 2);
}

// A resume file whose last chunk lies far beyond the book folder's files is refused before
// anything is walked; a run of chunks without text within the book is told as one range.
TEST(ChunkLoop, AbsurdLastChunkIsRefusedAndMissingChunksAreOneRange) {
    REQUIRE_LAME();
    {
        Book b(5);
        writeResumeFile({1, 2147483647, b.dir.str() + "/", "Книга"}, b.resume);
        const std::string before = testing::readFile(b.resume);
        Rig rig(b);
        try {
            rig.loop.run();
            ADD_FAILURE() << "the run started";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("последний фрагмент 2147483647, а в папке "
                                                 "книги «" +
                                                 b.folder + "» фрагменты только до 0005"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(rig.engine.spoken.empty());
        EXPECT_EQ(testing::readFile(b.resume), before);
    }
    Book b(6);
    for (int k = 2; k <= 5; ++k) fs::remove(b.file(k, "txt"));
    Rig rig(b);
    auto r = rig.loop.run();
    EXPECT_EQ(r.failed.size(), 4u);
    const std::vector<std::string> told = {
        "Фрагменты 0002–0005 не превратились в MP3: нет их текстовых файлов, они пропущены",
        "Не превратились в MP3 фрагменты: 0002–0005. Их текста нет: повторить нельзя, "
        "подготовьте книгу заново."};
    EXPECT_EQ(rig.observer.warnings, told);
}

TEST(ChunkLoop, OneRunAtATimeAndStopBeforeAnyRunKeepsTheResumeFile) {
    REQUIRE_LAME();
    Book b(1);
    Rig rig(b);
    std::string before = testing::readFile(b.resume);
    rig.loop.stop();  // before any run
    EXPECT_EQ(rig.sinkCalls, 1);
    EXPECT_EQ(testing::readFile(b.resume), before);

    bool refused = false;
    rig.observer.onPump = [&] {
        if (refused) return;
        try {
            rig.loop.run();
        } catch (const Error& e) {
            refused = std::string(e.what()).find("уже идёт") != std::string::npos;
        }
    };
    auto r = rig.loop.run();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.voiced.size(), 1u);
}

}  // namespace
}  // namespace vocarta::conversion
