// -q and -v count where they stand alone: before the command or among its options. As an
// option's value or after "--" they are that value, as any other word would be.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"
#include "vocarta-cli/progress_display.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(CommonFlags, AsAnOptionsValueOrAfterTheirEndTheyAreTheValue) {
    TempDir d;
    ScopedCwd cwd(d.path());
    writeFile(d.file("book.txt"), readFile(fixture("convert_book.txt")));
    writeFile(d.file("-v"), readFile(fixture("convert_book.txt")));
    struct Case {
        std::vector<std::string> args;
        std::string bookFolder;  // where the prepared text is to be
    };
    const Case cases[] = {
        {{"book.txt", "--single-file", "--workdir", "-q"}, "-q/book"},
        {{"book.txt", "--single-file", "--workdir", "--quiet"}, "--quiet/book"},
        {{"--single-file", "--workdir", "out", "--", "-v"}, "out/-v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bookFolder);
        const CliRun r = runCli({"prepare"}, c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::exists(d.path() / c.bookFolder / "0001.txt")) << r.err;
        EXPECT_NE(r.err.find("Словарь ударений"), std::string::npos) << r.err;  // not quiet
    }
    cli::setVerbose(false);
}

TEST(CommonFlags, StandingAloneAmongTheOptionsTheyStillCount) {
    TempDir d;
    ScopedCwd cwd(d.path());
    writeFile(d.file("book.txt"), readFile(fixture("convert_book.txt")));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"book.txt", "-q", "--workdir", "a"},
          std::vector<std::string>{"book.txt", "--workdir", "b", "--quiet", "--single-file"}}) {
        const CliRun r = runCli({"prepare"}, args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::exists(d.path() / "a/book/0001.txt"));
    const CliRun r = runCli({"-q", "prepare"}, {"book.txt", "--workdir", "c", "--pitch", "-v"});
    EXPECT_EQ(r.code, 2);  // the pitch's value, refused as one, and told despite -q
    EXPECT_NE(r.err.find("--pitch"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("«-v»"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vocarta::testing
