// Each book folder keeps its own book's resume point: converting another book from the same
// current folder replaces «Vocarta.tmp» but the first book is still continued by its folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/cut_record.h"
#include "conversion/encoder_command.h"
#include "conversion/resume_file.h"
#include "support/test_support.h"
#include "text/error.h"

namespace vocarta::testing {
namespace {

namespace fs = std::filesystem;

int voicedChunksIn(const std::string& folder) {
    int n = 0;
    for (auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".mp3";
    return n;
}

TEST(BookResume, AnotherBookConvertedInTheSameFolderLeavesTheFirstOneItsPlace) {
    try {
        conversion::resolveEncoder("");
    } catch (const Error&) {
        GTEST_SKIP() << "lame is not installed";
    }
    TempDir d;
    const std::string first = writeFixtureBook(d.str(), "Паром", 2);
    const std::string second = writeFixtureBook(d.str(), "Переправа");
    // An encoder that fails the second chunk of the first book: its voicing stays unfinished.
    const std::string failing = d.file("failing-lame.sh");
    writeFile(failing,
              "#!/bin/sh\ncase \"$*\" in *Паром/0002.mp3*) exit 1;; esac\nexec lame \"$@\"\n");
    fs::permissions(failing, fs::perms::owner_all);
    const std::vector<std::string> options = {"--minutes",   "1",      "--speed",
                                              "135,135,135", "--jobs", "1"};
    auto convert = [&](const std::string& book, const std::string& encoder) {
        std::vector<std::string> args = {cliPath(), "convert", book, "--encoder", encoder};
        args.insert(args.end(), options.begin(), options.end());
        return runCommand(args, d.str());
    };

    auto r = convert(first, failing);
    ASSERT_EQ(r.exitCode, 1) << r.err;
    const int chunks = conversion::readResumeFile(d.file("Vocarta.tmp")).lastChunk;
    ASSERT_GE(chunks, 3);
    ASSERT_EQ(conversion::readResumeFile(d.file("Vocarta.tmp")).start, 2);
    auto own = conversion::readCutRecord(d.file("Паром"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->next, 2) << "the folder knows where its book stands";

    r = convert(second, "lame");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(conversion::readResumeFile(d.file("Vocarta.tmp")).bookName, "Переправа");
    EXPECT_NE(r.err.find("помнит своё место сама (с фрагмента 0002"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vocarta-cli continue «" + d.file("Паром") + "»"), std::string::npos)
        << r.err;

    // Without a book: the last one, finished already. With the first one's folder: it.
    r = runCommand({cliPath(), "continue", "--jobs", "1"}, d.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(voicedChunksIn(d.file("Паром")), chunks - 1);
    r = runCommand({cliPath(), "continue", d.file("Паром"), "--jobs", "1"}, d.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(voicedChunksIn(d.file("Паром")), chunks);
    EXPECT_NE(r.out.find("Папка книги: " + d.file("Паром")), std::string::npos) << r.out;
    // And the resume file now names the book continued last.
    EXPECT_EQ(conversion::readResumeFile(d.file("Vocarta.tmp")).bookName, "Паром");

    // A folder that is no book folder is refused, naming it; nothing is voiced.
    fs::create_directory(d.file("пусто"));
    r = runCommand({cliPath(), "continue", d.file("пусто")}, d.str());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("В папке «" + d.file("пусто") + "» нет записи о нарезке"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace vocarta::testing
