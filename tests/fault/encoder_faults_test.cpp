// Encoders that misbehave, run through the real vocarta-cli: a chunk counts as finished only
// with an MP3 that decodes to its WAV's length; anything else is a failed chunk that keeps
// its text, leaves no MP3 that could pass for done, and `continue` with a working encoder
// then finishes the book.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "conversion/audio_duration.h"
#include "conversion/cut_record.h"
#include "conversion/voiced_record.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

std::string writeEncoder(const TempDir& d, const std::string& name, const std::string& body) {
    const std::string path = d.file(name);
    // $wav and $mp3: the last two arguments, as the program hands them over.
    writeFile(path, "#!/bin/sh\n" + std::string(kTrialToLame) +
                        "for a in \"$@\"; do wav=\"$mp3\"; mp3=\"$a\"; done\necho $$ >> '" +
                        d.file("pids") + "'\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(folder))
        if (e.path().extension() != ".m3u8" &&  // the book's playlist and its records
            e.path().filename() != conversion::kCutRecordName &&
            e.path().filename() != conversion::kVoicedRecordName)
            v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

void expectNoEncoderAlive(const TempDir& d) {
    std::ifstream in(d.file("pids"));
    int pid;
    while (in >> pid) EXPECT_NE(::kill(pid, 0), 0) << "encoder " << pid << " still runs";
}

TEST(EncoderFaults, OnlyAnMp3ThatDecodesToTheWavsLengthFinishesAChunk) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> more;  // further options
        std::vector<std::string> said;
        std::vector<std::string> left;  // the book folder's files afterwards
    } cases[] = {
        {"exits 0 with garbage",
         "head -c 20000 /dev/urandom > \"$mp3\"",
         {},
         {"не декодируется", "Их текст и WAV сохранены; vocarta-cli continue повторит их."},
         {"0001.txt", "0001.wav"}},
        {"exits 0 with an empty file",
         ": > \"$mp3\"",
         {},
         {"пустой MP3-файл"},
         {"0001.txt", "0001.wav"}},
        {"exits 0 with half an MP3",
         "lame --quiet \"$wav\" \"$mp3.x\" && head -c $(($(stat -c %s \"$mp3.x\") / 2)) "
         "\"$mp3.x\" > \"$mp3\"; rm -f \"$mp3.x\"",
         {},
         {"длится"},
         {"0001.txt", "0001.wav"}},
        {"fails after part of the MP3, as on a full disk",
         "lame --quiet \"$wav\" \"$mp3\"; exit 1",
         {},
         {"кодом 1"},
         {"0001.txt", "0001.wav"}},
        {"deletes its input and writes nothing",
         "rm -f \"$wav\"",
         {},
         {"не создал MP3", "Их текст сохранён; vocarta-cli continue повторит их."},
         {"0001.txt"}},
        {"hangs",
         "exec sleep 60",
         {"--encoder-timeout", "700ms"},  // the warning before it: tests/conversion
         {"не закончил работу за 700 мс и остановлен"},
         {"0001.txt", "0001.wav"}},
        {"is slow but works", "sleep 1; exec lame --quiet \"$wav\" \"$mp3\"", {}, {}, {"0001.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        writeCp1251Lines(d.file("Книжка.txt"), {"Короткая книжка в одну строку."});
        const std::string enc = writeEncoder(d, "enc.sh", c.body);
        std::vector<std::string> argv = {
            cliPath(), "convert", d.file("Книжка.txt"), "--encoder", enc, "--jobs", "1"};
        argv.insert(argv.end(), c.more.begin(), c.more.end());
        auto r = runCommand(argv, d.str());
        EXPECT_EQ(r.exitCode, c.said.empty() ? 0 : 1) << r.err;
        for (const auto& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        const std::string folder = d.file("Книжка");
        EXPECT_EQ(namesIn(folder), c.left);
        expectNoEncoderAlive(d);
        // A working encoder finishes what is left.
        r = runCommand({cliPath(), "continue", "--jobs", "1"}, d.str());
        if (c.left == std::vector<std::string>{"0001.txt"}) {  // nothing left to voice from
            EXPECT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"0001.mp3"});
        EXPECT_GT(conversion::mp3DecodedSeconds(folder + "/0001.mp3"), 1.0);
    }
}

}  // namespace
}  // namespace vocarta::testing
