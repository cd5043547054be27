// The CLI end to end with the real eSpeak NG and lame: convert, stop, continue.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "conversion/audio_duration.h"
#include "conversion/cut_record.h"
#include "conversion/resume_file.h"
#include "conversion/voiced_record.h"
#include "platform/process_runner_posix.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// Short chunks so a tiny book gives several.
const std::vector<std::string> kShort = {"--minutes", "1", "--speed", "135,135,135"};

// The extra options go after the book and the shared short-chunk ones, so a test adds to the
// common command line without repeating it.
std::vector<std::string> convertArgs(const std::string& book, std::vector<std::string> more = {}) {
    std::vector<std::string> v = {cliPath(), "convert", book};
    v.insert(v.end(), kShort.begin(), kShort.end());
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

// The order of a directory_iterator is unspecified, so names are sorted to compare with a fixed
// list. std::string compares bytes: digits come before Latin letters, and Cyrillic names in UTF-8
// come after both. Expected lists must be built in that same order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The number is padded to four digits and the dot is added here, so `ext` comes without one: chunk
// 7 with "mp3" gives folder/0007.mp3.
std::string chunkFile(const std::string& folder, int k, const std::string& ext) {
    char n[16];
    std::snprintf(n, sizeof n, "%04d.", k);
    return folder + "/" + n + ext;
}

// Every MP3 decodes to a non-empty WAV with lame itself.
void expectDecodes(const std::string& mp3) {
    // The decoded WAV goes into a folder of its own, so checking a chunk adds nothing to the book
    // folder whose listing is compared afterwards.
    TempDir t;
    auto r = runCommand({"lame", "--quiet", "--decode", mp3, t.file("out.wav")});
    EXPECT_EQ(r.exitCode, 0) << mp3 << r.err;
    // More than a second of sound is required, so a WAV that is just a header does not pass even
    // when lame exits with 0.
    EXPECT_GT(conversion::wavSeconds(t.file("out.wav")), 1.0) << mp3;
}

// An encoder that notes its pid, waits a little, then is lame.
std::string writeSlowEncoder(const TempDir& d, const std::string& pids, double delay) {
    std::string path = d.file("slow-lame.sh");
    // `$$` is the shell's pid, and `exec` puts lame in the same process, so the noted pid stays
    // that of the encoder through both the wait and the encoding. The quoted "$@" hands over file
    // names with spaces unbroken.
    writeFile(path, "#!/bin/sh\n" + std::string(kTrialToLame) + "echo $$ >> '" + pids +
                        "'\nsleep " + std::to_string(delay) + "\nexec lame \"$@\"\n");
    // The script is started as a program, so it needs the execute bit.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// These encoders are children of the CLI, not of the test, so they cannot be waited for directly.
// Signal 0 delivers nothing and just tells whether the pid exists. Each pid gets up to 1000 × 10
// ms, about ten seconds, and then the next one is looked at.
void waitUntilGone(const std::string& pidFile) {
    std::ifstream in(pidFile);
    int pid;
    while (in >> pid)
        for (int i = 0; i < 1000 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int mp3Count(const std::string& folder) {
    // This is polled while a run is starting, when the book folder may not exist yet;
    // directory_iterator would throw on it.
    if (!fs::is_directory(folder)) return 0;
    int n = 0;
    for (auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".mp3";
    return n;
}

TEST(Convert, ShortBookBecomesMp3sThatDecodeAndOnlyTheyRemain) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    auto r = runCommand(convertArgs(book), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string folder = d.file("Паром");
    auto point = conversion::readResumeFile(d.file("Vocarta.tmp"));
    // With a single chunk the numbering and the closing count would hardly be tested, so the
    // fixture has to give at least two.
    ASSERT_GE(point.lastChunk, 2);
    // A finished book is recorded with its start equal to the last chunk, not one past it.
    EXPECT_EQ(point.start, point.lastChunk);
    std::vector<std::string> expected;
    for (int k = 1; k <= point.lastChunk; ++k) {
        expected.push_back(fs::path(chunkFile(folder, k, "mp3")).filename().string());
        expectDecodes(chunkFile(folder, k, "mp3"));
    }
    expected.push_back("chapters.json");  // the fixture has two chapters
    expected.push_back("Паром.m3u8");
    // Both record names sort before the digits, so they go in front of 0001.mp3, while
    // chapters.json and the playlist follow the chunks. Another order would fail the comparison
    // with the sorted listing.
    expected.insert(expected.begin(), {conversion::kCutRecordName, conversion::kVoicedRecordName});
    EXPECT_EQ(namesIn(folder), expected);
    EXPECT_NE(r.out.find("MP3-файлов: " + std::to_string(point.lastChunk)), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Папка книги: " + folder), std::string::npos) << r.out;
}

TEST(Convert, KeepOptionsLeaveAllThreeKinds) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    auto r = runCommand(convertArgs(book, {"--keep-wav", "--keep-txt", "--jobs", "1"}), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string folder = d.file("Паром");
    int last = conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk;
    for (int k = 1; k <= last; ++k)
        for (const char* ext : {"txt", "wav", "mp3"})
            EXPECT_TRUE(fs::exists(chunkFile(folder, k, ext))) << k << ext;
    // + playlist, the cut's record, the chapter list and the voiced record
    EXPECT_EQ(namesIn(folder).size(), static_cast<std::size_t>(3 * last + 4));
}

TEST(Convert, FailingEncoderIsReportedPerChunkAndKeepsWavAndText) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    std::string enc = writeFailingEncoder(d.str());
    auto r = runCommand(convertArgs(book, {"--encoder", enc}), d.str());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string folder = d.file("Паром");
    int last = conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk;
    // No chunk became an MP3, so the resume point has not moved from the first one, and the text
    // and WAV checked below are still there for it.
    EXPECT_EQ(conversion::readResumeFile(d.file("Vocarta.tmp")).start, 1);
    for (int k = 1; k <= last; ++k) {
        char tag[16];
        // Chunk 1 gives "  0001: ". The indent and the colon match an entry of the error list
        // rather than a file name that happens to contain the number.
        std::snprintf(tag, sizeof tag, "  %04d: ", k);
        EXPECT_NE(r.err.find(tag), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(chunkFile(folder, k, "txt")));
        EXPECT_TRUE(fs::exists(chunkFile(folder, k, "wav")));
        EXPECT_FALSE(fs::exists(chunkFile(folder, k, "mp3")));
    }
    EXPECT_NE(r.err.find("encoder failed on purpose"), std::string::npos) << r.err;
    // One closing list, in the command line's words.
    const std::string list = "Не превратились в MP3 фрагменты";
    // Searching from the front and from the back ends at the same position, so the heading does
    // not occur twice.
    EXPECT_EQ(r.err.find(list), r.err.rfind(list)) << r.err;
    EXPECT_EQ(r.err.find("Продолжить сеанс"), std::string::npos) << r.err;
}

TEST(Convert, TitleWithShellCharactersConverts) {
    TempDir d;
    // Both kinds of quotes, a command substitution, backticks and separators all end up in the
    // book's folder and file names, and so in the paths given to the tools.
    const std::string title = "Паром \"и\" $(touch pwned); `touch pwned2` & 'река' | x";
    std::string book = writeFixtureBook(d.str(), title);
    auto r = runCommand(convertArgs(book), d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string folder = d.file(title);
    EXPECT_GE(mp3Count(folder), 2);
    expectDecodes(chunkFile(folder, 1, "mp3"));
    // The run's current folder is `d`, so a shell that interpreted the title would have left the
    // touched files here.
    EXPECT_FALSE(fs::exists(d.file("pwned")));
    EXPECT_FALSE(fs::exists(d.file("pwned2")));
}

// Starts convert of `book` in the folder `d`, short chunks, `jobs` encoders `enc`, without
// waiting; returns its process id.
int startConvert(platform::PosixProcessRunner& runner, const TempDir& d, const std::string& book,
                 int jobs, const std::string& enc) {
    // `exec` replaces the shell with the CLI, so the pid returned is the CLI's own and a signal
    // sent to it reaches the program, not a shell around it. The `cd` makes `d` the current
    // folder, where Vocarta.tmp is then read.
    std::string cmd = "cd '" + d.str() + "' && exec '" + cliPath() + "' convert '" + book +
                      "' --minutes 1 --speed 135,135,135 --jobs " + std::to_string(jobs) +
                      " --encoder '" + enc + "'";
    return runner.start({"/bin/sh", "-c", cmd});
}

// Killed outright in the middle of a run, then continued: every chunk an MP3.
TEST(Convert, KilledRunContinuesWithNothingLostOrSkipped) {
    // One encoder finishes chunks in order; three can finish them out of order, so the kill may
    // leave gaps between the MP3s.
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        TempDir d;
        // About ten chunks: more than two finished plus `jobs` still encoding
        // when the kill comes, however fast the machine speaks.
        std::string book = writeFixtureBook(d.str(), "Паром", 6);
        std::string pids = d.file("pids");
        std::string enc = writeSlowEncoder(d, pids, 0.25);
        std::string folder = d.file("Паром");

        platform::PosixProcessRunner runner;
        int pid = startConvert(runner, d, book, jobs, enc);
        // Up to 36000 × 5 ms, three minutes of sleeping, but the loop ends as soon as two MP3s are
        // there.
        for (int i = 0; i < 36000 && mp3Count(folder) < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(mp3Count(folder), 2);
        ::kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so the program gets no chance to save its place on the way
        // out; what it had already written has to be enough.
        for (int i = 0; i < 1000 && !runner.poll(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // An encoder still writing would change the folder during the count below and the
        // continued run.
        waitUntilGone(pids);  // a killed program's encoders finish on their own

        auto point = conversion::readResumeFile(d.file("Vocarta.tmp"));
        ASSERT_GE(point.lastChunk, 4);
        // If all the MP3s were there already, continuing would have nothing to do and the test
        // would prove nothing.
        ASSERT_LT(mp3Count(folder), point.lastChunk) << "the run was not cut off";

        auto r = runCommand({cliPath(), "continue"}, d.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> expected;
        for (int k = 1; k <= point.lastChunk; ++k) {
            expected.push_back(fs::path(chunkFile(folder, k, "mp3")).filename().string());
            expectDecodes(chunkFile(folder, k, "mp3"));
        }
        expected.push_back("chapters.json");
        expected.push_back("Паром.m3u8");  // and nothing a killed tagging left behind
        expected.insert(expected.begin(),
                        {conversion::kCutRecordName, conversion::kVoicedRecordName});
        EXPECT_EQ(namesIn(folder), expected);
    }
}

// Ctrl-C is the stop button: the place is recorded, encoders end, exit 130.
TEST(Convert, InterruptRecordsThePlaceAndEndsTheEncoders) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром", 3);
    std::string pids = d.file("pids");
    // Thirty seconds keeps the encoders asleep when the interrupt comes, so no MP3 can be finished
    // by then.
    std::string enc = writeSlowEncoder(d, pids, 30);
    std::string folder = d.file("Паром");

    platform::PosixProcessRunner runner;
    int pid = startConvert(runner, d, book, 2, enc);
    // Two bytes are the shortest complete line, a digit and its newline, so at least one encoder
    // has started and noted its pid.
    for (int i = 0; i < 36000 && readFile(pids).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(readFile(pids).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGINT);
    std::optional<int> code;
    // The poll's result is empty while the program runs. The assignment inside the condition keeps
    // the exit code of the poll that ended the loop, which waits up to 6000 × 10 ms, a minute.
    for (int i = 0; i < 6000 && !(code = runner.poll(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(code.has_value());
    // By shell convention a program ended by a signal reports 128 plus its number, and SIGINT is
    // 2.
    EXPECT_EQ(*code, 130);
    std::ifstream in(pids);
    int encoder;
    // Unlike after a kill, there is no waiting here: the encoders must be gone by the time the CLI
    // itself has exited.
    while (in >> encoder)
        EXPECT_NE(::kill(encoder, 0), 0) << "encoder " << encoder << " still runs";
    auto point = conversion::readResumeFile(d.file("Vocarta.tmp"));
    EXPECT_EQ(point.start, 1);
    EXPECT_TRUE(fs::exists(chunkFile(folder, 1, "txt")));
    EXPECT_EQ(mp3Count(folder), 0);
}

// --save-settings writes the parameters; --settings brings them back under the options.
TEST(Convert, SettingsFileOptions) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    auto r = runCommand({cliPath(), "convert", book, "--single-file", "--minutes", "7",
                         "--encoder-options", " -V 5 ", "--keep-wav", "--jobs", "3",
                         "--no-normalise", "--no-announce", "--save-settings", d.file("my.ini")},
                        d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = readCp1251Lines(d.file("my.ini"));
    // The indexes below count from zero and reach 28, so the number of lines is asserted first.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(vocarta::settings::kSettingsLinesOwn));
    EXPECT_EQ(lines[1], "Рабочий каталог =" + d.str());
    // The option's value was " -V 5 ", and both its leading and its trailing space survive in the
    // file.
    EXPECT_EQ(lines[8], "Параметры Lame = -V 5 ");
    EXPECT_EQ(lines[11], "Размер кусочков =7");
    EXPECT_EQ(lines[20], "Единым файлом =1");
    EXPECT_EQ(lines[24], "Удалять WAV =0");
    // The file stores the opposite of the option: --keep-wav turns the deleting of WAVs off.
    EXPECT_EQ(lines[26], "Потоков кодировщика =3");
    EXPECT_EQ(lines[27], "Читать числа и сокращения =0");
    EXPECT_EQ(lines[28], "Объявлять фрагменты =0");

    // Loaded again with one option on top, and saved once more.
    r = runCommand({cliPath(), "convert", book, "--settings", d.file("my.ini"), "--minutes", "9",
                    "--save-settings", d.file("again.ini")},
                   d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto again = readCp1251Lines(d.file("again.ini"));
    ASSERT_EQ(again.size(), static_cast<std::size_t>(vocarta::settings::kSettingsLinesOwn));
    EXPECT_EQ(again[8], lines[8]);
    EXPECT_EQ(again[27], lines[27]);  // still off: the file said so
    EXPECT_EQ(again[28], lines[28]);
    // The option given on the command line wins over the 7 stored in the file, while single-file
    // mode, not repeated there, comes from the file.
    EXPECT_EQ(again[11], "Размер кусочков =9");
    EXPECT_EQ(again[20], "Единым файлом =1");

    // A broken settings file is an error naming its line; nothing is prepared.
    lines[12] = "Скорость речи повествования =999";
    // Index 12 is the thirteenth line, which is the number the error must give. The other lines
    // are unchanged, so nothing else can be the cause.
    writeCp1251Lines(d.file("bad.ini"), lines);
    // The earlier runs made this folder; with it removed, its absence at the end shows that the
    // refused run did not create it.
    fs::remove_all(d.file("Паром"));
    r = runCommand({cliPath(), "convert", book, "--settings", d.file("bad.ini")}, d.str());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("строка 13"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d.file("Паром")));
}

TEST(Convert, UsageErrorsNameTheOption) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    auto r = runCommand({cliPath(), "convert", book, "--jobs", "0"}, d.str());
    // A bad option value exits with 2, while the missing encoder below, a well-formed option whose
    // program cannot be found, exits with 1.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--jobs"), std::string::npos) << r.err;
    r = runCommand({cliPath(), "convert", book, "--encoder", d.file("нет-такого")}, d.str());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("MP3-кодировщик"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d.file("Паром")));  // nothing prepared for a run that cannot encode
}

TEST(Convert, VoiceOutOfTheListPreparesNothing) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    // Another book's resume point is planted first. It must come through unchanged byte for byte,
    // since a refused run may not take its place.
    writeFile(d.file("Vocarta.tmp"), "3\r\n9\r\n/другая/\r\nКнига\r\n");
    settings::Settings s = settings::defaultSettings(d.str());
    s.job.voice = 997;  // a number, but beyond every engine list
    settings::saveSettings(d.file("far.ini"), s);
    // The same kind of unknown voice arrives by two routes. `said` must appear in the error and
    // `notSaid` must not, so each message points to the source the user really gave.
    struct Case {
        std::vector<std::string> options;
        int code;
        std::string said, notSaid;
    } cases[] = {
        {{"--voice", "999"}, 2, "--voice", "файл настроек"},
        // From the settings file: the file is named, not an option never given.
        {{"--settings", d.file("far.ini")},
         1,
         "в файле настроек «" + d.file("far.ini") + "»",
         "--voice"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {cliPath(), "convert", book};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto r = runCommand(argv, d.str());
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.notSaid), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(d.file("Паром")));
        EXPECT_EQ(readFile(d.file("Vocarta.tmp")), "3\r\n9\r\n/другая/\r\nКнига\r\n");
    }
}

TEST(Convert, MissingWorkingFolderIsMadeAsByPrepare) {
    TempDir d;
    std::string book = writeFixtureBook(d.str(), "Паром");
    // Neither out nor out/sub exists, so both levels have to be created. The relative path is
    // taken from the current folder, `d`.
    auto r =
        runCommand({cliPath(), "convert", book, "--single-file", "--workdir", "out/sub"}, d.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(d.file("out/sub/Паром/0001.txt")));
}

TEST(Convert, ContinueWithoutResumeFileSaysSoAndDoesNothing) {
    TempDir d;
    auto r = runCommand({cliPath(), "continue"}, d.str());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Нет файла продолжения"), std::string::npos) << r.err;
    // The folder was empty to begin with, so this also rules out a newly made resume file.
    EXPECT_TRUE(fs::is_empty(d.path()));
}

}  // namespace
}  // namespace vocarta::testing
