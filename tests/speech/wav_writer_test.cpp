// The WAV writer: temporary files left by killed runs are cleared, living ones kept, and
// failures read in Russian with the system's reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "speech/wav_writer.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta {
namespace {

namespace fs = std::filesystem;
using speech::WavWriter;
using testing::TempDir;

// The id of a process that has ended and been reaped.
pid_t deadPid() {
    // The child leaves through _exit, which skips exit handlers and the flushing of buffers copied
    // from the parent. Waiting for it matters: an ended child that is not reaped remains a zombie,
    // and its id still counts as existing.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void touch(const std::string& path) {
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed on return.
    std::ofstream(path) << "partial";
}

// Runs the writer's whole course of opening, writing and committing, so a failure at any step
// reaches the caller as an exception. The 1000 samples at 22050 Hz last about 45 ms.
void writeShortWav(const std::string& path) {
    WavWriter w(path, 22050);
    std::vector<short> samples(1000, 100);
    w.write(samples.data(), samples.size());
    w.commit();
}

// The folder is filled with leftovers first, and then one ordinary save has to do the clearing.
TEST(WavWriter, OpeningClearsTheTemporaryFilesOfEndedProcessesOnly) {
    TempDir dir;
    const std::string dead = std::to_string(deadPid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // Only a name ending in .wav.part (in either letter case) plus the digits of an ended process
    // may go. Without digits, with letters after them, or with another extension before .part, the
    // file stays.
    const std::vector<Case> cases = {
        {"0012.wav.part" + dead, true},
        {"0013.WAV.part" + dead, true},
        {"0012.wav.part" + self, false},   // a chunk this process is writing
        {"0014.wav.part1", false},         // a living process
        {"notes.txt.part" + dead, false},  // not ours
        {"0015.wav.part", false},
        {"0016.wav.part12ab", false},
        {"0017.wav", false},
    };
    for (const Case& c : cases) touch(dir.file(c.name));
    // Its name matches the pattern and its process has ended, so only its being a directory keeps
    // it.
    fs::create_directory(dir.file("0018.wav.part" + dead));  // only files go

    writeShortWav(dir.file("0020.wav"));

    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.file("0018.wav.part" + dead)));
    EXPECT_TRUE(fs::exists(dir.file("0020.wav")));
    // The writer's own temporary file carries this process's id and must be gone once the save is
    // committed.
    EXPECT_FALSE(fs::exists(dir.file("0020.wav.part" + self)));
}

// The wording tells the stage: "создать" when the file cannot be opened, "сохранить" when the
// finished file cannot take its final name.
TEST(WavWriter, FailuresGiveTheReasonInRussian) {
    TempDir dir;
    touch(dir.file("book.txt"));
    // Makes taken.wav a directory with something in it. The temporary file beside it can still be
    // created, so this case fails only at the commit.
    fs::create_directories(dir.file("taken.wav/inside"));
    struct Case {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {dir.file("no/such/folder/x.wav"), "Не удалось создать файл WAV «" +
                                               dir.file("no/such/folder/x.wav") +
                                               "»: нет такого файла или папки"},
        {dir.file("book.txt/x.wav"),
         "Не удалось создать файл WAV «" + dir.file("book.txt/x.wav") + "»: часть пути — не папка"},
        {dir.file("taken.wav"),
         "Не удалось сохранить файл WAV «" + dir.file("taken.wav") + "»: это папка"},
    };
    for (const Case& c : cases) {
        try {
            writeShortWav(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const Error& e) {
            // The whole message is compared, so the path and the system's reason must both be
            // exact.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A failed save leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(dir.file("taken.wav.part" + std::to_string(::getpid()))));
}

TEST(WavWriter, ReadOnlyFolderIsRefusedInRussian) {
    // Root bypasses permission bits, so the refusal this test waits for would not come.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    fs::create_directory(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    try {
        writeShortWav(dir.file("locked/x.wav"));
        // A non-fatal failure, so control still reaches the chmod at the end that makes the folder
        // writable again.
        ADD_FAILURE() << "wrote into a read-only folder";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Не удалось создать файл WAV «" +
                                             dir.file("locked/x.wav") + "»: нет прав доступа");
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

}  // namespace
}  // namespace vocarta
