// What the command line says: commands that work when pasted, no internal names, Russian
// plural forms, a suggestion for a mistyped option, the times of a run told apart.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/test_support.h"
#include "vocarta-cli/code_page_hint.h"

using namespace vocarta::testing;
namespace fs = std::filesystem;

// The quoted path, given to a real shell, comes back as it was.
TEST(CliWording, RecodeHintPastesIntoTheShell) {
    const std::string paths[] = {
        "/книги/Война и мир.txt", "/книги/it's «мой».txt",
        "/plain/path.txt",        "/a/$HOME `date` \"x\" \\ ;|&*?.txt",
        "/книги/Кот.txt",
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        const std::string q = vocarta::cli::shellQuote(p);
        const RunResult r = runCommand({"sh", "-c", "printf %s " + q});
        EXPECT_EQ(r.out, p) << q;
    }
    EXPECT_EQ(vocarta::cli::shellQuote("/книги/Кот.txt"), "/книги/Кот.txt");  // no quotes needed
    EXPECT_EQ(vocarta::cli::shellQuote("/a b/it's"), "'/a b/it'\\''s'");
}

TEST(CliWording, MistypedOptionsAndCommandsGetASuggestion) {
    TempDir t;
    ScopedCwd cwd(t.path());
    writeCp1251Lines(t.file("b.txt"), {"Текст."});
    const struct {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {{"prepare", "b.txt", "--minuts", "5"},
         "неизвестный параметр --minuts; может быть, --minutes?"},
        {{"prepare", "b.txt", "--workdri", "x"}, "может быть, --workdir?"},
        {{"convert", "b.txt", "--vioce", "2"}, "может быть, --voice?"},
        {{"convert", "b.txt", "--enc", "lame"}, "может быть, --encoder?"},
        {{"prepair", "b.txt"}, "неизвестная команда «prepair»; может быть, prepare?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CliRun r = runCli(c.words, {});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
    // Nothing near: no guess.
    CliRun r = runCli({"prepare"}, {"b.txt", "--zzzzzzzz"});
    EXPECT_EQ(r.err.find("может быть"), std::string::npos) << r.err;
}

// A missing argument is named in a grammatical phrase.
TEST(CliWording, MissingArgumentIsNamed) {
    const struct {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {{"tag"}, "vocarta-cli tag: не указан путь к папке книги\n"},
        {{"convert"}, "vocarta-cli convert: не указан файл книги\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CliRun r = runCli(c.words, {});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, c.expected);
    }
}

TEST(CliWording, DictShowOfSomethingElseSaysSo) {
    TempDir t;
    writeCp1251Lines(t.file("book.txt"), {"Глава первая", "Жили-были дед и баба."});
    writeFile(t.file("picture.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0=", 13));
    for (const char* f : {"book.txt", "picture.png"}) {
        CliRun r = runCli({"dict", "show"}, {t.file(f)});
        EXPECT_EQ(r.code, 1) << f;
        EXPECT_NE(r.err.find("не похож на словарь"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << f;
    }
}

TEST(CliWording, ConvertHelpAgreesWithWorkdir) {
    CliRun r = runCli({"convert", "--help"}, {});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find("Вся работа в текущем каталоге"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(--workdir, по умолчанию текущий)"), std::string::npos) << r.out;
}

// The progress names chunks finished and the one in work; the closing lines tell the run's
// own time from the encoders' summed time.
TEST(CliWording, VoicedRunTellsProgressAndTimesApart) {
    if (runCommand({"sh", "-c", "command -v lame"}).exitCode != 0) GTEST_SKIP() << "no lame";
    TempDir t;
    writeFile(t.file("Книга.txt"), readFile(fixture("convert_book.txt")));
    const RunResult r = runCommand({cliPath(), "convert", t.file("Книга.txt"), "--minutes", "1",
                                    "--speed", "135,135,135", "--jobs", "2"},
                                   t.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Готово 1 из "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Время работы: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Кодировщики: в сумме "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("кодирование "), std::string::npos) << r.out;
    // Speaking runs in parallel too: its time is a sum, not a part of the wall time.
    EXPECT_NE(r.out.find("Озвучка: в сумме "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("из него озвучка"), std::string::npos) << r.out;
}
