// Inputs that are not regular files: every command that reads a book, a dictionary, a
// settings file or the resume file refuses them at once with a Russian message instead of
// reading without end or waiting for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/cli_run.h"
#include "support/test_support.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

TEST(HostileInput, EndlessOrBlockingFilesAreRefusedByEveryReader) {
    TempDir t;
    ScopedCwd cwd(t.path());
    ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0600), 0);
    writeCp1251Lines(t.file("b.txt"), {"Книга."});
    struct Case {
        const char* what;
        std::vector<std::string> words;  // the input goes where "IN" stands
        std::string resumeFile = {};     // "IN": the input is linked as Vocarta.tmp
    } cases[] = {
        {"info", {"info", "IN"}},
        {"recode", {"recode", "IN", "--from", "auto"}},
        {"say -f", {"say", "-f", "IN"}},
        {"prepare", {"prepare", "IN"}},
        {"prepare --dict", {"prepare", "b.txt", "--dict", "IN"}},
        {"convert --dict", {"convert", "b.txt", "--dict", "IN", "--encoder", "/bin/true"}},
        {"dict show", {"dict", "show", "IN"}},
        {"dict check", {"dict", "check", "IN"}},
        {"continue --settings", {"continue", "--settings", "IN"}},
        {"continue", {"continue", "--encoder", "/bin/true"}, "IN"},
    };
    for (const std::string& input : std::vector<std::string>{"/dev/zero", t.file("fifo")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + input);
            std::vector<std::string> args = c.words;
            for (auto& a : args)
                if (a == "IN") a = input;
            fs::remove(t.file("Vocarta.tmp"));
            if (c.resumeFile == "IN") fs::create_symlink(input, t.file("Vocarta.tmp"));
            std::vector<std::string> word = {args.front()};
            args.erase(args.begin());
            CliRun r = runCli(word, args);
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_NE(r.err.find("не обычный файл"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(t.file("b")));  // nothing was prepared
        }
    }
}

// A file beyond any real book (sparse here, so the test writes nothing) is refused by size.
TEST(HostileInput, AHugeFileIsRefusedBySize) {
    TempDir t;
    ScopedCwd cwd(t.path());
    std::ofstream(t.file("huge.txt")).close();
    fs::resize_file(t.file("huge.txt"), (std::uintmax_t(1) << 30) + 1);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"info"}, {"recode"}, {"prepare"}}) {
        std::vector<std::string> args = {"huge.txt"};
        if (words[0] == "recode") args = {"huge.txt", "--from", "auto"};
        CliRun r = runCli(words, args);
        EXPECT_EQ(r.code, 1) << words[0];
        EXPECT_NE(r.err.find("слишком велик"), std::string::npos) << words[0] << ": " << r.err;
    }
}

}  // namespace
}  // namespace vocarta::testing
