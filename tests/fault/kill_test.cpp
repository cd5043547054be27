// SIGKILL of vocarta-cli at random moments of a conversion and of a new cut over an earlier
// one, each followed by `continue`: every chunk of the book ends as an MP3 that decodes,
// none is missing, no stray file stays (parts, logs, empty MP3s, preparation folders), and
// no encoder outlives the killed program. The moments come from a fixed seed, so a failure
// can be repeated; what is asserted holds whatever the moment.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/cut_record.h"
#include "conversion/resume_file.h"
#include "conversion/voiced_record.h"
#include "platform/process_runner_posix.h"
#include "support/test_support.h"
#include "tagging/chapter_list.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

bool processAlive(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return static_cast<bool>(stat >> id >> name >> state) && state != "Z";
}

struct Book {
    TempDir d;
    std::string book = d.file("Паром.txt");
    std::string folder = d.file("Паром");
    std::string pids = d.file("pids");
    std::string encoder = d.file("enc.sh");
    Book() {
        std::string one = readFile(fixture("convert_book.txt")), all;
        for (int i = 0; i < 2; ++i) all += one;
        writeFile(book, all);
        // lame itself (exec keeps the pid), noting its pid for the check after the kill.
        writeFile(encoder, "#!/bin/sh\necho $$ >> '" + pids + "'\nexec lame \"$@\"\n");
        fs::permissions(encoder, fs::perms::owner_all);
    }
    std::vector<std::string> convert(int minutes) const {
        return {cliPath(),
                "convert",
                book,
                "--minutes",
                std::to_string(minutes),
                "--speed",
                "135,135,135",
                "--jobs",
                "2",
                "--encoder",
                encoder,
                "--dict",
                fixture("dict_markers.dic")};
    }
    // Runs `argv` in the book's folder and kills it after `delay`; returns its pid.
    int killAfter(const std::vector<std::string>& argv, std::chrono::milliseconds delay) const {
        std::string cmd = "cd '" + d.str() + "' && exec";
        for (const auto& a : argv) cmd += " '" + a + "'";
        platform::PosixProcessRunner runner;
        int pid = runner.start({"/bin/sh", "-c", cmd});
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        for (int i = 0; i < 2000 && !runner.poll(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pid;
    }
    void expectNoEncoderAlive() const {
        std::ifstream in(pids);
        int pid;
        while (in >> pid) {
            for (int i = 0; i < 500 && processAlive(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(processAlive(pid)) << "encoder " << pid << " outlived the program";
        }
    }
};

// The folder holds exactly 0001.mp3 .. last.mp3, each decoding to audio and tagged (and
// perhaps subfolders of earlier cuts).
void expectWholeBook(const std::string& folder, int last) {
    std::vector<std::string> names, expected;
    for (auto& e : fs::directory_iterator(folder))
        if (!e.is_directory() && e.path().extension() != ".m3u8" &&  // the book's playlist
            e.path().filename() != conversion::kCutRecordName &&
            e.path().filename() != conversion::kVoicedRecordName &&
            e.path().filename() != tagging::kChapterListName)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    auto cut = conversion::readCutRecord(folder);
    ASSERT_TRUE(cut) << "the folder says which cut it holds";
    EXPECT_EQ(cut->chunks, last);
    for (int k = 1; k <= last; ++k) {
        char n[16];
        std::snprintf(n, sizeof n, "%04d.mp3", k);
        expected.push_back(n);
        EXPECT_GT(conversion::mp3DecodedSeconds(folder + "/" + n), 1.0) << n;
        EXPECT_EQ(readFile(folder + "/" + n).substr(0, 3), "ID3") << n << " has no tags";
    }
    EXPECT_EQ(names, expected);
    // Every chapter knows where it is heard, however the runs were cut off.
    for (const auto& c : tagging::readChapterList(folder)) EXPECT_TRUE(c.seconds) << c.title;
}

// Nothing a killed run leaves behind survives the next one.
void expectNoStrays(const TempDir& d, int killedPid) {
    for (auto& e : fs::recursive_directory_iterator(d.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".part"), std::string::npos) << e.path();
        EXPECT_NE(name.rfind(".vocarta-prep-", 0), 0u) << e.path();
        if (e.path().extension() == ".mp3") {
            EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
        }
    }
    const std::string logs = "vocarta-logs-" + std::to_string(killedPid) + "-";
    for (auto& e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_NE(e.path().filename().string().rfind(logs, 0), 0u) << e.path();
}

std::vector<int> moments(unsigned seed) {
    // Early ones (during the preparation, the dictionary loading), then anywhere.
    std::vector<int> v = {0, 3, 15};
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> ms(20, 900);
    while (v.size() < 10) v.push_back(ms(gen));
    return v;
}

TEST(Kill, AConversionKilledAnywhereIsFinishedByContinue) {
    for (int ms : moments(16)) {
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        Book b;
        const int pid = b.killAfter(b.convert(1), std::chrono::milliseconds(ms));
        b.expectNoEncoderAlive();
        auto r = runCommand({cliPath(), "continue", "--jobs", "2"}, b.d.str());
        if (!fs::exists(b.d.file("Vocarta.tmp"))) {
            // Killed before the book was prepared: nothing to continue, nothing half made.
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_FALSE(fs::exists(b.folder));
            r = runCommand(b.convert(1), b.d.str());
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto point = conversion::readResumeFile(b.d.file("Vocarta.tmp"));
        EXPECT_GE(point.lastChunk, 3);
        expectWholeBook(b.folder, point.lastChunk);
        expectNoStrays(b.d, pid);
    }
}

TEST(Kill, ANewCutKilledAnywhereNeverMixesWithTheOldOne) {
    for (int ms : moments(1616)) {
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        Book b;
        ASSERT_EQ(runCommand(b.convert(2), b.d.str()).exitCode, 0);
        const int oldChunks = conversion::readResumeFile(b.d.file("Vocarta.tmp")).lastChunk;
        const int pid = b.killAfter(b.convert(1), std::chrono::milliseconds(ms));
        b.expectNoEncoderAlive();
        auto r = runCommand({cliPath(), "continue", "--jobs", "2"}, b.d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto point = conversion::readResumeFile(b.d.file("Vocarta.tmp"));
        expectWholeBook(b.folder, point.lastChunk);
        // Either the old cut is whole where it was, or the new one is and the old one
        // waits whole in a folder beside it, never inside it.
        for (auto& e : fs::directory_iterator(b.folder)) EXPECT_FALSE(e.is_directory()) << e.path();
        const std::string title = fs::path(b.folder).filename().string();
        std::vector<fs::path> old;
        for (auto& e : fs::directory_iterator(b.d.str()))
            if (e.is_directory() && e.path() != fs::path(b.folder)) old.push_back(e.path());
        if (old.empty()) {
            EXPECT_EQ(point.lastChunk, oldChunks);
        } else {
            ASSERT_EQ(old.size(), 1u);
            const std::string name = old[0].filename().string();
            EXPECT_TRUE(name.rfind(title + " (прежняя нарезка ", 0) == 0 ||
                        name.rfind("прежняя нарезка ", 0) == 0)
                << old[0];
            EXPECT_GT(point.lastChunk, oldChunks);
            expectWholeBook(old[0].string(), oldChunks);
        }
        expectNoStrays(b.d, pid);
    }
}

}  // namespace
}  // namespace vocarta::testing
