// batch end to end: several books into their own folders, finished ones skipped, and a
// batch killed in the middle of a book continued with batch --continue.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/conversion_state.h"
#include "conversion/resume_file.h"
#include "platform/process_runner_posix.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// Chunk MP3s of a folder with their modification times.
std::map<std::string, fs::file_time_type> mp3s(const std::string& folder) {
    std::map<std::string, fs::file_time_type> m;
    if (!fs::is_directory(folder)) return m;
    for (auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".mp3") m[e.path().filename().string()] = e.last_write_time();
    return m;
}

// Every chunk the resume file's preparation made is an MP3 that reads as audio.
void expectComplete(const std::string& folder, int chunks) {
    auto m = mp3s(folder);
    EXPECT_EQ(static_cast<int>(m.size()), chunks) << folder;
    for (int k = 1; k <= chunks; ++k) {
        std::string mp3 = folder + "/" + conversion::chunkName(k) + ".mp3";
        EXPECT_GT(conversion::mp3Seconds(mp3), 1.0) << mp3;
        EXPECT_FALSE(fs::exists(folder + "/" + conversion::chunkName(k) + ".txt")) << k;
    }
}

const std::vector<std::string> kShortThreeJobs = {"--minutes",   "1",      "--speed",
                                                  "135,135,135", "--jobs", "3"};

TEST(Batch, BooksGoIntoTheirOwnFoldersAndFinishedOnesAreSkipped) {
    TempDir d;
    writeFixtureBook(d.file("lib"), "Первая", 1);
    writeFixtureBook(d.file("lib"), "Вторая", 2);
    std::vector<std::string> cmd = {cliPath(), "batch", "lib"};
    cmd.insert(cmd.end(), kShortThreeJobs.begin(), kShortThreeJobs.end());
    auto r = runCommand(cmd, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 2, пропущено (уже были) 0, с ошибками 0"),
              std::string::npos)
        << r.out;
    EXPECT_GE(mp3s(d.file("Первая")).size(), 2u);
    EXPECT_GT(mp3s(d.file("Вторая")).size(), mp3s(d.file("Первая")).size());
    EXPECT_FALSE(fs::exists(d.file("Vocarta.batch"))) << "nothing left to continue";

    // Again over a list naming the same books: both are finished, nothing is voiced.
    writeFile(d.file("list.txt"), "# книги\nlib/Вторая.txt\n\nlib/Первая.txt\n");
    auto before = mp3s(d.file("Вторая"));
    cmd = {cliPath(), "batch", "--from-list", "list.txt"};
    cmd.insert(cmd.end(), kShortThreeJobs.begin(), kShortThreeJobs.end());
    r = runCommand(cmd, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 0, пропущено (уже были) 2"), std::string::npos) << r.out;
    EXPECT_EQ(mp3s(d.file("Вторая")), before);
}

TEST(Batch, RefusesWhatItCannotDoBeforeVoicingAnything) {
    TempDir d;
    writeFixtureBook(d.file("lib"), "Первая", 1);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"batch", "lib/Нет.txt"}, 2, "нет файла книги"},
        {{"batch"}, 2, "не указано ни одной книги"},
        {{"batch", "lib", "--minutes", "99"}, 2, "--minutes"},
        {{"batch", "--continue"}, 1, "прерванного пакета нет"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> cmd = {cliPath()};
        cmd.insert(cmd.end(), c.args.begin(), c.args.end());
        auto r = runCommand(cmd, d.str());
        EXPECT_EQ(r.exitCode, c.code) << c.args.back() << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(d.file("Первая"))) << c.args.back();
    }
}

TEST(Batch, KilledBatchContinuesWithTheBookInProgressFromItsChunk) {
    TempDir d;
    writeFixtureBook(d.file("lib"), "Первая", 1);
    writeFixtureBook(d.file("lib"), "Вторая", 6);
    writeFixtureBook(d.file("lib"), "Третья", 1);
    writeFile(d.file("list.txt"), "lib/Первая.txt\nlib/Вторая.txt\nlib/Третья.txt\n");
    // While the «hang» file is there, the encoder of the second book's chunk 0005 never ends,
    // so that book is surely cut off, however fast or loaded the machine, while the other
    // encoders go on (exec: the waiting encoder is the program's own child and dies with it).
    std::string enc = d.file("hanging-lame.sh");
    writeFile(d.file("hang"), "");
    writeFile(enc, "#!/bin/sh\nif [ -e '" + d.file("hang") +
                       "' ]; then case \"$*\" in *Вторая/0005.*) exec sleep 600;; esac; fi\n"
                       "exec lame \"$@\"\n");
    fs::permissions(enc, fs::perms::owner_all);

    platform::PosixProcessRunner runner;
    int pid = runner.start(
        {"/bin/sh", "-c",
         "cd '" + d.str() + "' && exec '" + cliPath() +
             "' batch --from-list list.txt --minutes 1 --speed 135,135,135 --jobs 3 --encoder '" +
             enc + "'"});
    // The second book's resume file has moved past its first chunk.
    auto firstDone = [&] {
        try {
            auto p = conversion::readResumeFile(d.file("Vocarta.tmp"));
            return p.bookName == "Вторая" && p.start > 1;
        } catch (const std::exception&) {
            return false;
        }
    };
    for (int i = 0; i < 36000 && !firstDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGKILL);
    for (int i = 0; i < 1000 && !runner.poll(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(d.file("Vocarta.batch")));
    auto point = conversion::readResumeFile(d.file("Vocarta.tmp"));
    ASSERT_EQ(point.bookName, "Вторая");
    ASSERT_LT(static_cast<int>(mp3s(d.file("Вторая")).size()), point.lastChunk)
        << "the book was not cut off";
    auto first = mp3s(d.file("Первая"));
    ASSERT_FALSE(first.empty());
    ASSERT_GT(point.start, 1) << "finished chunks of the second book are recorded";

    fs::remove(d.file("hang"));
    auto r = runCommand({cliPath(), "batch", "--continue"}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("книг озвучено 3"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("(продолжение)"), std::string::npos) << r.err;
    EXPECT_EQ(mp3s(d.file("Первая")), first) << "a finished book is not voiced again";
    expectComplete(d.file("Вторая"), point.lastChunk);
    // From its chunk: the second book is not prepared (cut into chunks) again.
    EXPECT_EQ(r.err.find("Книга подготовлена: «Вторая»"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Книга подготовлена: «Третья»"), std::string::npos) << r.err;
    EXPECT_GE(mp3s(d.file("Третья")).size(), 2u);
    EXPECT_FALSE(fs::exists(d.file("Vocarta.batch")));
}

}  // namespace
}  // namespace vocarta::testing
