// What vocarta-cli says when the machine stands in the way: a read-only book folder, a
// file-size limit that cuts the speech short, too little memory, a temporary folder that
// cannot be used, an encoder that draws its progress for a terminal. Each message names what
// is wrong, once, in Russian, and nothing the user did not ask for reaches the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

// A book of a few chunks prepared in `d` (its resume file there too); the book folder.
std::string preparedBook(const TempDir& d, int times = 3) {
    const std::string book = writeFixtureBook(d.str(), "Пробная", times);
    auto r = runCommand({cliPath(), "prepare", book, "--minutes", "1", "--no-dict"}, d.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return d.file("Пробная");
}

std::vector<std::string> linesOf(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::vector<std::string> filesOf(const std::string& folder) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(folder)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Runs `argv` with the shell's limit `limit` ("-v 131072": memory in KiB, "-f 8": file size)
// set first.
RunResult runLimited(const std::string& limit, std::vector<std::string> argv,
                     const std::string& cwd, const std::vector<std::string>& env = {}) {
    // A file grown past its limit fails its write instead of killing the writer.
    argv.insert(argv.begin(),
                {"sh", "-c", "trap '' XFSZ; ulimit " + limit + " && exec \"$0\" \"$@\""});
    return runCommand(argv, cwd, env);
}

TEST(FailureMessages, AReadOnlyBookFolderIsToldOnceBeforeAnyChunk) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir d;
    const std::string folder = preparedBook(d);
    const std::string resume = readFile(d.file("Vocarta.tmp"));
    const std::vector<std::string> before = filesOf(folder);
    ASSERT_GE(before.size(), 2u);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    struct RestoreWrite {
        std::string folder;
        ~RestoreWrite() { fs::permissions(folder, fs::perms::owner_all); }
    } restore{folder};
    // The chunks one after another, and spoken by several workers at once.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        auto r = runCommand({cliPath(), "continue", "--jobs", jobs}, d.str());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        ASSERT_EQ(linesOf(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("В папку книги «" + folder + "» нельзя записывать (нет прав доступа)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("0001"), std::string::npos) << "no chunk is named: " << r.err;
        EXPECT_EQ(readFile(d.file("Vocarta.tmp")), resume);
        EXPECT_EQ(filesOf(folder), before);
    }
}

TEST(FailureMessages, SpeechThatCouldNotBeWrittenIsSaidOnceAndAlikeWithWorkers) {
    TempDir d;
    const std::string folder = preparedBook(d);
    // Eight KiB: the resume file fits, no chunk's WAV does.
    std::vector<std::string> said[2];
    for (int k = 0; k < 2; ++k) {
        const std::string jobs = k == 0 ? "1" : "3";
        SCOPED_TRACE("--jobs " + jobs);
        auto r = runLimited("-f 8", {cliPath(), "continue", "--jobs", jobs}, d.str());
        EXPECT_EQ(r.exitCode, 1) << r.err;
        for (const auto& l : linesOf(r.err))
            if (l.rfind("  0", 0) == 0) said[k].push_back(l);  // the summary's chunk lines
        ASSERT_FALSE(said[k].empty()) << r.err;
        for (const auto& l : said[k]) {
            EXPECT_NE(l.find(": речь не записана: Не удалось записать файл WAV «" + folder),
                      std::string::npos)
                << l;
            EXPECT_NE(l.find("файл слишком велик"), std::string::npos) << l;
            EXPECT_EQ(l.find("речь не записана: речь не записана"), std::string::npos) << l;
        }
    }
    // The workers say what the program's own engine says.
    EXPECT_EQ(said[0], said[1]);
}

TEST(FailureMessages, RunningOutOfMemoryIsSaidSo) {
    TempDir d;
    // A dictionary whose search structures take a few hundred megabytes.
    std::string rules;
    for (int k = 0; k < 400000; ++k)
        rules += cp("слово" + std::to_string(k) + "=сло<во" + std::to_string(k)) + "\r\n";
    writeFile(d.file("большой.dic"), rules);
    writeFixtureBook(d.str(), "Книжка");
    // The lowest memory limit the program starts under leaves it little more.
    std::string limit;
    for (int mib : {64, 96, 128, 160, 192, 256, 320}) {
        const std::string l = "-v " + std::to_string(mib * 1024);
        if (runLimited(l, {cliPath(), "--version"}, d.str()).exitCode == 0) {
            limit = l;
            break;
        }
    }
    if (limit.empty())
        GTEST_SKIP() << "vocarta-cli does not start under a memory limit of 320 MiB"
                     << " (a sanitizer build reserves far more address space)";
    struct Case {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"dict", "show", d.file("большой.dic")},
         "vocarta-cli dict: недостаточно памяти, чтобы загрузить словарь «" +
             d.file("большой.dic") + "»"},
        {{"dict", "check", d.file("большой.dic")},
         "vocarta-cli dict: недостаточно памяти, чтобы загрузить словарь «"},
        {{"prepare", d.file("Книжка.txt"), "--dict", d.file("большой.dic")},
         "vocarta-cli prepare: недостаточно памяти"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> argv = {cliPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = runLimited(limit, argv, d.str());
        if (r.exitCode == 0) GTEST_SKIP() << "the dictionary fits under the limit " << limit;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("внутренняя ошибка"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(d.file("Книжка"))) << "no book folder is left";
    }
}

TEST(FailureMessages, ATemporaryFolderThatCannotBeUsedIsNamed) {
    TempDir d;
    const std::string readOnly = d.file("только-чтение");
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    struct RestoreWrite {
        std::string folder;
        ~RestoreWrite() { fs::permissions(folder, fs::perms::owner_all); }
    } restore{readOnly};
    // /proc holds no folder of anyone's, root's neither.
    std::vector<std::string> tmpdirs = {"/proc"};
    if (::geteuid() != 0) tmpdirs.push_back(readOnly);
    for (const auto& tmpdir : tmpdirs) {
        SCOPED_TRACE(tmpdir);
        TempDir run;
        const std::string book = writeFixtureBook(run.str(), "Книжка");
        auto r =
            runCommand({cliPath(), "convert", book, "--no-dict"}, run.str(), {"TMPDIR=" + tmpdir});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("во временной папке TMPDIR «" + tmpdir + "»"), std::string::npos)
            << r.err;
    }
}

TEST(FailureMessages, AnEncodersTerminalDrawingIsLeftOutOfItsMessage) {
    TempDir d;
    const std::string book = writeFixtureBook(d.str(), "Книжка");
    // What lame writes to its log when the disk fills up under its progress table: the
    // table redrawn in place with "clear to end of line" and "cursor up".
    const std::string enc = d.file("enc.sh");
    writeFile(
        enc,
        std::string("#!/bin/sh\n") + kTrialToLame +
            "printf 'LAME 3.100 64bits (http://lame.sf.net)\\n'\n"
            "printf '\\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    "
            "ETA \\n'\n"
            "printf '   200/1151   (17%%)|    0:00/    0:00|    0:00/    0:00|   439.88x|    "
            "0:00 \\n'\n"
            "printf -- '-------00:27-------------------------\\033[K\\n'\n"
            "printf '   kbps      mono %%     long switch short %%\\033[K\\n'\n"
            "printf '   32.0      100.0        97.0   2.0   1.0\\033[K\\033[A\\033[A\\033[A'\n"
            "printf '\\033]0;lame\\007' >&2\n"
            "exit 1\n");
    fs::permissions(enc, fs::perms::owner_all);
    auto r = runCommand({cliPath(), "convert", book, "--no-dict", "--encoder", enc, "--jobs", "1"},
                        d.str());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("кодировщик завершился с кодом 1: 32.0      100.0        97.0   2.0   "
                         "1.0 (команда: "),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace vocarta::testing
