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
