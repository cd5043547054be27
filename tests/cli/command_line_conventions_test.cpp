// The conventions of a command-line tool that scripts rely on: output that could not be
// written is a failure, said on standard error.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

namespace {

// `command` run by /bin/sh with the built vocarta-cli as "$0".
RunResult shell(const std::string& command, const std::string& cwd = {}) {
    return runCommand({"/bin/sh", "-c", command, cliPath()}, cwd);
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
