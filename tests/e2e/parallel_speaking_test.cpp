// Several chunks spoken at once by worker processes (the CLI in its worker mode) against
// one engine: the same chunks, the same MP3s; stops, killed workers, killed runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/chunk_loop.h"
#include "conversion/encoder_command.h"
#include "conversion/normalising_engine.h"
#include "conversion/resume_file.h"
#include "conversion/voicing.h"
#include "platform/process_runner_posix.h"
#include "speech/espeak_engine.h"
#include "speech/speak_worker.h"
#include "speech/worker_speech_pool.h"
#include "support/chunk_book.h"
#include "support/fake_speech_engine.h"
#include "support/signalling_pool.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;
using conversion::chunkName;

// This has to be a macro used directly in a test body, because GTEST_SKIP returns from the
// function it stands in; inside a helper it would leave only the helper. The do/while makes it a
// single statement. Only Error counts as a missing encoder, and another exception fails the test.
#define REQUIRE_LAME()                               \
    do {                                             \
        try {                                        \
            conversion::resolveEncoder("");          \
        } catch (const Error&) {                     \
            GTEST_SKIP() << "lame is not installed"; \
        }                                            \
    } while (0)

// The files are keyed by name, without the folder, so that the same chunk can be looked up in the
// folders of two runs.
std::map<std::string, std::string> filesIn(const std::string& folder, const std::string& ext) {
    std::map<std::string, std::string> m;
    // A folder that does not exist yet gives an empty map instead of an exception, which lets a
    // test poll for files while a run is still starting.
    if (!fs::is_directory(folder)) return m;
    for (auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ext) m[e.path().filename().string()] = e.path().string();
    return m;
}

// A /proc file, empty when the process is gone (it may go while being read).
std::string procFile(int pid, const char* name) {
    std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    // Files in /proc report a size of zero, so the text is read piece by piece until nothing more
    // comes.
    std::string s;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Children of `parent` by /proc.
std::set<int> childrenOf(int parent) {
    std::set<int> v;
    for (auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        // Only the folders named by digits alone are processes; this also keeps std::stoi below
        // from throwing.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = procFile(std::stoi(name), "stat");
        // The second field of stat is the program's name in brackets, which may itself hold spaces
        // and brackets, so the fields are counted from the last bracket. In "41 (a) b) S 7" the
        // state is S and the parent 7.
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            v.insert(std::stoi(name));
    }
    return v;
}

// The arguments in cmdline are separated by zero bytes. The string keeps its full length, so the
// search goes past them. Other children of the program, such as an encoder, do not carry this
// argument and are left out.
bool isWorker(int pid) {
    return procFile(pid, "cmdline").find(speech::kSpeakWorkerArgument) != std::string::npos;
}

// Waits for at least ten seconds, in 1000 steps of 10 ms, since a worker needs a moment to end
// after its program does.
bool gone(int pid) {
    for (int i = 0; i < 1000; ++i) {
        std::string stat = procFile(pid, "stat");
        auto close = stat.rfind(')');
        // Gone, or a zombie its (dead) parent's reaper has not collected yet.
        if (close == std::string::npos || stat[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Paths and messages cross the workers' line protocol whole, whatever they hold.
// How far a chunk's MP3 may be from the one engine's: spoken from one state, not at all.
constexpr double kSameLength = 0.1;

// The escaped form may hold no tab or line break, and must turn back into exactly the field it
// came from, the empty one included.
TEST(ParallelSpeaking, ProtocolFieldsRoundTrip) {
    for (std::string s :
         {"", "/tmp/Книга/0001.txt", "a\tb\nc\rd", "\\", "end\\", "\\n", "x\\\ty"}) {
        // The case "\\n" is a backslash and the letter n, not a line break. It must come back as
        // those two characters, so the backslash has to be escaped as well.
        std::string e = speech::escapeWorkerField(s);
        EXPECT_EQ(e.find_first_of("\t\n\r"), std::string::npos) << s;
        EXPECT_EQ(speech::unescapeWorkerField(e), s);
    }
}

// A chunk's sound is a function of its text alone: spoken after other texts, twice in a
// row, or first in a fresh worker, it has the same number of samples. (eSpeak NG keeps
// state from one synthesis to the next; the engine speaks every text as from its start.)
TEST(ParallelSpeaking, AChunkSoundsTheSameAfterAnyTextAndInAFreshWorker) {
    TempDir d;
    const std::string chunk = d.file("0001.txt"), other = d.file("0002.txt");
    // The prose becomes the tail of the chunk's last line, so its own closing line breaks are
    // taken off.
    std::string prose = readFile(fixture("engine-long-text.txt"));
    while (!prose.empty() && (prose.back() == '\n' || prose.back() == '\r')) prose.pop_back();
    writeCp1251Lines(chunk, {".\\pit=100\\.\\Spd=136\\.\\pau=500\\ Был тёплый вечер . Солнце "
                             "сади<лось за ре<ку , и в до<ме зажига<лись огни< .",
                             ".\\pit=130\\.\\Spd=150\\.\\pau=0\\ - Посмотри< , звезда< ! - "
                             "\\pit=90\\.\\Spd=136\\ - сказал мальчик .",
                             ".\\pit=100\\.\\Spd=136\\.\\pau=500\\ " + prose});
    writeCp1251Lines(other, {"\\pit=180\\.\\Spd=190\\ Мама мыла раму , а новая лодка плыла "
                             "по реке< . Вечером мы долго шли домой ."});
    // The lambda returns a value, so it can use EXPECT but not ASSERT, which returns without one.
    auto frames = [](const std::string& wav) {
        conversion::WavInfo info;
        EXPECT_TRUE(conversion::readWavInfo(wav, info)) << wav;
        return info.frames;
    };

    std::vector<std::int64_t> here;
    {
        // One engine speaks all four texts below, so whatever state the library keeps is carried
        // from each text to the next.
        speech::EspeakEngine espeak(speech::EspeakEngine::Threading::CallingThread);
        conversion::NormalisingEngine engine(espeak);
        int n = 0;
        // Three of the four texts are the chunk, so `here` gets three counts: first in the engine,
        // after another text, and directly after itself.
        for (const std::string& text : {chunk, other, chunk, chunk}) {
            const std::string wav = d.file("here" + std::to_string(++n) + ".wav");
            engine.setOutputFile(wav);
            engine.speak(conversion::Voicing::readChunkText(text));
            // The WAV must be finished before the error is taken and the frames are counted.
            espeak.waitUntilDone();
            ASSERT_EQ(engine.takeError(), "");
            if (text == chunk) here.push_back(frames(wav));
        }
    }
    // This is 441000 samples, or twenty seconds at 22050 a second. Without it, outputs cut short
    // in the same way would still compare as equal.
    ASSERT_GT(here[0], 22050 * 20);
    EXPECT_EQ(here[1], here[0]) << "after another text";
    EXPECT_EQ(here[2], here[0]) << "twice in a row";

    // Fresh workers: the chunk first, and after another text.
    for (bool otherFirst : {false, true}) {
        // A new pool for each pass gives a new worker process. With just one worker, both texts of
        // the second pass go through the same process, one after the other.
        speech::WorkerSpeechPool pool(cliPath());
        pool.open(1, {});
        std::vector<std::string> texts{chunk};
        if (otherFirst) texts.insert(texts.begin(), other);
        std::string wav;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            wav = d.file("worker" + std::to_string(otherFirst) + std::to_string(i) + ".wav");
            ASSERT_TRUE(pool.submit(static_cast<int>(i + 1), texts[i], wav));
            std::vector<conversion::SpeechReply> replies;
            // The wait lasts until the first reply, for at least a minute in steps of 1 ms; with
            // no reply the count below fails.
            for (int k = 0; k < 60000 && replies.empty(); ++k) {
                replies = pool.poll();
                if (replies.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(replies.size(), 1u);
            ASSERT_TRUE(replies[0].ok) << replies[0].message;
        }
        // The chunk is the last text in both passes, so `wav` still names its sound here.
        EXPECT_EQ(frames(wav), here[0])
            << (otherFirst ? "in a worker after another text" : "first in a fresh worker");
    }
}

TEST(ParallelSpeaking, SameChunksAndMp3sAsOneEngine) {
    REQUIRE_LAME();
    std::map<int, std::map<std::string, std::string>> txt, mp3;
    // The folders are kept outside the loop because a TempDir goes with its object, and the files
    // of both runs are compared only after the loop.
    std::map<int, std::unique_ptr<TempDir>> dirs;
    for (int jobs : {1, 4}) {
        dirs[jobs] = std::make_unique<TempDir>();
        const TempDir& d = *dirs[jobs];
        std::string book = writeFixtureBook(d.str(), "Паром", 3);
        auto r = runCommand({cliPath(), "convert", book, "--minutes", "1", "--speed", "135,135,135",
                             "--keep-txt", "--jobs", std::to_string(jobs)},
                            d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        txt[jobs] = filesIn(d.file("Паром"), ".txt");
        mp3[jobs] = filesIn(d.file("Паром"), ".mp3");
    }
    // With fewer chunks than jobs, the second run would not give each of its four workers
    // something to speak.
    ASSERT_GE(mp3[1].size(), 4u);
    ASSERT_EQ(txt[1].size(), txt[4].size());
    // The texts must match byte for byte, while for the MP3s below only the lengths in seconds are
    // compared.
    for (auto& [name, path] : txt[1]) EXPECT_EQ(readFile(path), readFile(txt[4][name])) << name;
    ASSERT_EQ(mp3[1].size(), mp3[4].size());
    for (auto& [name, path] : mp3[1]) {
        ASSERT_TRUE(mp3[4].count(name)) << name;
        EXPECT_NEAR(conversion::mp3Seconds(path), conversion::mp3Seconds(mp3[4][name]), kSameLength)
            << name;
    }
}

// The workers read numbers and abbreviations as the program does, and not when told not to.
TEST(ParallelSpeaking, WorkersNormaliseAsTheOneEngineDoes) {
    REQUIRE_LAME();
    std::map<std::string, double> seconds;  // "<jobs> <switch>" -> first MP3's length
    for (const char* normalise : {"", "--no-normalise"})
        for (const char* jobs : {"1", "2"}) {
            TempDir d;
            std::string book = d.file("Числа.txt");
            writeCp1251Lines(book, {"Глава XII.", "В 1905 г. было 25 тыс. руб. и 3 кг.",
                                    "Глава XIII.", "Прошло 2,5 ч., т. е. 150 мин."});
            std::vector<std::string> cmd = {cliPath(), "convert", book, "--jobs", jobs};
            // Without the switch nothing may be added: an empty string would still reach the
            // program as an argument.
            if (*normalise) cmd.push_back(normalise);
            auto r = runCommand(cmd, d.str());
            ASSERT_EQ(r.exitCode, 0) << r.err;
            seconds[std::string(jobs) + " " + normalise] =
                conversion::mp3Seconds(d.file("Числа/0001.mp3"));
        }
    // The key of a run without the switch ends in the space that joins its two parts, hence "2 "
    // and "1 ".
    EXPECT_NEAR(seconds["2 "], seconds["1 "], kSameLength);
    EXPECT_NEAR(seconds["2 --no-normalise"], seconds["1 --no-normalise"], kSameLength);
    // The two checks above would also pass if the switch changed nothing in either run. Half a
    // second is five times the difference allowed between equal runs.
    EXPECT_GT(std::abs(seconds["2 "] - seconds["2 --no-normalise"]), 0.5)
        << "the switch did not reach the workers";
}

// Killed outright with several workers speaking: the workers die with it, and continue
// makes every chunk an MP3 as long as the one-engine run's.
TEST(ParallelSpeaking, KilledRunTakesItsWorkersAlongAndContinueLosesNothing) {
    REQUIRE_LAME();
    // The reference run uses one job and the same speed and length settings as the killed run, so
    // the number and lengths of its MP3s can serve as the measure.
    TempDir ref;
    ASSERT_EQ(runCommand({cliPath(), "convert", writeFixtureBook(ref.str(), "Паром", 6),
                          "--minutes", "1", "--speed", "135,135,135", "--jobs", "1"},
                         ref.str())
                  .exitCode,
              0);
    auto want = filesIn(ref.file("Паром"), ".mp3");

    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром", 6);
    std::string folder = d.file("Паром");
    platform::PosixProcessRunner runner;
    // With exec the shell's process becomes the program, so the kill below hits the program and
    // its workers are direct children of this pid. The cd makes the test's folder the working one,
    // where the resume file is read and where continue is started.
    int pid = runner.start({"/bin/sh", "-c",
                            "cd '" + d.str() + "' && exec '" + cliPath() + "' convert '" + book +
                                "' --minutes 1 --speed 135,135,135 --jobs 3"});
    std::set<int> workers;
    // The kill waits for at least one worker and one finished MP3, so the run is cut off in the
    // middle of its work. The workers are collected on every pass and before the kill, because
    // afterwards they no longer have this parent. The limit is about three minutes.
    for (int i = 0; i < 36000 && (workers.empty() || filesIn(folder, ".mp3").size() < 1); ++i) {
        for (int c : childrenOf(pid))  // the shell has become the program
            if (isWorker(c)) workers.insert(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(workers.empty());
    ::kill(pid, SIGKILL);
    // Waits up to about five seconds for the runner to report the end, so that the program is no
    // longer writing when its files are looked at.
    for (int i = 0; i < 1000 && !runner.poll(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int w : workers) EXPECT_TRUE(gone(w)) << "worker " << w << " outlived its program";
    // The resume file is read now because the continued run may change it. Its last chunk,
    // compared further down, shows that the whole book had already been divided when the kill
    // came.
    auto point = conversion::readResumeFile(d.file("Vocarta.tmp"));
    // If every MP3 were already there, continue would have nothing left to do and the test would
    // prove nothing.
    ASSERT_LT(filesIn(folder, ".mp3").size(), want.size()) << "the run was not cut off";

    auto r = runCommand({cliPath(), "continue", "--jobs", "3"}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto got = filesIn(folder, ".mp3");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(point.lastChunk, static_cast<int>(want.size()));
    for (auto& [name, path] : want) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_NEAR(conversion::mp3Seconds(got[name]), conversion::mp3Seconds(path), kSameLength)
            << name;
    }
}

// Speaks by writing a short WAV, but only for the chunks the test lets through.
class HeldPool : public conversion::SpeechPool {
  public:
    void open(int workers, const conversion::SpeakerSettings&) override {
        m_workers = workers;
        ++opened;
    }
    // A chunk occupies a worker from submit until poll hands it back, so a chunk on hold keeps its
    // worker busy for as long as it stays there.
    int idle() const override { return m_workers - static_cast<int>(m_held.size()); }
    bool submit(int chunk, const std::string&, const std::string& wav) override {
        // A refused chunk leaves no trace, neither in the map nor in the list of submitted ones.
        if (idle() <= 0) return false;
        m_held[chunk] = wav;
        submitted.push_back(chunk);
        return true;
    }
    // No threads are involved: the work is done here, so a chunk not on hold is finished at the
    // first poll after its submit. The WAV is written before the reply is added, because the
    // caller may encode it at once. Going on from what erase returns keeps the iterator valid.
    std::vector<conversion::SpeechReply> poll() override {
        std::vector<conversion::SpeechReply> out;
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (hold.count(it->first)) {
                ++it;
                continue;
            }
            writeTestWav(it->second, 22050);
            out.push_back({it->first, true, ""});
            it = m_held.erase(it);
        }
        return out;
    }
    // Chunks still in hand are dropped without a WAV or a reply, as when workers are ended in the
    // middle of speaking. The pool can be opened again afterwards.
    void close() override {
        m_held.clear();
        ++closed;
    }
    std::set<int> hold;
    std::vector<int> submitted;
    int opened = 0, closed = 0;

  private:
    int m_workers = 0;
    std::map<int, std::string> m_held;
};

TEST(ParallelSpeaking, StopRecordsTheLowestChunkNotFinished) {
    REQUIRE_LAME();
    ChunkBook b(6);
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    RecordingObserver observer;
    HeldPool pool;
    // Two chunks on hold take two of the three workers and leave one to speak the rest; with three
    // on hold the run could not move on, and the stop would never be asked for.
    pool.hold = {1, 5};  // never spoken: still in hand when the stop comes
    conversion::ChunkLoop loop(engine, runner, &observer, nullptr);
    conversion::JobParameters p;
    p.jobs = 3;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    loop.setSpeechPool(&pool);
    // A chunk's text goes once its MP3 is finished.
    observer.onPump = [&] {
        // The condition stays true once it is met, so the stop may be requested more than once.
        // Chunk 6 is left out of it and out of the checks below, as it may or may not have been
        // spoken by then.
        if (!b.has(2, "txt") && !b.has(3, "txt") && !b.has(4, "txt")) loop.requestStop();
    };
    auto r = loop.run();
    EXPECT_TRUE(r.stopped);
    // Chunks 2 to 4 are finished, yet the run must resume at 1: a later number would leave chunk 1
    // unspoken.
    EXPECT_EQ(r.resumeStart, 1);
    EXPECT_EQ(conversion::readResumeFile(b.resume).start, 1);
    EXPECT_EQ(pool.closed, 1);
    EXPECT_TRUE(b.has(1, "txt"));
    EXPECT_FALSE(b.has(1, "mp3"));
    EXPECT_TRUE(b.has(5, "txt"));
    for (int k : {2, 3, 4}) EXPECT_TRUE(b.has(k, "mp3")) << k;
    EXPECT_TRUE(engine.spoken.empty()) << "the workers speak, not the loop's own engine";

    // Continue: the chunks still open are spoken, the finished ones left alone.
    pool.hold.clear();
    // The list is emptied so that it shows only what the second run asks for.
    pool.submitted.clear();
    // The texts of chunks 2 to 4 are already gone, so the old hook would stop the second run
    // straight away.
    observer.onPump = nullptr;
    auto again = loop.run();
    EXPECT_FALSE(again.stopped);
    EXPECT_TRUE(again.failed.empty());
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(b.has(k, "mp3")) << k;
    std::set<int> asked(pool.submitted.begin(), pool.submitted.end());
    EXPECT_TRUE(asked.count(1) && asked.count(5));
    EXPECT_FALSE(asked.count(2) || asked.count(3) || asked.count(4));
}

// The real workers: one killed on purpose while it speaks fails only its own chunk.
TEST(ParallelSpeaking, WorkerKilledOnPurposeFailsOnlyItsChunk) {
    REQUIRE_LAME();
    ChunkBook b(5);
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    RecordingObserver observer;
    // The pool uses real workers and sends the signal to the one speaking the victim's chunk;
    // `signalled` then holds that process's number.
    SignallingPool pool(SIGKILL, cliPath());
    pool.victim = 2;
    conversion::ChunkLoop loop(engine, runner, &observer, nullptr);
    conversion::JobParameters p;
    p.jobs = 2;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    loop.setSpeechPool(&pool);
    auto r = loop.run();
    // Zero would mean that no worker was hit, and the checks below would say nothing about a
    // killed one.
    ASSERT_NE(pool.signalled, 0);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].chunk, 2);
    EXPECT_NE(r.failed[0].message.find("процесс озвучки"), std::string::npos)
        << r.failed[0].message;
    for (int k : {1, 3, 4, 5}) EXPECT_TRUE(b.has(k, "mp3")) << k;
    EXPECT_TRUE(b.has(2, "txt"));
    EXPECT_FALSE(b.has(2, "mp3"));
    // A worker writes into a .part file that ends in its own process number. A killed worker
    // cannot remove it, so the file has to be cleared away by others.
    EXPECT_FALSE(fs::exists(b.file(2, "wav") + ".part" + std::to_string(pool.signalled)));
    // The later chunks have their MP3s, but the run must resume at the lowest one that failed.
    EXPECT_EQ(conversion::readResumeFile(b.resume).start, 2);
    EXPECT_TRUE(engine.spoken.empty());

    // Chunk numbers start at 1, so zero matches none and the second run goes undisturbed.
    pool.victim = 0;
    auto again = loop.run();
    EXPECT_TRUE(again.failed.empty());
    EXPECT_TRUE(b.has(2, "mp3"));
}

TEST(ParallelSpeaking, WorkersThatCannotStartRefuseTheRunBeforeAnyChunk) {
    ChunkBook b(2);
    FakeSpeechEngine engine;
    platform::PosixProcessRunner runner;
    speech::WorkerSpeechPool pool("/nonexistent/vocarta-cli");
    conversion::ChunkLoop loop(engine, runner, nullptr, nullptr);
    conversion::JobParameters p;
    p.jobs = 2;
    loop.setParameters(p);
    loop.setResumePath(b.resume);
    loop.setSpeechPool(&pool);
    // Workers that cannot start are an error of the whole run, thrown out of run() and not listed
    // as failures of single chunks. The text and the resume point stay as they were, so the run
    // can be started again from the first chunk.
    EXPECT_THROW(loop.run(), Error);
    EXPECT_TRUE(b.has(1, "txt"));
    EXPECT_EQ(conversion::readResumeFile(b.resume).start, 1);
}

}  // namespace
}  // namespace vocarta::testing
