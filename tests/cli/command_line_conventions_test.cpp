// The conventions of a command-line tool that scripts rely on: output that could not be
// written is a failure, said on standard error; "-" reads a book or a text from standard
// input and writes speech to standard output.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// `command` run by /bin/sh with the built vocarta-cli as "$0".
RunResult shell(const std::string& command, const std::string& cwd = {},
                const std::vector<std::string>& env = {}) {
    return runCommand({"/bin/sh", "-c", command, cliPath()}, cwd, env);
}

// No temporary copy of standard input or output is left in `tmp` (the speech engine keeps
// folders of its own there).
bool noCopiesLeftIn(const std::string& tmp) {
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("vocarta-stdio-", 0) == 0) return false;
    return true;
}

}  // namespace

TEST(CommandLineConventions, OutputThatCannotBeWrittenIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    for (const char* args : {"--version", "--help", "info --help", "recode --help"}) {
        SCOPED_TRACE(args);
        const RunResult r = shell(std::string("exec \"$0\" ") + args + " >/dev/full");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("vocarta-cli: вывод не записан: "), std::string::npos) << r.err;
    }
    // Written, the same commands succeed and say nothing else.
    const RunResult r = shell("exec \"$0\" --version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("vocarta-cli ", 0), 0u) << r.out;
}

// The help and the manual page made from it say which books are read, not that a book must
// be in Windows-1251.
TEST(CommandLineConventions, HelpNamesTheBooksItReads) {
    const RunResult overview = shell("exec \"$0\" --help");
    ASSERT_EQ(overview.exitCode, 0) << overview.err;
    EXPECT_NE(overview.out.find("превращает русскую книгу (простой текст, FB2, EPUB или HTML)"),
              std::string::npos)
        << overview.out;
    const RunResult prepare = shell("exec \"$0\" prepare --help");
    ASSERT_EQ(prepare.exitCode, 0) << prepare.err;
    EXPECT_NE(prepare.out.find("(Windows-1251, UTF-8, UTF-16, DOS 866, KOI8-R или ISO 8859-5;"),
              std::string::npos)
        << prepare.out;
    const fs::path man = fs::path(cliPath()).parent_path().parent_path() / "vocarta-cli.1";
    std::vector<std::string> texts = {overview.out, prepare.out};
    if (fs::exists(man)) texts.push_back(readFile(man.string()));
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("в кодировке Windows"), std::string::npos) << text;
        EXPECT_EQ(text.find("книги (Windows-1251)"), std::string::npos) << text;
    }
}

// say -f - speaks standard input as the chunk file it holds, say -o - writes the WAV it would
// have written to a file; the temporary copies are gone afterwards.
TEST(CommandLineConventions, SayReadsStandardInputAndWritesStandardOutput) {
    TempDir d;
    fs::create_directory(d.path() / "tmp");
    const std::vector<std::string> env = {"TMPDIR=" + d.file("tmp")};
    writeCp1251Lines(d.file("text.txt"), {"Мороз и солнце;", "день чудесный!"});
    RunResult r = shell("exec \"$0\" say -f text.txt -o file.wav", d.str(), env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string wav = readFile(d.file("file.wav"));
    ASSERT_EQ(wav.rfind("RIFF", 0), 0u);

    r = shell("exec \"$0\" say -f - -o - <text.txt", d.str(), env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == wav) << "the WAV on standard output differs from the file's";
    r = shell("exec \"$0\" say -f - --phonemes <text.txt", d.str(), env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RunResult fromFile = shell("exec \"$0\" say -f text.txt --phonemes", d.str(), env);
    EXPECT_EQ(r.out, fromFile.out);
    EXPECT_FALSE(r.out.empty());
    EXPECT_TRUE(noCopiesLeftIn(d.file("tmp")));

    // A WAV to a full standard output is not written, and says so.
    if (fs::exists("/dev/full")) {
        r = shell("exec \"$0\" say -f - -o - <text.txt >/dev/full", d.str(), env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("вывод не записан"), std::string::npos) << r.err;
    }
}

// convert - takes the book from standard input, as the book «Книга», and leaves no copy of
// it behind but the chunks; an empty standard input is refused like an empty book.
TEST(CommandLineConventions, ConvertReadsTheBookFromStandardInput) {
    TempDir d;
    fs::create_directory(d.path() / "tmp");
    fs::create_directory(d.path() / "lib");
    const std::vector<std::string> env = {"TMPDIR=" + d.file("tmp")};
    writeFile(d.file("lib/Книга.txt"), readFile(fixture("convert_book.txt")));
    RunResult r =
        shell("exec \"$0\" convert lib/Книга.txt --workdir fromfile --single-file --no-dict",
              d.str(), env);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    r = shell("exec \"$0\" convert - --single-file --no-dict <lib/Книга.txt", d.str(), env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Книга подготовлена: «Книга»"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(d.file("Книга/0001.txt")), readFile(d.file("fromfile/Книга/0001.txt")));
    EXPECT_TRUE(noCopiesLeftIn(d.file("tmp")));

    r = shell("exec \"$0\" prepare - --no-dict </dev/null", d.str(), env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("нет текста: она пуста"), std::string::npos) << r.err;
    EXPECT_TRUE(noCopiesLeftIn(d.file("tmp")));
}

// -q or --quiet, before the command or among its options: a success says nothing on
// standard error, a failure everything it would have said.
TEST(CommandLineConventions, QuietRunsSayNothingUnlessTheyFail) {
    TempDir d;
    ScopedCwd cwd(d.path());
    writeFile(d.file("book.txt"), readFile(fixture("convert_book.txt")));
    CliRun loud = runCli({"convert"}, {"book.txt", "--single-file", "--workdir", "loud"});
    ASSERT_EQ(loud.code, 0) << loud.err;
    ASSERT_NE(loud.err.find("Книга подготовлена"), std::string::npos) << loud.err;
    for (const std::vector<std::string>& words : {std::vector<std::string>{"-q", "convert"},
                                                  std::vector<std::string>{"convert", "--quiet"}}) {
        SCOPED_TRACE(words[0]);
        fs::remove_all(d.path() / "book");
        CliRun r = runCli(words, {"book.txt", "--single-file"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Папка книги: "), std::string::npos) << r.out;  // the result
        EXPECT_EQ(readFile(d.file("book/0001.txt")), readFile(d.file("loud/book/0001.txt")));
    }
    writeFile(d.file("blank.txt"), "  \r\n");
    CliRun r = runCli({"prepare", "-q"}, {"blank.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Словарь ударений по умолчанию"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vocarta-cli prepare: В книге «" + d.file("blank.txt") + "» нет текста"),
              std::string::npos)
        << r.err;
}
